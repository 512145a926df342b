// Saves that fail for real: into a device that fills up half-way through
// the save, into a read-only device, and into a directory that has vanished.
// For the bank (BankSaveAll), a picture (the tintra program) and the batch
// files (the veldrin program, answered Y and then Q in a pseudo-terminal):
// the failure is reported the way that program reports failures, a file
// already there keeps every byte, and no temporary is left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "klavonex/bank/bank.h"
#include "tests/bank/bank_test_util.h"
#include "tests/faults/fault_support.h"
#include "tests/support/pty_terminal.h"
#include "tests/tintra/test_pictures.h"
#include "tests/veldrin/test_config.h"

namespace faults {
namespace {

namespace pcx = tintra::testing;

enum class Fault { FULL_DEVICE, READ_ONLY_DEVICE, VANISHED_DIRECTORY };

std::string FaultName(Fault fault) {
  switch (fault) {
    case Fault::FULL_DEVICE:
      return "FullDevice";
    case Fault::READ_ONLY_DEVICE:
      return "ReadOnlyDevice";
    case Fault::VANISHED_DIRECTORY:
      return "VanishedDirectory";
  }
  return "Unknown";
}

void PrintTo(Fault fault, std::ostream* out) {
  *out << FaultName(fault);
}

constexpr std::size_t DEVICE_BYTES = 256 * 1024;
// What a full device has left: less than any new bank or picture needs, so
// that their writes fail part of the way through.
constexpr std::size_t BYTES_LEFT = 64 * 1024;

class SaveFaultTest : public ::testing::TestWithParam<Fault> {
 protected:
  // The directory `name` under the test's folder, on a small device of its
  // own unless the fault is a vanished directory. Skips the test where
  // mounting is not permitted.
  void PrepareDirectory(const std::string& name, std::string& directory) {
    directory = temp.File(name);
    if (GetParam() == Fault::VANISHED_DIRECTORY) {
      ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
      return;
    }
    std::string why;
    if (!device.Mount(directory, DEVICE_BYTES, why)) {
      GTEST_SKIP() << "this test needs to mount a tmpfs, which is not permitted here (" << why
                   << ")";
    }
  }

  // Fills the device up to `bytesLeft`, or makes it read-only. A vanished
  // directory is each test's own business.
  void BreakDevice(std::size_t bytesLeft) {
    if (GetParam() == Fault::FULL_DEVICE) {
      ASSERT_TRUE(device.FillLeaving(bytesLeft)) << "free: " << device.FreeBytes();
    } else if (GetParam() == Fault::READ_ONLY_DEVICE) {
      ASSERT_TRUE(device.MakeReadOnly()) << std::strerror(errno);
    }
  }

  // What must be left in a device after the failed save.
  std::set<std::string> ExpectedListing(std::set<std::string> names) const {
    if (GetParam() == Fault::FULL_DEVICE) names.insert("FILLER");
    return names;
  }

  testsupport::TempDir temp;
  SmallDevice device;  // unmounted before `temp` is removed
};

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaultTest,
                         ::testing::Values(Fault::FULL_DEVICE, Fault::READ_ONLY_DEVICE,
                                           Fault::VANISHED_DIRECTORY),
                         [](const ::testing::TestParamInfo<Fault>& param) {
                           return FaultName(param.param);
                         });

TEST_P(SaveFaultTest, BankSaveReportsCannotCreateAndKeepsTheOldBank) {
  using klavonex::testing::Field;
  using klavonex::testing::Fill;
  using klavonex::testing::Sample;
  std::string directory;
  PrepareDirectory("BANKS", directory);
  if (IsSkipped() || HasFatalFailure()) return;

  auto bank = std::make_unique<klavonex::SampleBank>();
  klavonex::BankReset(*bank);
  Fill(*bank, 0, Sample(300, 1));
  InDirectory inside(directory);
  ASSERT_TRUE(inside.entered());
  ASSERT_EQ(klavonex::BankSaveAll(*bank, Field("SOUNDS.SFX")), klavonex::BANK_OK);
  const std::string old = ReadFile("SOUNDS.SFX");

  for (std::uint16_t slot = 0; slot < 3; ++slot) {
    Fill(*bank, slot, Sample(60000, static_cast<std::uint8_t>(slot + 10)));
  }
  ASSERT_NO_FATAL_FAILURE(BreakDevice(BYTES_LEFT));
  if (GetParam() == Fault::VANISHED_DIRECTORY) std::filesystem::remove_all(directory);

  EXPECT_EQ(klavonex::BankSaveAll(*bank, Field("SOUNDS.SFX")), klavonex::BANK_CANNOT_CREATE);
  if (GetParam() != Fault::VANISHED_DIRECTORY) {
    EXPECT_TRUE(ReadFile("SOUNDS.SFX") == old);
    EXPECT_EQ(Listing(directory), ExpectedListing({"SOUNDS.SFX"}));
  }
}

// A picture large enough to need several writes: every pixel on its own,
// a quarter of them as runs because of their value.
pcx::Bytes LargePicture(std::uint8_t seed) {
  pcx::Bytes pixels(std::size_t{tintra::PICTURE_LINES} * tintra::PICTURE_LINE_BYTES);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>(seed + i * 7 / 3);
  }
  return pcx::AssemblePcx(pcx::PcxHeader(), pcx::EncodePixels(pixels, tintra::PICTURE_LINE_BYTES),
                          pcx::DistinctPalette());
}

TEST_P(SaveFaultTest, PictureSaveSaysNotSavedAndKeepsTheOldPicture) {
  std::string directory;
  PrepareDirectory("PICTURES", directory);
  if (IsSkipped() || HasFatalFailure()) return;
  const pcx::Bytes source = LargePicture(0);
  ASSERT_GT(source.size(), DEVICE_BYTES);
  WriteFile(temp.File("SOURCE.PCX"), std::string(source.begin(), source.end()));
  const std::string old = "an older picture";
  const bool vanishes = GetParam() == Fault::VANISHED_DIRECTORY;
  if (!vanishes) WriteFile(directory + "/PICTURE.PCX", old);
  ASSERT_NO_FATAL_FAILURE(BreakDevice(BYTES_LEFT));

  // Into the small device from outside it; or from inside a working
  // directory that is removed before the program starts.
  const std::string destination = vanishes ? "PICTURE.PCX" : "PICTURES/PICTURE.PCX";
  const pid_t child = Spawn({TINTRA_BINARY, temp.File("SOURCE.PCX"), destination},
                            vanishes ? directory : temp.path(), temp.File("output.txt"), vanishes);
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitFor(child), 1);
  const std::string output = ReadFile(temp.File("output.txt"));
  EXPECT_TRUE(output.ends_with("\nWriting File...\nF01:" + destination + " not saved!")) << output;
  if (!vanishes) {
    EXPECT_EQ(ReadFile(directory + "/PICTURE.PCX"), old);
    EXPECT_EQ(Listing(directory), ExpectedListing({"PICTURE.PCX"}));
  }
  EXPECT_TRUE(ReadFile(temp.File("SOURCE.PCX")) == std::string(source.begin(), source.end()));
}

TEST_P(SaveFaultTest, BatchSaveReportsTheErrorNumberAndKeepsBothOldFiles) {
  std::string directory;
  PrepareDirectory("BATCH", directory);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string oldAnswer = veldrin::BatchText(veldrin::TypicalValues(), true);
  const std::string oldOriginate = veldrin::BatchText(veldrin::TypicalValues(), false);
  WriteFile(directory + "/MODEMRX.BAT", oldAnswer);
  WriteFile(directory + "/MODEMTX.BAT", oldOriginate);
  // One page left: the answer file's new text fits, the originate file's
  // does not, so the save fails half-way through the pair.
  ASSERT_NO_FATAL_FAILURE(BreakDevice(4096));

  struct Expected {
    int errorNumber;
    const char* file;
  };
  const Expected expected = GetParam() == Fault::FULL_DEVICE        ? Expected{ENOSPC, "MODEMTX"}
                            : GetParam() == Fault::READ_ONLY_DEVICE ? Expected{EROFS, "MODEMRX"}
                                                                    : Expected{ENOENT, "MODEMRX"};

  testsupport::PtyTerminal term;
  ASSERT_TRUE(term.Start({VELDRIN_BINARY}, temp.path()));
  ASSERT_TRUE(term.WaitForText("(y/N) ?"));
  // Vanished: the folder is moved away while the program waits, so the old
  // files can still be checked where they went.
  std::string kept = directory;
  if (GetParam() == Fault::VANISHED_DIRECTORY) {
    kept = temp.File("MOVED");
    ASSERT_EQ(rename(directory.c_str(), kept.c_str()), 0);
  }
  term.SendBytes("y");
  ASSERT_TRUE(term.WaitForText("press Q to end editing"));
  term.SendBytes("q");
  int status = -1;
  ASSERT_TRUE(term.WaitForExit(status));

  EXPECT_EQ(status, expected.errorNumber);
  const std::string report = std::string("VELDRIN - Error: Cannot write BATCH\\") + expected.file +
                             ".BAT, error number " + std::to_string(expected.errorNumber);
  EXPECT_TRUE(term.ScreenContains(report)) << report << "\n" << term.ScreenText();
  EXPECT_EQ(ReadFile(kept + "/MODEMRX.BAT"), oldAnswer);
  EXPECT_EQ(ReadFile(kept + "/MODEMTX.BAT"), oldOriginate);
  EXPECT_EQ(Listing(kept), ExpectedListing({"MODEMRX.BAT", "MODEMTX.BAT"}));
}

}  // namespace
}  // namespace faults
