// The file browser against real temporary directories: what is listed, how
// it is named and sorted, wildcard patterns, and the directory field.
#include "klavonex/browser/file_browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace klavonex {
namespace {

struct PatternCase {
  const char* name;
  const char* pattern;
  bool matches;
};

TEST(MatchesDosPattern, MatchesBaseAndExtensionWithoutRegardToCase) {
  const PatternCase cases[] = {
      {"KICK.RAW", "*.RAW", true},
      {"KICK.RAW", "*.raw", true},
      {"KICK.SFX", "*.RAW", false},
      {"KICK", "*.*", true},
      {"KICK.RAW", "*.*", true},
      {"KICK", "*.RAW", false},
      {"KICK.RAW", "*", false},
      {"KICK", "*", true},
      {"KICK.RAW", "K?CK.RAW", true},
      {"KICK.RAW", "KI*.R*", true},
      {"KICK.RAW", "KICK?.RAW", true},  // trailing '?' may match nothing
      {"KICK.RAW", "?ICK", false},
      {"A.B.C", "*.C", true},
      // DOS ignores what follows a '*' in the name and in the extension.
      {"SNARE.RAW", "S*E.RAW", true},
      {"SNARX.RAW", "S*E.RAW", true},
      {"KICK.RAW", "*A.RAW", true},
      {"KICK.RAW", "*.R*X", true},
      {"KICK.SFX", "*A.RAW", false},
      {"KICK.RAW", "A*.RAW", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
  }
}

class FileBrowserTest : public ::testing::Test {
 protected:
  // The working directory is set to the temporary directory because ListDirectory takes only a
  // pattern and lists the current directory. getcwd with a null buffer allocates the path, so it
  // is copied into `previous` and then freed.
  FileBrowserTest() : browser(std::make_unique<FileBrowser>()) {
    char* cwd = getcwd(nullptr, 0);
    previous = cwd;
    std::free(cwd);
    EXPECT_EQ(chdir(dir.path().c_str()), 0);
  }
  // The destructor body runs before the members are destroyed, so the process has left the
  // temporary directory before `dir` is torn down.
  ~FileBrowserTest() override { EXPECT_EQ(chdir(previous.c_str()), 0); }

  void MakeDirectory(const std::string& name) {
    // ASSERT_EQ inside a void helper returns only from the helper, so the calling test carries on
    // after a failed mkdir.
    ASSERT_EQ(mkdir(dir.File(name).c_str(), 0755), 0) << name;
  }
  // The listing as "name|kind|size" rows, names without their padding.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    const FileList& list = browser->fileList;
    for (std::uint16_t i = 0; i < list.count; ++i) {
      const FileListEntry& e = list.entries[i];
      // Each name field holds NAME_FIELD_CHARS padded characters followed by a terminating NUL at
      // that index.
      EXPECT_EQ(e.name[NAME_FIELD_CHARS], '\0');
      std::string name(e.name.data(), NAME_FIELD_CHARS);
      // Trailing padding is cut off. An all-space name gives npos, and npos + 1 wraps to 0, so the
      // whole string is erased.
      name.erase(name.find_last_not_of(' ') + 1);
      // The kind indexes the string "DFV", so the expected rows rely on directories, files and
      // drive rows being kinds 0, 1 and 2.
      std::string row = name + "|" + "DFV"[e.kind];
      if (e.kind == KIND_FILE) row += "|" + std::to_string(e.size);
      rows.push_back(row);
    }
    return rows;
  }

  testsupport::TempDir dir;
  std::string previous;
  std::unique_ptr<FileBrowser> browser;
};

TEST_F(FileBrowserTest, ListsDirectoriesThenMatchingFilesSortedAsDosShowsThem) {
  MakeDirectory("zeta");
  MakeDirectory("1st");
  MakeDirectory("_under");
  dir.Write("snare.raw", std::string(1500, 's'));
  dir.Write("Kick.RAW", "kk");
  dir.Write("bank.sfx", "b");
  dir.Write("readme", "r");
  // Directories are listed whatever the pattern, while readme and bank.sfx are filtered out. Names
  // are shown in upper case. The directories sort by byte, with '1' (0x31) before 'Z' (0x5A)
  // before '_' (0x5F), and ".." stays first.
  ListDirectory(*browser, "*.RAW", false);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..|D", "1ST|D", "ZETA|D", "_UNDER|D", "KICK.RAW|F|2",
                                              "SNARE.RAW|F|1500"}));
  EXPECT_EQ(browser->fileList.top, 0);
}

// A file box lists what the browser's directory service gives, not the disk.
TEST_F(FileBrowserTest, ListsWhatItsDirectoryServiceGives) {
  dir.Write("ondisk.raw", "d");
  // The replacement scan stands in for the disk, so ondisk.raw is never seen. The expected rows
  // also have no "..", since this scan returns none.
  browser->scan = [] {
    return std::vector<DirectoryEntry>{{"ZETA.RAW", 7, KIND_FILE},
                                       {"SUB", 0, KIND_DIRECTORY},
                                       {"ALPHA.RAW", 3, KIND_FILE},
                                       {"NOTES.TXT", 1, KIND_FILE}};
  };
  ListDirectory(*browser, "*.RAW", false);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"SUB|D", "ALPHA.RAW|F|3", "ZETA.RAW|F|7"}));
}

TEST_F(FileBrowserTest, AppendsTheFilesOfFurtherPatternsInTheirOwnOrder) {
  dir.Write("b.raw", "");
  dir.Write("a.raw", "");
  dir.Write("c.sfx", "");
  dir.Write("a.sfx", "");
  ListDirectory(*browser, "*.SFX", false);
  // With the last argument true, matching files are added after the existing rows, sorted among
  // themselves. The ".." row is not repeated.
  ListDirectory(*browser, "*.RAW", true);
  ListDirectory(*browser, "A.*", true);  // a file matching twice is listed twice
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..|D", "A.SFX|F|0", "C.SFX|F|0", "A.RAW|F|0",
                                              "B.RAW|F|0", "A.RAW|F|0", "A.SFX|F|0"}));
}

TEST_F(FileBrowserTest, LeavesOutWhatTheFieldsCannotShowOrOpen) {
  MakeDirectory(".hidden");
  MakeDirectory("averylongdirectoryname");
  dir.Write(".secret.raw", "");
  dir.Write("thirteen1.raw", "");  // 13 characters
  dir.Write("two words.raw", "");
  dir.Write("tab\tname.raw", "");
  dir.Write("ok.raw", "");
  ASSERT_EQ(mkfifo(dir.File("pipe.raw").c_str(), 0600), 0);
  ASSERT_EQ(symlink("ok.raw", dir.File("link.raw").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", dir.File("dangling.raw").c_str()), 0);
  // Left out here: names starting with a dot, names longer than twelve characters, names with a
  // space or tab, a FIFO and a dangling symlink. A symlink to a regular file is kept.
  ListDirectory(*browser, "*.*", false);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..|D", "LINK.RAW|F|0", "OK.RAW|F|0"}));
}

TEST_F(FileBrowserTest, ListsANameOnceWhenSpellingsDifferOnlyInCase) {
  // The two spellings have different sizes (5 and 2), so the listed size shows which file the row
  // describes.
  dir.Write("kick.raw", "lower");
  dir.Write("KICK.RAW", "UP");
  dir.Write("Snare.raw", "s");
  ListDirectory(*browser, "*.RAW", false);
  // The exact upper-case spelling is what a look-up of the shown name finds.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..|D", "KICK.RAW|F|2", "SNARE.RAW|F|1"}));
}

TEST_F(FileBrowserTest, AFreshListingBlanksTheSelectedNameAndKeepsTheCapacity) {
  browser->fileNameField.fill('X');
  browser->fileList.top = 4;
  // 1005 files exceed LIST_CAPACITY. The first listing must stop at the capacity, and appending to
  // a full list must not grow it.
  for (int i = 0; i < 1005; ++i) dir.Write("f" + std::to_string(i) + ".raw", "");
  ListDirectory(*browser, "*.RAW", false);
  EXPECT_EQ(std::string(browser->fileNameField.data(), 12), std::string(12, ' '));
  EXPECT_EQ(browser->fileNameField[12], '\0');
  EXPECT_EQ(browser->fileList.count, LIST_CAPACITY);
  EXPECT_EQ(browser->fileList.top, 0);
  ListDirectory(*browser, "*.RAW", true);
  EXPECT_EQ(browser->fileList.count, LIST_CAPACITY);
}

TEST_F(FileBrowserTest, OffersNoDriveRowsButListsOtherDrivesWhenThereAreSome) {
  ListDirectory(*browser, "*.*", false);
  EXPECT_EQ(Rows(), std::vector<std::string>{"..|D"});
  // The drive rows remain for a system with drive letters.
  browser->driveCount = 3;
  // Three drives with the third current should give rows for drives A and B only. They sort among
  // the directories by byte: 'A' (0x41) < '[' (0x5B) < '~' (0x7E).
  browser->currentDrive = 3;
  MakeDirectory("abc");
  MakeDirectory("~x");
  ListDirectory(*browser, "*.*", false);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"..|D", "ABC|D", "[A]|V", "[B]|V", "~X|D"}));
  // A drive row's size holds its 1-based drive number: [A] is 1 and [B] is 2.
  EXPECT_EQ(browser->fileList.entries[2].size, 1u);
  EXPECT_EQ(browser->fileList.entries[3].size, 2u);
}

TEST_F(FileBrowserTest, ListsNoParentAtTheRoot) {
  ASSERT_EQ(chdir("/"), 0);
  // NOSUCH.* matches no file, so the non-zero count comes from the root's subdirectories.
  ListDirectory(*browser, "NOSUCH.*", false);
  for (const std::string& row : Rows()) EXPECT_NE(row, "..|D");
  EXPECT_GT(browser->fileList.count, 0);
}

TEST_F(FileBrowserTest, SortsByTheTwelveNameBytesKeepingEqualNamesInOrder) {
  FileList& list = browser->fileList;
  // Each entry's size records its insertion index, which makes stability visible. The two "A"
  // names (indices 1 and 3) must keep that order. "A" padded with spaces (0x20) sorts before "AB",
  // because a space is below 'B'.
  const char* names[] = {"B", "A", "AB", "A", "[C]", "_X", "9"};
  for (const char* name : names) {
    FileListEntry& e = list.entries[list.count];
    e.name.fill(' ');
    std::copy(name, name + std::strlen(name), e.name.begin());
    // The terminator lets the loop below read each name with data() as a C string.
    e.name[12] = '\0';
    e.size = list.count++;
  }
  SortFileList(list, 0, list.count);
  std::vector<std::string> sorted;
  for (std::uint16_t i = 0; i < list.count; ++i) {
    std::string name(list.entries[i].name.data());
    sorted.push_back(name.substr(0, name.find(' ')) + std::to_string(list.entries[i].size));
  }
  EXPECT_EQ(sorted, (std::vector<std::string>{"96", "A1", "A3", "AB2", "B0", "[C]4", "_X5"}));
}

TEST_F(FileBrowserTest, ShowsTheCurrentDirectoryInThirtyCharacters) {
  struct Case {
    std::string path;
    std::string shown;
  };
  // Paths of 30 and 31 characters below the temporary directory.
  std::string base = dir.path();
  // A base shorter than 24 characters keeps 29 - base.size() positive. The path then has base + 1
  // + (29 - base) = 30 characters, and the sibling with "e" appended has 31.
  ASSERT_LT(base.size(), 24u);
  std::string thirty = base + "/" + std::string(29 - base.size(), 'd');
  std::string thirtyOne = thirty + "e";
  ASSERT_EQ(mkdir(thirty.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(thirtyOne.c_str(), 0755), 0);
  // A path of 31 characters is shown as ".." plus its last 28 characters (substr(3)), which is
  // exactly 30.
  for (const Case& c : {Case{thirty, thirty}, Case{thirtyOne, ".." + thirtyOne.substr(3)}}) {
    ASSERT_EQ(chdir(c.path.c_str()), 0);
    FormatCurrentDirectory(*browser);
    EXPECT_EQ(std::string(browser->directoryField.data(), 30), c.shown);
  }
  ASSERT_EQ(chdir("/"), 0);
  FormatCurrentDirectory(*browser);
  // The root is shown as "/" padded with spaces to the full 30 characters.
  EXPECT_EQ(std::string(browser->directoryField.data(), 30), "/" + std::string(29, ' '));
}

TEST_F(FileBrowserTest, ChangesIntoAShownNameWhateverItsCaseOnDisk) {
  MakeDirectory("Samples");
  // The upper-case name as the list shows it must reach the mixed-case directory on disk. The
  // check below reads the real case back from getcwd.
  EXPECT_TRUE(ChangeDirectory("SAMPLES"));
  char* cwd = getcwd(nullptr, 0);
  EXPECT_EQ(std::string(cwd).substr(std::string(cwd).rfind('/')), "/Samples");
  std::free(cwd);
  EXPECT_TRUE(ChangeDirectory(".."));
  EXPECT_FALSE(ChangeDirectory("NOSUCH"));
  // An empty name fails like a missing one.
  EXPECT_FALSE(ChangeDirectory(""));
}

}  // namespace
}  // namespace klavonex
