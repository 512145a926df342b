// The rescue file written from the bank in memory: byte for byte what
// SAVEALL writes, loaded back whole by LOADALL, written whatever the bank's
// size, under the first free name, and never over a file that is there.
#include "klavonex/actions/rescue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/bank/bank_test_util.h"
#include "tests/support/pty_terminal.h"

namespace klavonex {
namespace {

using testing::Fill;
using testing::Sample;
using testing::SlotBytes;

// Tests that WriteRescueFile saves a bank in memory to a rescue file and that RescueMessage turns
// the resulting RescueOutcome into the line shown to the user. Given one folder, it takes the
// first free RESCUE name there. Given a list of places, it uses the first place that takes the
// file and reports why the earlier places refused it. Each test writes into a fresh temporary
// folder, checks the bytes against BankSaveAll or BuildBankFile, and checks the folder listing so
// that a stray file would show. RescuePlaces, which builds that list of places from the start
// folder, the state and home folders and the temporary folder, is checked on its own.
std::set<std::string> Names(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A failed read is recorded by EXPECT_TRUE but does not stop the test, so the bytes returned may
// be empty and the comparisons that follow also fail.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(platform::ReadWholeFile(path, bytes)) << path;
  return bytes;
}

class RescueFileTest : public ::testing::Test {
 protected:
  RescueFileTest() : bank(std::make_unique<SampleBank>()) {
    // Slot 3 holds the same bytes as slot 0, slot 9 the placeholder; the
    // rest stay empty.
    Fill(*bank, 0, Sample(5000, 1));
    Fill(*bank, 3, Sample(5000, 1));
    Fill(*bank, 7, Sample(200, 2));
    FillPlaceholder(*bank, 9);
  }

  std::unique_ptr<SampleBank> bank;
  // Each test gets its own temporary folder, so names taken in one test never affect another.
  testsupport::TempDir dir;
};

TEST_F(RescueFileTest, HoldsWhatSaveAllWritesAndLoadsBackWhole) {
  RescueOutcome outcome = WriteRescueFile(*bank, dir.path());
  ASSERT_TRUE(outcome.written) << RescueMessage(outcome);
  EXPECT_EQ(outcome.path, dir.File("RESCUE.SFX"));
  EXPECT_EQ(RescueMessage(outcome),
            "klavonex: the unsaved bank was written to " + dir.File("RESCUE.SFX") + "\n");

  // SAVEALL of the same bank, empty slots and all.
  char* previous = getcwd(nullptr, 0);
  // BankSaveAll is given only a file name and writes it into the current directory, so the test
  // moves into dir and then goes back. getcwd(nullptr, 0) allocates the path, which is freed
  // afterwards.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(BankSaveAll(*bank, testing::Field("SAVED.SFX")), BANK_OK);
  ASSERT_EQ(chdir(previous), 0);
  std::free(previous);
  const std::vector<std::uint8_t> rescued = FileBytes(outcome.path);
  EXPECT_EQ(rescued, FileBytes(dir.File("SAVED.SFX")));

  auto loaded = std::make_unique<SampleBank>();
  // The rescued bytes are loaded directly, not read back from a file, so this checks the file's
  // format alone.
  ASSERT_EQ(BankLoadAllFromBytes(*loaded, rescued), BANK_OK);
  for (std::uint16_t slot = 0; slot < BANK_SLOTS; ++slot) {
    SCOPED_TRACE(slot);
    if (bank->slots[slot].filled == 1) {
      EXPECT_EQ(SlotBytes(*loaded, slot), SlotBytes(*bank, slot));
    } else {
      // An empty slot comes back as the placeholder, as from any saved bank.
      EXPECT_EQ(SlotBytes(*loaded, slot), std::vector<std::uint8_t>(PLACEHOLDER_BYTES, 0));
    }
  }
  // The listing holds exactly these two names, so the rescue left no temporary file behind.
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"RESCUE.SFX", "SAVED.SFX"}));
}

struct TakenCase {
  const char* name;
  std::vector<std::string> files;        // there before the rescue
  std::vector<std::string> directories;  // likewise
  const char* written;
};

TEST_F(RescueFileTest, TakesTheFirstFreeNameAndLeavesEveryFileAsItWas) {
  // Names are compared regardless of letter case: rescue.sfx and Rescue1.Sfx make RESCUE2.SFX the
  // first free name. A folder with the name counts as taken, just as a file does.
  const TakenCase cases[] = {
      {"nothing there", {}, {}, "RESCUE.SFX"},
      {"an earlier rescue", {"RESCUE.SFX"}, {}, "RESCUE1.SFX"},
      {"three earlier ones", {"RESCUE.SFX", "RESCUE1.SFX", "RESCUE2.SFX"}, {}, "RESCUE3.SFX"},
      {"a gap", {"RESCUE.SFX", "RESCUE2.SFX"}, {}, "RESCUE1.SFX"},
      {"other letter case", {"rescue.sfx", "Rescue1.Sfx"}, {}, "RESCUE2.SFX"},
      {"a folder of that name", {}, {"RESCUE.SFX"}, "RESCUE1.SFX"},
  };
  for (const TakenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case keeps the files made by one case out of the next.
    testsupport::TempDir folder;
    for (const std::string& file : c.files) folder.Write(file, "keep " + file);
    for (const std::string& sub : c.directories) {
      ASSERT_EQ(mkdir(folder.File(sub).c_str(), 0755), 0);
    }
    RescueOutcome outcome = WriteRescueFile(*bank, folder.path());
    ASSERT_TRUE(outcome.written) << RescueMessage(outcome);
    EXPECT_EQ(outcome.path, folder.File(c.written));
    EXPECT_EQ(FileBytes(outcome.path), BuildBankFile(*bank));
    for (const std::string& file : c.files) EXPECT_EQ(folder.Read(file), "keep " + file);
    // Nothing else appeared: no temporary is left behind.
    std::set<std::string> expected(c.files.begin(), c.files.end());
    expected.insert(c.directories.begin(), c.directories.end());
    expected.insert(c.written);
    EXPECT_EQ(Names(folder.path()), expected);
  }
}

TEST_F(RescueFileTest, WithEveryNameTakenNothingIsWritten) {
  dir.Write("RESCUE.SFX", "0");
  // The folder ends with RESCUE.SFX plus RESCUE_NUMBERS numbered files, 100 names in all, so
  // RESCUE_NUMBERS is 99, matching the RESCUE99.SFX in the message.
  for (int n = 1; n <= RESCUE_NUMBERS; ++n) {
    dir.Write("RESCUE" + std::to_string(n) + ".SFX", std::to_string(n));
  }
  RescueOutcome outcome = WriteRescueFile(*bank, dir.path());
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(outcome.error, EEXIST);
  EXPECT_EQ(RescueMessage(outcome),
            "klavonex: the unsaved bank could not be written to a rescue file in " + dir.path() +
                ": RESCUE.SFX to RESCUE99.SFX all exist\n");
  EXPECT_EQ(Names(dir.path()).size(), 100u);
  // Each file keeps the content written above, which shows that nothing was overwritten.
  EXPECT_EQ(dir.Read("RESCUE.SFX"), "0");
  EXPECT_EQ(dir.Read("RESCUE99.SFX"), "99");
}

TEST_F(RescueFileTest, AFolderThatCannotBeWrittenGivesTheReason) {
  const std::string gone = dir.File("gone");
  // Given a single folder that does not exist, the call fails with ENOENT rather than creating it,
  // unlike the list form further down.
  RescueOutcome outcome = WriteRescueFile(*bank, gone);
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(outcome.error, ENOENT);
  EXPECT_EQ(RescueMessage(outcome),
            "klavonex: the unsaved bank could not be written to a rescue file in " + gone +
                ": No such file or directory\n");
  // Nothing appears in dir, not even the missing folder.
  EXPECT_TRUE(Names(dir.path()).empty());
}

// SAVEALL refuses a bank over 758 Kb; the rescue keeps it all the same.
TEST_F(RescueFileTest, ABankOverTheSizeLimitIsWrittenWhole) {
  // All 69 slots are filled with 12000 bytes each, 828000 bytes in all. The expected size below
  // shows that no sample is stored shared.
  auto big = std::make_unique<SampleBank>();
  for (std::uint16_t slot = 0; slot < BANK_SLOTS; ++slot) {
    Fill(*big, slot, Sample(12000, static_cast<std::uint8_t>(slot)));
  }
  ASSERT_GT(BankTotalSize(*big), BANK_DATA_LIMIT);
  RescueOutcome outcome = WriteRescueFile(*big, dir.path());
  ASSERT_TRUE(outcome.written) << RescueMessage(outcome);
  const std::vector<std::uint8_t> rescued = FileBytes(outcome.path);
  EXPECT_EQ(rescued.size(), BANK_HEADER_BYTES + 69u * 12000);
  // Over LOADALL's limit too, but every sample is there.
  for (std::uint16_t slot = 0; slot < BANK_SLOTS; slot += 17) {
    // Entries are read straight from the bytes, since LOADALL would refuse a file this large.
    BankFileEntry entry = ReadBankFileEntry(rescued, slot);
    EXPECT_EQ(std::vector<std::uint8_t>(entry.sample.begin(), entry.sample.end()),
              SlotBytes(*big, slot))
        << slot;
  }
}

TEST(RescuePlaces, StartFolderThenTheStateFolderThenTheTemporaryOne) {
  struct Case {
    const char* stateHome;
    const char* home;
    const char* temporary;
    std::vector<std::string> places;
  };
  // A relative or empty state folder falls back to home/.local/state, and with no home as well
  // that place is dropped. An empty or relative temporary folder becomes /tmp. A temporary folder
  // equal to the start folder is listed only once.
  const Case cases[] = {
      {nullptr, "/home/u", nullptr, {"/work", "/home/u/.local/state/klavonex", "/tmp"}},
      {"/state", "/home/u", "/scratch", {"/work", "/state/klavonex", "/scratch"}},
      {"relative", "/home/u", "", {"/work", "/home/u/.local/state/klavonex", "/tmp"}},
      {"", nullptr, "tmp", {"/work", "/tmp"}},
      {nullptr, nullptr, "/work", {"/work"}},  // each place once
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RescuePlaces("/work", c.stateHome, c.home, c.temporary), c.places);
  }
}

// The first place that takes the file has it; the line says where, and why
// not in the places before. A place that does not exist yet is made.
TEST_F(RescueFileTest, GoesToTheFirstPlaceThatTakesItAndSaysWhyNotEarlier) {
  // A plain file where a folder is expected makes that place fail with ENOTDIR.
  dir.Write("file", "not a folder");
  const std::string refused = dir.File("file");
  // This folder is two levels deep and does not exist yet, so the list form has to create it.
  const std::string made = dir.File("state/klavonex");
  RescueOutcome outcome = WriteRescueFile(*bank, std::vector<std::string>{refused, made});
  ASSERT_TRUE(outcome.written) << RescueMessage(outcome);
  EXPECT_EQ(outcome.path, made + "/RESCUE.SFX");
  EXPECT_EQ(FileBytes(outcome.path), BuildBankFile(*bank));
  EXPECT_EQ(RescueMessage(outcome), "klavonex: the unsaved bank was written to " + outcome.path +
                                        " (not in " + refused + ": Not a directory)\n");

  // A path beneath a plain file cannot be created, so both places fail and the message joins their
  // reasons with "; ".
  const std::string gone = dir.File("file/deeper");
  outcome = WriteRescueFile(*bank, std::vector<std::string>{refused, gone});
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(RescueMessage(outcome),
            "klavonex: the unsaved bank could not be written to a rescue file in " + refused +
                ": Not a directory; " + gone + ": Not a directory\n");
}

// A rescue Load bank would refuse says how to get its samples back.
TEST_F(RescueFileTest, ARescueTooBigToLoadBackNamesTheCommandThatReadsIt) {
  auto big = std::make_unique<SampleBank>();
  for (std::uint16_t slot = 0; slot < BANK_SLOTS; ++slot) {
    Fill(*big, slot, Sample(12000, static_cast<std::uint8_t>(slot)));
  }
  RescueOutcome outcome = WriteRescueFile(*big, std::vector<std::string>{dir.path()});
  ASSERT_TRUE(outcome.written);
  EXPECT_TRUE(outcome.overLoadLimit);
  // The suggested extract command takes the rescue file and a destination of the same name without
  // .SFX, in the same folder.
  EXPECT_EQ(RescueMessage(outcome),
            "klavonex: the unsaved bank was written to " + dir.File("RESCUE.SFX") +
                "\nklavonex: it is larger than Load bank takes; get its samples back with: "
                "klavonex-bank extract " +
                dir.File("RESCUE.SFX") + " " + dir.File("RESCUE") + "\n");
  // The fixture's bank is under the limit, so the flag stays false for it.
  EXPECT_FALSE(WriteRescueFile(*bank, dir.path()).overLoadLimit);
}

}  // namespace
}  // namespace klavonex
