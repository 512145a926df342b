// File services: names found whatever their letter case, atomic saves.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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
  EXPECT_EQ(st.st_mode & 0777, 0640u);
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
  EXPECT_FALSE(writer.Commit());
}

TEST(InputFile, OnlyRegularFilesOpen) {
  testsupport::TempDir dir;
  dir.Write("f", "abc");
  InputFile file;
  EXPECT_FALSE(file.Open(dir.path()));
  EXPECT_FALSE(file.Open(dir.File("missing")));
  ASSERT_TRUE(file.Open(dir.File("f")));
  std::uint64_t length = 0;
  ASSERT_TRUE(file.Length(length));
  EXPECT_EQ(length, 3u);
  char buf[8];
  EXPECT_EQ(file.ReadAt(1, buf, sizeof buf), 2u);
}

}  // namespace
}  // namespace platform
