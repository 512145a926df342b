// LOAD, LOADALL and SAVEALL against real files in a temporary directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/bank/bank_test_util.h"
#include "tests/support/pty_terminal.h"

namespace klavonex {
namespace {

using testing::Field;
using testing::Fill;
using testing::Sample;
using testing::SlotBytes;

// Copies the bytes one for one into a string, so sample contents can be written as file contents
// and compared with what the bank code read.
std::string Bytes(const std::vector<std::uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

// Writes `value` little-endian into four bytes that already exist at `at`, overwriting them. For
// example, 0x01020304 becomes 04 03 02 01, so `out` must be at least `at + 4` long.
void PutLE32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
}

// A bank file with the given directory entries (others 0) and data area.
std::string BankFile(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries,
                     const std::string& data) {
  // The header starts as all zeros, so each entry not given reads as start 0 and end 0, an empty
  // range. Starts go in the table at byte 0 and ends in the table at byte 1024, four bytes per
  // entry.
  std::string file(BANK_HEADER_BYTES, '\0');
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PutLE32(file, 4 * i, entries[i].first);
    PutLE32(file, 1024 + 4 * i, entries[i].second);
  }
  // Offsets in the entries count from the first byte after the header, as the 2048 + start lookup
  // in the save tests shows.
  return file + data;
}

// `table` 0 reads a start offset and `table` 1 an end offset; the decoding goes through the bank's
// own ReadLE32.
std::uint32_t Entry(const std::string& file, std::size_t table, std::size_t i) {
  return ReadLE32(reinterpret_cast<const std::uint8_t*>(file.data()) + table * 1024 + 4 * i);
}

// Every slot checks out against its own invariants.
void ExpectSlotsConsistent(const SampleBank& bank) {
  // Walks all BANK_ENTRIES slots, not just BANK_SLOTS, because the slots past the bank must stay
  // empty whatever a load reads.
  for (std::uint16_t i = 0; i < BANK_ENTRIES; ++i) {
    const SampleSlot& s = bank.slots[i];
    if (s.filled) {
      // ASSERT_NE returns from this helper only, so the calling test goes on after a null buffer
      // is reported.
      ASSERT_NE(s.data, nullptr);
      EXPECT_EQ(s.checksum, SampleChecksum(s.data.get(), s.length)) << "slot " << i;
    } else {
      EXPECT_EQ(s.length, 0u);
      EXPECT_EQ(s.data, nullptr);
    }
    if (i >= BANK_SLOTS) {
      EXPECT_EQ(s.filled, 0) << "slot " << i;
    }
  }
}

// Each test runs inside its own temporary directory, because the bank functions take only a name
// field and resolve it against the current directory.
class BankFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // getcwd returns its buffer on success, so comparing with `oldDirectory` checks that the call
    // worked.
    ASSERT_EQ(getcwd(oldDirectory, sizeof oldDirectory), oldDirectory);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    BankReset(bank);
  }
  // Returns to the saved directory so the next test starts from the same place.
  void TearDown() override { ASSERT_EQ(chdir(oldDirectory), 0); }

  // Slot i gets 100 + i bytes with seed i, so every length differs and no two slots are
  // duplicates. Slot 0 holds 100 bytes and slot 68 holds 168.
  void FillAllDistinct() {
    for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
      Fill(bank, i, Sample(100 + i, static_cast<std::uint8_t>(i)));
    }
  }

  char oldDirectory[4096];
  testsupport::TempDir dir;
  SampleBank bank;
};

TEST_F(BankFileTest, LoadRawSampleSizes) {
  struct Case {
    std::size_t size;
    BankResult result;
  };
  const Case cases[] = {
      {1, BANK_OK},
      {BANK_DATA_LIMIT, BANK_OK},
      {BANK_DATA_LIMIT + 1, BANK_TOO_BIG},
      {0, BANK_TOO_SMALL},
  };
  for (const Case& c : cases) {
    // Each case starts from a reset bank, so the total begins at 0. Slot 7 is the current slot and
    // holds 33 bytes, to show that a refused load leaves it alone.
    BankReset(bank);
    bank.currentSlot = 7;
    Fill(bank, 7, Sample(33, 3));
    std::vector<std::uint8_t> content = Sample(c.size, 200);
    dir.Write("SND.RAW", Bytes(content));
    EXPECT_EQ(BankLoadSample(bank, Field("SND.RAW")), c.result) << c.size;
    if (c.result == BANK_OK) {
      EXPECT_EQ(SlotBytes(bank, 7), content);
      EXPECT_EQ(bank.total, c.size);
    } else {
      EXPECT_EQ(SlotBytes(bank, 7), Sample(33, 3)) << "the slot keeps its sample";
      // Fill leaves the total at 0, so this check fails if a refused load recomputes the total or
      // adds to it.
      EXPECT_EQ(bank.total, 0u) << "total untouched";
    }
  }
  // A single byte of value 200 has checksum 200, and the load still goes into slot 7, the current
  // slot.
  dir.Write("ONE.RAW", std::string(1, '\xC8'));
  ASSERT_EQ(BankLoadSample(bank, Field("ONE.RAW")), BANK_OK);
  EXPECT_EQ(bank.slots[7].checksum, 200);
}

// The name is matched whatever its letter case: the field says KICK.RAW but the file on disk is
// kick.raw.
TEST_F(BankFileTest, LoadFindsFilesWhateverTheirLetterCase) {
  dir.Write("kick.raw", "abcdefgh");
  EXPECT_EQ(BankLoadSample(bank, Field("KICK.RAW")), BANK_OK);
  EXPECT_EQ(bank.slots[0].length, 8u);
}

TEST_F(BankFileTest, LoadOfSomethingThatIsNotAReadableFile) {
  // A directory that carries a sample's name counts as not there, like a missing file, an empty
  // name, and a missing file with the bank extension. Both verbs must report it and leave slot 0
  // unchanged.
  ASSERT_EQ(mkdir(dir.File("SUB.RAW").c_str(), 0755), 0);
  Fill(bank, 0, Sample(10, 1));
  const char* names[] = {"MISSING.RAW", "SUB.RAW", "", "MISSING.SFX"};
  for (const char* name : names) {
    EXPECT_EQ(BankLoadSample(bank, Field(name)), BANK_NOT_THERE) << name;
    EXPECT_EQ(BankLoadAll(bank, Field(name)), BANK_NOT_THERE) << name;
  }
  EXPECT_EQ(SlotBytes(bank, 0), Sample(10, 1));
}

// LOAD of a .SFX file takes only the entry whose index is the current slot. Entry 0 {2, 6} gives
// data bytes 2 to 5, "2345". Entry 5 {15, 20} ends exactly at the 20 data bytes and gives "FGHIJ".
// Every unusable entry gives four zero bytes.
TEST_F(BankFileTest, LoadTakesOneEntryOfABankFile) {
  const std::string data = "0123456789ABCDEFGHIJ";
  const std::uint32_t bad = 0xFFFFFFFF;
  // Entries: 0 usable, 1 empty range, 2 end past the data, 3 start > end,
  // 4 both 0xFFFFFFFF, 5 ends exactly at the end of the data.
  dir.Write("IN.SFX", BankFile({{2, 6}, {5, 5}, {3, 21}, {9, 4}, {bad, bad}, {15, 20}}, data));
  struct Case {
    std::uint16_t slot;
    std::string bytes;
  };
  const Case cases[] = {
      {0, "2345"},
      {1, std::string(4, '\0')},
      {2, std::string(4, '\0')},
      {3, std::string(4, '\0')},
      {4, std::string(4, '\0')},
      {5, "FGHIJ"},
  };
  for (const Case& c : cases) {
    bank.currentSlot = c.slot;
    Fill(bank, c.slot, Sample(9, 9));
    EXPECT_EQ(BankLoadSample(bank, Field("IN.SFX")), BANK_OK) << c.slot;
    EXPECT_EQ(Bytes(SlotBytes(bank, c.slot)), c.bytes) << c.slot;
  }
  // Every placeholder is counted on its own: 5 × 4 + 5 = 25.
  EXPECT_EQ(bank.total, 4u + 4 + 4 + 4 + 4 + 5);
  ExpectSlotsConsistent(bank);
}

TEST_F(BankFileTest, LoadOfShortBankFileAndOfASlotOutsideTheBank) {
  // At 2047 bytes the file is one byte short of the 2048-byte directory. A current slot equal to
  // BANK_SLOTS lies outside the bank, so that load fails before any slot or the total changes.
  dir.Write("SND.SFX", std::string(2047, 'x'));
  EXPECT_EQ(BankLoadSample(bank, Field("SND.SFX")), BANK_TOO_SMALL);
  dir.Write("SND.RAW", "12345678");
  bank.currentSlot = BANK_SLOTS;
  EXPECT_EQ(BankLoadSample(bank, Field("SND.RAW")), BANK_READ_FAILED);
  ExpectSlotsConsistent(bank);
  EXPECT_EQ(bank.total, 0u);
}

// Identical bytes loaded into slots 4 and 60 add to the total once, and the duplicate is traced
// back to the earlier slot, 4.
TEST_F(BankFileTest, SameRawFileInTwoSlotsCountsOnce) {
  dir.Write("A.RAW", Bytes(Sample(3000, 5)));
  bank.currentSlot = 4;
  ASSERT_EQ(BankLoadSample(bank, Field("A.RAW")), BANK_OK);
  bank.currentSlot = 60;
  ASSERT_EQ(BankLoadSample(bank, Field("A.RAW")), BANK_OK);
  EXPECT_EQ(bank.total, 3000u);
  EXPECT_EQ(BankFindDuplicate(bank, 60), 4);
}

TEST_F(BankFileTest, LoadAllFileSizes) {
  struct Case {
    std::size_t size;
    BankResult result;
  };
  // A file of exactly the 2048-byte directory is accepted, and any size up to BANK_FILE_LIMIT is
  // taken.
  const Case cases[] = {
      {0, BANK_TOO_SMALL},
      {2047, BANK_TOO_SMALL},
      {2048, BANK_OK},
      {BANK_FILE_LIMIT, BANK_OK},
      {BANK_FILE_LIMIT + 1, BANK_TOO_BIG},
  };
  for (const Case& c : cases) {
    BankReset(bank);
    // Slot 1 is filled so that the refused sizes can show it keeps its sample.
    Fill(bank, 1, Sample(20, 1));
    dir.Write("B.SFX", std::string(c.size, '\0'));
    EXPECT_EQ(BankLoadAll(bank, Field("B.SFX")), c.result) << c.size;
    if (c.result == BANK_OK) {
      // An all-zero directory has only empty ranges: 69 placeholders.
      EXPECT_TRUE(BankIsFull(bank));
      // 69 slots × 4 bytes = 276.
      EXPECT_EQ(bank.total, 69u * 4);
    } else {
      EXPECT_EQ(SlotBytes(bank, 1), Sample(20, 1));
    }
  }
}

// LOADALL copies each entry's range into a buffer of its own, even where ranges overlap or repeat.
// It reads entries past BANK_SLOTS into the offset tables only.
TEST_F(BankFileTest, LoadAllGivesEachSlotItsOwnCopyOfOverlappingRanges) {
  const std::string data = "abcdefghijklmnopqrstuvwxyz";
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries(BANK_ENTRIES, {0, 0});
  entries[0] = {0, 10};
  entries[1] = {5, 15};   // overlaps 0
  entries[2] = {0, 10};   // repeats 0
  entries[3] = {20, 10};  // start > end
  entries[68] = {16, 26};
  entries[69] = {1, 2};  // beyond the bank: read into the tables only
  dir.Write("OV.SFX", BankFile(entries, data));
  bank.currentSlot = 12;
  ASSERT_EQ(BankLoadAll(bank, Field("OV.SFX")), BANK_OK);
  EXPECT_EQ(Bytes(SlotBytes(bank, 0)), "abcdefghij");
  EXPECT_EQ(Bytes(SlotBytes(bank, 1)), "fghijklmno");
  EXPECT_EQ(Bytes(SlotBytes(bank, 2)), "abcdefghij");
  EXPECT_NE(bank.slots[0].data.get(), bank.slots[2].data.get());
  EXPECT_EQ(Bytes(SlotBytes(bank, 3)), std::string(4, '\0'));
  EXPECT_EQ(Bytes(SlotBytes(bank, 68)), "qrstuvwxyz");
  // Slot 2 repeats slot 0's range, so it is found as slot 0's duplicate even though it holds a
  // separate buffer.
  EXPECT_EQ(BankFindDuplicate(bank, 2), 0);
  EXPECT_EQ(bank.startOffsets[69], 1u);
  // LOADALL leaves the current slot where it was.
  EXPECT_EQ(bank.currentSlot, 12);
  EXPECT_TRUE(BankIsFull(bank));
  // Slot 2 duplicates slot 0 and adds nothing. Slots 3 to 67 are 65 placeholders: 30 + 260 = 290.
  EXPECT_EQ(bank.total, 10u + 10 + 10 + 65 * 4) << "slots 0, 1 and 68, 65 placeholders";
  ExpectSlotsConsistent(bank);
}

// The saved data follows slot order with no gaps. Slot 0 is [0, 100) and slot 1 is [100, 201).
// Entries past the bank point at the end of the data with an empty range.
TEST_F(BankFileTest, SaveLaysOutDistinctSamplesInSlotOrder) {
  FillAllDistinct();
  ASSERT_EQ(BankSaveAll(bank, Field("OUT.SFX")), BANK_OK);
  const std::string file = dir.Read("OUT.SFX");
  std::uint32_t expectedTotal = 0;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    EXPECT_EQ(Entry(file, 0, i), expectedTotal);
    expectedTotal += 100 + i;
    EXPECT_EQ(Entry(file, 1, i), expectedTotal);
    // Start offsets count from the end of the 2048-byte header.
    EXPECT_EQ(file.substr(2048 + Entry(file, 0, i), 100 + i),
              Bytes(Sample(100 + i, static_cast<std::uint8_t>(i))));
  }
  for (std::size_t i = BANK_SLOTS; i < BANK_ENTRIES; ++i) {
    EXPECT_EQ(Entry(file, 0, i), expectedTotal);
    EXPECT_EQ(Entry(file, 1, i), expectedTotal);
  }
  EXPECT_EQ(bank.total, expectedTotal);
  EXPECT_EQ(file.size(), 2048u + expectedTotal);
}

// Slot 7 repeats slot 2's 102 bytes, so it shares slot 2's range. Empty slot 5 gets a zero-length
// range where slot 4 ends, and slot 6 starts there.
TEST_F(BankFileTest, SaveSharesDuplicatesAndGivesEmptySlotsAnEmptyRange) {
  FillAllDistinct();
  Fill(bank, 7, Sample(102, 2));  // the same bytes as slot 2
  EmptySlot(bank, 5);
  ASSERT_EQ(BankSaveAll(bank, Field("OUT.SFX")), BANK_OK);
  const std::string file = dir.Read("OUT.SFX");
  EXPECT_EQ(Entry(file, 0, 7), Entry(file, 0, 2));
  EXPECT_EQ(Entry(file, 1, 7), Entry(file, 1, 2));
  EXPECT_EQ(Entry(file, 0, 5), Entry(file, 1, 4));
  EXPECT_EQ(Entry(file, 1, 5), Entry(file, 0, 5));
  EXPECT_EQ(Entry(file, 0, 6), Entry(file, 1, 5));
  EXPECT_EQ(Entry(file, 0, 8), Entry(file, 1, 6)) << "slot 7 takes no bytes of its own";
  EXPECT_EQ(file.size(), 2048u + bank.total);

  // Loading the saved file back turns the empty range of slot 5 into a placeholder.
  SampleBank loaded;
  BankReset(loaded);
  ASSERT_EQ(BankLoadAll(loaded, Field("OUT.SFX")), BANK_OK);
  EXPECT_EQ(Bytes(SlotBytes(loaded, 5)), std::string(4, '\0'))
      << "an empty slot comes back as the placeholder";
  EXPECT_EQ(SlotBytes(loaded, 7), SlotBytes(bank, 2));
}

// The first save shares the duplicate ranges of slots 30 and 40. Reloading finds the duplicates
// again but gives each its own buffer, so saving that bank must give the same bytes.
TEST_F(BankFileTest, SaveLoadSaveIsByteIdentical) {
  FillAllDistinct();
  Fill(bank, 30, Sample(120, 20));  // duplicate of slot 20
  Fill(bank, 40, Sample(120, 20));
  ASSERT_TRUE(FillPlaceholder(bank, 50));
  ASSERT_TRUE(FillPlaceholder(bank, 51));
  ASSERT_EQ(BankSaveAll(bank, Field("ONE.SFX")), BANK_OK);

  SampleBank again;
  BankReset(again);
  ASSERT_EQ(BankLoadAll(again, Field("ONE.SFX")), BANK_OK);
  EXPECT_EQ(BankFindDuplicate(again, 40), 20);
  EXPECT_NE(again.slots[40].data.get(), again.slots[20].data.get());
  ASSERT_EQ(BankSaveAll(again, Field("TWO.SFX")), BANK_OK);
  EXPECT_EQ(dir.Read("ONE.SFX"), dir.Read("TWO.SFX"));
}

TEST_F(BankFileTest, SaveAtTheSizeLimit) {
  // 68 placeholders (272 bytes) plus one sample make up the total.
  for (std::uint16_t i = 1; i < BANK_SLOTS; ++i) ASSERT_TRUE(FillPlaceholder(bank, i));
  dir.Write("KEEP.SFX", "old contents");

  Fill(bank, 0, Sample(BANK_DATA_LIMIT - 68 * 4 + 1, 1));
  EXPECT_EQ(BankSaveAll(bank, Field("KEEP.SFX")), BANK_TOO_BIG);
  // The total is still updated when the save is refused for size, and the file already there keeps
  // its contents.
  EXPECT_EQ(bank.total, BANK_DATA_LIMIT + 1);
  EXPECT_EQ(dir.Read("KEEP.SFX"), "old contents");

  Fill(bank, 0, Sample(BANK_DATA_LIMIT - 68 * 4, 1));
  EXPECT_EQ(BankSaveAll(bank, Field("KEEP.SFX")), BANK_OK);
  EXPECT_EQ(dir.Read("KEEP.SFX").size(), 2048u + BANK_DATA_LIMIT);
}

// Saving under MYBANK.SFX overwrites the existing mybank.sfx instead of creating a second file.
TEST_F(BankFileTest, SaveReplacesAFileWhateverItsLetterCase) {
  FillAllDistinct();
  dir.Write("mybank.sfx", "old");
  ASSERT_EQ(BankSaveAll(bank, Field("MYBANK.SFX")), BANK_OK);
  EXPECT_EQ(dir.Read("mybank.sfx").size(), 2048u + bank.total);
  struct stat st;
  EXPECT_NE(stat(dir.File("MYBANK.SFX").c_str(), &st), 0) << "no second file";
}

TEST_F(BankFileTest, SaveThatCannotCreateLeavesEverythingAsItWas) {
  FillAllDistinct();
  // Each kind of name that cannot be created gets the same result: a directory, an empty name, a
  // path into a missing directory, and a field of all NULs.
  ASSERT_EQ(mkdir(dir.File("ADIR.SFX").c_str(), 0755), 0);
  EXPECT_EQ(BankSaveAll(bank, Field("ADIR.SFX")), BANK_CANNOT_CREATE);
  EXPECT_EQ(BankSaveAll(bank, Field("")), BANK_CANNOT_CREATE);
  EXPECT_EQ(BankSaveAll(bank, Field("NO/X.SFX")), BANK_CANNOT_CREATE);
  EXPECT_EQ(BankSaveAll(bank, NameField{}), BANK_CANNOT_CREATE) << "a field of NULs";
}

// A write that fails half-way (a full disk, here a file-size limit) must not
// be reported as a save, and must not touch the file already there.
TEST_F(BankFileTest, FailedWriteIsReportedAndKeepsTheOldFile) {
  FillAllDistinct();
  dir.Write("FULL.SFX", "precious");
  // The child process carries the file-size limit, so the test process can go on writing. The data
  // area is 100 + … + 168 = 9246 bytes, plus the 2048-byte header, which is well past the
  // 4096-byte limit.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The save's result becomes the exit status, and the parent reads it back through WEXITSTATUS.
    _exit(BankSaveAll(bank, Field("FULL.SFX")));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), BANK_CANNOT_CREATE);
  EXPECT_EQ(dir.Read("FULL.SFX"), "precious");
  // Only the original file remains, so no temporary file was left in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary left behind";
}

// A memory service that refuses the `failAt`-th request and later ones.
int allocationsLeft = 0;
// Refuses once the count was already 0 or below, decrementing it on every call. With 3, three
// requests succeed and the fourth fails.
SampleBuffer RationedAllocator(std::size_t size) {
  if (allocationsLeft-- <= 0) return nullptr;
  return AllocateSampleBuffer(size);
}

TEST_F(BankFileTest, ShortageOfMemory) {
  dir.Write("S.RAW", "1234567890");
  Fill(bank, 0, Sample(10, 1));
  // The bank gets its buffers through this hook, so rationing it simulates running out of memory.
  bank.allocate = RationedAllocator;
  allocationsLeft = 0;
  EXPECT_EQ(BankLoadSample(bank, Field("S.RAW")), BANK_NO_MEMORY);
  EXPECT_EQ(SlotBytes(bank, 0), Sample(10, 1)) << "no read buffer: the slot keeps its sample";

  // LOADALL: the file buffer, then slots 0 and 1 succeed, slot 2 fails.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries(BANK_ENTRIES, {0, 4});
  // Every entry is {0, 4}, so each slot would receive "newb".
  dir.Write("NEW.SFX", BankFile(entries, "newb"));
  for (std::uint8_t i = 0; i < 4; ++i) Fill(bank, i, Sample(8, i));
  allocationsLeft = 0;
  EXPECT_EQ(BankLoadAll(bank, Field("NEW.SFX")), BANK_NO_MEMORY);
  EXPECT_EQ(SlotBytes(bank, 0), Sample(8, 0)) << "no file buffer: nothing changes";
  // The three requests go to the file buffer, slot 0 and slot 1. Slot 2 is left emptied and slot 3
  // keeps its old sample.
  allocationsLeft = 3;
  EXPECT_EQ(BankLoadAll(bank, Field("NEW.SFX")), BANK_NO_MEMORY);
  EXPECT_EQ(Bytes(SlotBytes(bank, 0)), "newb");
  EXPECT_EQ(Bytes(SlotBytes(bank, 1)), "newb");
  EXPECT_EQ(bank.slots[2].filled, 0);
  EXPECT_EQ(SlotBytes(bank, 3), Sample(8, 3));
  EXPECT_EQ(bank.total, BankTotalSize(bank)) << "total follows the emptied slot";
  ExpectSlotsConsistent(bank);
}

// The file operations hand a damaged file's bytes to the same code as a load
// from memory: both give the same results and the same slots.
TEST_F(BankFileTest, DamagedFilesLoadAsFromMemory) {
  FillAllDistinct();
  // Slot 9 gets the same 108 bytes with seed 8 as slot 8, so the good file contains a shared
  // range.
  Fill(bank, 9, Sample(108, 8));
  ASSERT_EQ(BankSaveAll(bank, Field("GOOD.SFX")), BANK_OK);
  const std::string good = dir.Read("GOOD.SFX");

  std::mt19937 random(12345);
  std::vector<std::string> variants;
  // Truncations at every 997th byte, starting with the empty file.
  for (std::size_t cut = 0; cut < good.size(); cut += 997) variants.push_back(good.substr(0, cut));
  for (int i = 0; i < 20; ++i) {
    std::string v = good;
    // Only a directory byte is changed, at a random position among the first 2048 bytes.
    v[random() % 2048] = static_cast<char>(random());
    variants.push_back(v);
  }
  // Both banks start from the good file.
  SampleBank fromMemory;
  BankReset(fromMemory);
  ASSERT_EQ(
      BankLoadAllFromBytes(
          fromMemory, std::span(reinterpret_cast<const std::uint8_t*>(good.data()), good.size())),
      BANK_OK);
  ASSERT_EQ(BankLoadAll(bank, Field("GOOD.SFX")), BANK_OK);
  for (const std::string& v : variants) {
    dir.Write("BAD.SFX", v);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(v.data()),
                                              v.size());
    // The file load and the load from memory must give the same result for the same bytes.
    EXPECT_EQ(BankLoadAll(bank, Field("BAD.SFX")), BankLoadAllFromBytes(fromMemory, bytes));
    // LOAD of the file into the current slot matches BankLoadEntryFromBytes with the same slot as
    // both target slot and entry.
    const std::uint16_t slot = static_cast<std::uint16_t>(random() % BANK_SLOTS);
    bank.currentSlot = slot;
    EXPECT_EQ(BankLoadSample(bank, Field("BAD.SFX")),
              BankLoadEntryFromBytes(fromMemory, slot, bytes, slot));
    for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
      // ASSERT stops at the first slot that differs, so a single damaged variant does not flood
      // the output.
      ASSERT_EQ(SlotBytes(bank, i), SlotBytes(fromMemory, i)) << "slot " << i;
    }
    EXPECT_EQ(bank.total, fromMemory.total);
    ExpectSlotsConsistent(bank);
  }
}

}  // namespace
}  // namespace klavonex
