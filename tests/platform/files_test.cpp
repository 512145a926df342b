// File services: names found whatever their letter case, atomic saves.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "tests/support/pty_terminal.h"

namespace platform {
namespace {

TEST(ResolvePathIgnoringCase, FindsTheSpellingOnDisk) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.File("Batch/deep"));
  dir.Write("Batch/ModemRx.bat", "x");
  dir.Write("Exact.txt", "1");
  dir.Write("EXACT.TXT", "2");
  const std::string base = dir.path() + "/";
  struct Case {
    std::string asked;
    std::string found;
  };
  // Each path component is matched against its folder without regard to case; an exact spelling
  // wins over a case variant, and a component not found on disk is kept as written, along with
  // every component after it.
  const Case cases[] = {
      {"BATCH/MODEMRX.BAT", "Batch/ModemRx.bat"},
      {"batch/modemrx.bat", "Batch/ModemRx.bat"},
      {"BATCH/DEEP", "Batch/deep"},
      {"EXACT.TXT", "EXACT.TXT"},  // an exact match wins
      {"Exact.txt", "Exact.txt"},
      {"BATCH/NEW.BAT", "Batch/NEW.BAT"},  // not there yet: kept as written
      {"NOPE/MODEMRX.BAT", "NOPE/MODEMRX.BAT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolvePathIgnoringCase(base + c.asked), base + c.found) << c.asked;
  }
}

TEST(AtomicFileWriter, ReplacesTheTargetKeepingItsPermissions) {
  testsupport::TempDir dir;
  dir.Write("out.bin", "old");
  chmod(dir.File("out.bin").c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomically(dir.File("out.bin"), "new!", 4));
  EXPECT_EQ(dir.Read("out.bin"), "new!");
  struct stat st;
  ASSERT_EQ(stat(dir.File("out.bin").c_str(), &st), 0);
  // The replaced file keeps mode 0640 instead of taking the writer's own default.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Only out.bin remains in the folder, so the temporary used for the save is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(AtomicFileWriter, NothingAppearsUntilCommitAndAnAbandonedSaveLeavesNoTrace) {
  testsupport::TempDir dir;
  dir.Write("keep.txt", "original");
  {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Create(dir.File("keep.txt")));
    ASSERT_TRUE(writer.Write("partial", 7));
    EXPECT_EQ(dir.Read("keep.txt"), "original");
  }
  // The writer was destroyed without Commit, so the target keeps its old contents and the folder
  // still holds only keep.txt.
  EXPECT_EQ(dir.Read("keep.txt"), "original");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(AtomicFileWriter, RefusesTargetsThatCannotBeFiles) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  AtomicFileWriter writer;
  EXPECT_FALSE(writer.Create(dir.File("sub")));
  EXPECT_FALSE(writer.Create(dir.File("missing/x")));
  EXPECT_FALSE(writer.Create(""));
  // Commit fails when no Create has succeeded.
  EXPECT_FALSE(writer.Commit());
}

// Links are followed and their target replaced in its own folder; devices
// and pipes are written as they are, never replaced by a file.
TEST(AtomicFileWriter, WritesThroughLinksDevicesAndPipes) {
  // A second folder holds the link targets, so a replacement has to land beside the target and not
  // beside the link.
  testsupport::TempDir dir, other;
  other.Write("real.bin", "old");
  chmod(other.File("real.bin").c_str(), 0600);
  std::filesystem::create_symlink(other.File("real.bin"), dir.File("link.bin"));
  std::filesystem::create_symlink("link.bin", dir.File("chain.bin"));  // relative, two hops
  std::filesystem::create_symlink(other.File("new.bin"), dir.File("dangling.bin"));
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);

  ASSERT_TRUE(WriteFileAtomically(dir.File("link.bin"), "one", 3));
  EXPECT_EQ(other.Read("real.bin"), "one");
  ASSERT_TRUE(WriteFileAtomically(dir.File("chain.bin"), "two", 3));
  EXPECT_EQ(other.Read("real.bin"), "two");
  // The links stay links; only the file they point to is replaced.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.bin")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("chain.bin")));
  struct stat st;
  ASSERT_EQ(stat(other.File("real.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the target's own permissions
  // A dangling link is written through to its target, creating new.bin in the other folder.
  ASSERT_TRUE(WriteFileAtomically(dir.File("dangling.bin"), "new", 3));
  EXPECT_EQ(other.Read("new.bin"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling.bin")));

  // A FIFO is written into, read at the other end.
  std::string received;
  // Opening a FIFO for writing blocks until a reader opens it, so the reader runs on its own
  // thread.
  std::thread reader([&] { received = dir.Read("fifo"); });
  EXPECT_TRUE(WriteFileAtomically(dir.File("fifo"), "piped", 5));
  reader.join();
  EXPECT_EQ(received, "piped");
  EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo")));

  EXPECT_TRUE(WriteFileAtomically("/dev/null", "gone", 4));
  AtomicFileWriter full;
  ASSERT_TRUE(full.Create("/dev/full"));
  // /dev/full accepts the open, but the write or the commit fails, and ErrorNumber keeps ENOSPC.
  EXPECT_FALSE(full.Write("x", 1) && full.Commit());
  EXPECT_EQ(full.ErrorNumber(), ENOSPC);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));

  // No temporary is left in either folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other.path()),
                          std::filesystem::directory_iterator()),
            2);
  // dir holds link.bin, chain.bin, dangling.bin and fifo, and other holds real.bin and new.bin, so
  // counts of 4 and 2 mean no temporary was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            4);
}

// Inputs on a command line may be files, pipes or devices; directories are not.
TEST(ReadWholeInput, ReadsFilesPipesAndDevicesToTheirEnd) {
  testsupport::TempDir dir;
  dir.Write("f", "file bytes");
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // 200000 bytes is more than a pipe buffer usually holds, so the writer blocks until
  // ReadWholeInput drains it, which shows the read loops to the end rather than taking a single
  // chunk.
  std::thread writer([&] { dir.Write("fifo", std::string(200000, 'p')); });
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeInput(dir.File("fifo"), bytes));
  writer.join();
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(200000, 'p'));
  // The same vector is reused; each call replaces its contents rather than appending to them.
  ASSERT_TRUE(ReadWholeInput(dir.File("f"), bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "file bytes");
  ASSERT_TRUE(ReadWholeInput("/dev/null", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadWholeInput(dir.path(), bytes));
  EXPECT_FALSE(ReadWholeInput(dir.File("missing"), bytes));
}

TEST(InputFile, OnlyRegularFilesOpen) {
  testsupport::TempDir dir;
  dir.Write("f", "abc");
  InputFile file;
  // Unlike ReadWholeInput, Open takes only regular files, so a directory is refused.
  EXPECT_FALSE(file.Open(dir.path()));
  EXPECT_FALSE(file.Open(dir.File("missing")));
  ASSERT_TRUE(file.Open(dir.File("f")));
  std::uint64_t length = 0;
  ASSERT_TRUE(file.Length(length));
  EXPECT_EQ(length, 3u);
  char buf[8];
  // Reading from offset 1 of a 3-byte file returns the 2 bytes left, fewer than the 8 asked for.
  EXPECT_EQ(file.ReadAt(1, buf, sizeof buf), 2u);
}

}  // namespace
}  // namespace platform
