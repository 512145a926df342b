// The two batch files on disk: found whatever their letter case, read in
// order, and saved so that a failure never leaves a broken pair.
#include "veldrin/batch_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/pty_terminal.h"
#include "tests/veldrin/test_config.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;

// Counts every entry directly inside the folder, files and subfolders alike, without descending,
// so a test can prove no extra folder or leftover temporary was created.
int EntriesIn(const std::string& directory) {
  int count = 0;
  for (auto it = fs::directory_iterator(directory); it != fs::directory_iterator(); ++it) ++count;
  return count;
}

// The folder and both files use lower or mixed case, yet reading succeeds and the save writes back
// under those same names; the two counts below show no upper-case twin appeared beside them.
TEST(BatchFiles, FoundWhateverTheirLetterCaseAndRewrittenUnderThatName) {
  testsupport::TempDir dir;
  fs::create_directory(dir.File("batch"));
  dir.Write("batch/modemrx.bat", BatchText(TypicalValues(), true));
  dir.Write("batch/ModemTx.Bat", BatchText(TypicalValues(), false));

  ModemConfig config;
  ASSERT_TRUE(ReadModemConfig(config, dir.path()).ok());
  EXPECT_EQ(ValuesOf(config), TypicalValues());

  // Changing one setting makes the expected text differ from what was read, so the comparisons
  // below can only pass if both files were really rewritten.
  config.speed.Assign("2400");
  ASSERT_TRUE(WriteModemBatchFiles(config, dir.path()).ok());
  ConfigValues expected = TypicalValues();
  expected.speed = "2400";
  EXPECT_EQ(dir.Read("batch/modemrx.bat"), BatchText(expected, true));
  EXPECT_EQ(dir.Read("batch/ModemTx.Bat"), BatchText(expected, false));
  EXPECT_EQ(EntriesIn(dir.path()), 1);         // no second BATCH folder
  EXPECT_EQ(EntriesIn(dir.File("batch")), 2);  // no temporary left behind
}

// With only the originate file missing, the answer command is still read, and with neither file
// present the answer side is named, so the answer file is read before the originate one.
TEST(BatchFiles, AFileThatCannotBeOpenedIsNamed) {
  struct Case {
    const char* name;
    bool answerThere;
    bool originateThere;
    BatchSide failing;
    std::string message;
  };
  const Case cases[] = {
      {"no answer file", false, true, BatchSide::ANSWER, "Cannot open BATCH\\MODEMRX.BAT"},
      {"no originate file", true, false, BatchSide::ORIGINATE, "Cannot open BATCH\\MODEMTX.BAT"},
      {"neither", false, false, BatchSide::ANSWER, "Cannot open BATCH\\MODEMRX.BAT"},
  };
  // Each case gets a fresh folder, so files written for an earlier case cannot be found.
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    fs::create_directory(dir.File("BATCH"));
    if (c.answerThere) dir.Write("BATCH/MODEMRX.BAT", BatchText(TypicalValues(), true));
    if (c.originateThere) dir.Write("BATCH/MODEMTX.BAT", BatchText(TypicalValues(), false));
    ModemConfig config;
    BatchResult result = ReadModemConfig(config, dir.path());
    EXPECT_EQ(result.status, BatchStatus::CANNOT_OPEN) << c.name;
    EXPECT_EQ(result.side, c.failing) << c.name;
    EXPECT_EQ(BatchErrorText(result), c.message) << c.name;
    // What the answer file gave stays read.
    EXPECT_EQ(config.answerCommand.text(), c.answerThere ? "ATA" : "") << c.name;
  }
}

// A missing BATCH folder and a folder standing in place of MODEMRX.BAT both give CANNOT_OPEN; the
// config is reused because only the status is checked.
TEST(BatchFiles, FoldersAndMissingFoldersDoNotOpen) {
  testsupport::TempDir noFolder;
  ModemConfig config;
  EXPECT_EQ(ReadModemConfig(config, noFolder.path()).status, BatchStatus::CANNOT_OPEN);

  testsupport::TempDir folderInstead;
  fs::create_directories(folderInstead.File("BATCH/MODEMRX.BAT"));
  EXPECT_EQ(ReadModemConfig(config, folderInstead.path()).status, BatchStatus::CANNOT_OPEN);
}

// The old answer file survives although its new text could have been written, so neither file is
// replaced until both can be; the count of 2 is the old answer file plus the blocking folder,
// leaving no room for a temporary.
TEST(BatchFiles, AFailedSaveLeavesBothOldFilesAndNoTemporary) {
  testsupport::TempDir dir;
  fs::create_directory(dir.File("BATCH"));
  const std::string oldAnswer = BatchText(TypicalValues(), true);
  dir.Write("BATCH/MODEMRX.BAT", oldAnswer);
  // The originate file's name is taken by a folder: it cannot be replaced.
  fs::create_directory(dir.File("BATCH/MODEMTX.BAT"));

  ModemConfig config = ConfigOf(TypicalValues());
  config.speed.Assign("2400");
  BatchResult result = WriteModemBatchFiles(config, dir.path());
  EXPECT_EQ(result.status, BatchStatus::WRITE_FAILED);
  EXPECT_EQ(result.side, BatchSide::ORIGINATE);
  // EISDIR is the errno for writing to a directory's name, and the error text carries both its
  // number and the system's description.
  EXPECT_EQ(result.errorNumber, EISDIR);
  EXPECT_EQ(BatchErrorText(result),
            "Cannot write BATCH\\MODEMTX.BAT, error number 21 (Is a directory)");
  EXPECT_EQ(dir.Read("BATCH/MODEMRX.BAT"), oldAnswer);
  EXPECT_EQ(EntriesIn(dir.File("BATCH")), 2);
}

// The third argument is a callback returning true, which the save treats as a request to cancel
// before the old files are replaced.
TEST(BatchFiles, ASaveCancelledBeforeTheFilesAreReplacedLeavesBothAsTheyWere) {
  testsupport::TempDir dir;
  fs::create_directory(dir.File("BATCH"));
  const std::string oldAnswer = BatchText(TypicalValues(), true);
  const std::string oldOriginate = BatchText(TypicalValues(), false);
  dir.Write("BATCH/MODEMRX.BAT", oldAnswer);
  dir.Write("BATCH/MODEMTX.BAT", oldOriginate);
  ModemConfig config = ConfigOf(TypicalValues());
  config.speed.Assign("2400");
  BatchResult result = WriteModemBatchFiles(config, dir.path(), [] { return true; });
  EXPECT_EQ(result.status, BatchStatus::CANCELLED);
  EXPECT_EQ(dir.Read("BATCH/MODEMRX.BAT"), oldAnswer);
  EXPECT_EQ(dir.Read("BATCH/MODEMTX.BAT"), oldOriginate);
  EXPECT_EQ(EntriesIn(dir.File("BATCH")), 2) << "no temporary left behind";
}

// Without a BATCH folder the save fails on the answer side first, with ENOENT, and the count of
// zero shows the folder is not created.
TEST(BatchFiles, SavingWithoutTheFolderGivesItsErrorNumber) {
  testsupport::TempDir dir;
  BatchResult result = WriteModemBatchFiles(ConfigOf(TypicalValues()), dir.path());
  EXPECT_EQ(result.status, BatchStatus::WRITE_FAILED);
  EXPECT_EQ(result.side, BatchSide::ANSWER);
  EXPECT_EQ(result.errorNumber, ENOENT);
  EXPECT_EQ(EntriesIn(dir.path()), 0);
}

// The REM DIAL line after the Ctrl-Z byte must be ignored, so the answer command stays ATA rather
// than NO; the empty originate file still reads without error.
TEST(BatchFiles, ReadingStopsAtCtrlZInALargeFile) {
  testsupport::TempDir dir;
  fs::create_directory(dir.File("BATCH"));
  // Larger than one read, with the end marker past the first piece.
  std::string answer = std::string(100000, 'x') + "\r\nREM DIAL ATA\r\n\x1A" + "REM DIAL NO\r\n";
  dir.Write("BATCH/MODEMRX.BAT", answer);
  dir.Write("BATCH/MODEMTX.BAT", "");
  ModemConfig config;
  ASSERT_TRUE(ReadModemConfig(config, dir.path()).ok());
  EXPECT_EQ(config.answerCommand.text(), "ATA");
}

}  // namespace
}  // namespace veldrin
