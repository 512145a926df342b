// An install into a temporary prefix, as `make install PREFIX=DIR` does it:
// every file in its place, and the installed editor, started from a folder
// without a menu, showing the installed menu; also after the whole install
// was moved, and with the user's own menu taking its place.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/tintra/run_process.h"

namespace {

using testsupport::PtyTerminal;
using testsupport::TempDir;
using tintra::testing::RunProcess;

constexpr char PRODUCT_TITLE[] = "KLAVONEX  -  sound bank editor";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// One install for every test of the suite: installing copies some megabytes.
class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = new TempDir;
    prefix = root->File("prefix");
    auto result =
        RunProcess({CMAKE_COMMAND, "--install", BUILD_DIRECTORY, "--prefix", prefix}, ".");
    installStatus = result.status;
    installOutput = result.output;
  }
  static void TearDownTestSuite() {
    delete root;
    root = nullptr;
  }
  void SetUp() override { ASSERT_EQ(installStatus, 0) << installOutput; }

  // Starts the installed editor in an empty folder, with a data home of its
  // own so that no menu of the machine's user stands in, and waits for `text`.
  ::testing::AssertionResult StartEditor(PtyTerminal& terminal, const std::string& programPrefix,
                                         const std::string& text) {
    testsupport::LaunchOptions options;
    options.argv = {programPrefix + "/bin/klavonex"};
    options.workingDirectory = emptyFolder.path();
    options.extraEnvironment = {"XDG_DATA_HOME=" + dataHome.path()};
    if (!terminal.Start(options)) return ::testing::AssertionFailure() << "cannot start";
    if (!terminal.WaitForText(text)) {
      return ::testing::AssertionFailure() << "no \"" << text << "\" on:\n"
                                           << terminal.ScreenText();
    }
    terminal.Settle(60);  // the rest of the first picture may still be on its way
    return ::testing::AssertionSuccess();
  }

  // A left press and release on an entry, then the editor's exit status.
  int ClickAndWaitForExit(PtyTerminal& terminal, int row, int column) {
    terminal.MouseMove(row, column);
    terminal.MouseButton(1, true);
    terminal.Pump(150);
    terminal.MouseButton(1, false);
    int status = -1;
    EXPECT_TRUE(terminal.WaitForExit(status)) << terminal.ScreenText();
    return status;
  }

  static TempDir* root;
  static std::string prefix;
  static int installStatus;
  static std::string installOutput;
  TempDir emptyFolder;
  TempDir dataHome;
};

TempDir* InstallTest::root = nullptr;
std::string InstallTest::prefix;
int InstallTest::installStatus = -1;
std::string InstallTest::installOutput;

TEST_F(InstallTest, PutsEveryFileInItsPlace) {
  const char* programs[] = {"bin/klavonex", "bin/tintra", "bin/veldrin", "bin/klavonex-bank"};
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    struct stat st;
    ASSERT_EQ(stat((prefix + "/" + program).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode) && (st.st_mode & S_IXOTH) != 0);
  }
  const char* files[] = {
      "share/man/man1/klavonex.1", "share/man/man1/klavonex-bank.1", "share/man/man1/tintra.1",
      "share/man/man1/veldrin.1",  "share/man/man5/klavonex.mnu.5",  "share/klavonex/KLAVONEX.MNU",
      "share/klavonex/KICK.RAW",   "share/klavonex/SNARE.RAW",       "share/klavonex/BEEP.RAW",
      "share/klavonex/BEEP2.RAW",  "share/klavonex/LASER.RAW",       "share/klavonex/WIND.RAW",
      "share/klavonex/HUGE.RAW",   "share/klavonex/MORE/BELL.RAW",   "share/klavonex/DEMO.SFX",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    EXPECT_GT(std::filesystem::file_size(prefix + "/" + file), 0u);
  }
  EXPECT_EQ(ReadFile(prefix + "/share/klavonex/KLAVONEX.MNU"), ReadFile(PRODUCT_MENU));
}

TEST_F(InstallTest, TheInstalledProgramsRun) {
  for (const char* name : {"klavonex", "tintra", "veldrin", "klavonex-bank"}) {
    SCOPED_TRACE(name);
    auto result = RunProcess({prefix + "/bin/" + name, "--version"}, emptyFolder.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, std::string(name) + " " PROJECT_VERSION "\n");
  }
}

TEST_F(InstallTest, TheManualsAreFoundUnderThePrefix) {
  struct Page {
    const char* section;
    const char* name;
    const char* text;
  };
  const Page pages[] = {
      {"1", "klavonex", "RESCUE.SFX"},   {"1", "klavonex-bank", "MANIFEST"},
      {"1", "tintra", "SOURCE.PCX"},     {"1", "veldrin", "MODEMTX.BAT"},
      {"5", "klavonex.mnu", "IF SAVED"},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    auto result =
        RunProcess({"/usr/bin/man", "-M", prefix + "/share/man", page.section, page.name}, ".");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find(page.text), std::string::npos) << result.output;
  }
}

TEST_F(InstallTest, TheEditorStartedFromAnEmptyFolderShowsTheInstalledMenu) {
  PtyTerminal terminal;
  ASSERT_TRUE(StartEditor(terminal, prefix, PRODUCT_TITLE));
  EXPECT_TRUE(terminal.WaitForText("Bank: 0 Kb of 758 Kb")) << terminal.ScreenText();
  // The product menu's Quit; nothing was changed, so it quits at once.
  EXPECT_EQ(ClickAndWaitForExit(terminal, 23, 69), 0);
}

TEST_F(InstallTest, AMovedInstallStillFindsItsMenu) {
  const std::string moved = root->File("moved");
  std::filesystem::rename(prefix, moved);
  PtyTerminal terminal;
  ::testing::AssertionResult started = StartEditor(terminal, moved, PRODUCT_TITLE);
  int status = started ? ClickAndWaitForExit(terminal, 23, 69) : -1;
  std::filesystem::rename(moved, prefix);
  ASSERT_TRUE(started);
  EXPECT_EQ(status, 0);
}

TEST_F(InstallTest, TheUsersOwnMenuComesBeforeTheInstalledOne) {
  std::filesystem::create_directories(dataHome.File("klavonex"));
  dataHome.Write("klavonex/KLAVONEX.MNU",
                 "BOX start\nTITLE 'My own menu'\nENTRY 'Quit'\nACTION QUIT\n");
  PtyTerminal terminal;
  ASSERT_TRUE(StartEditor(terminal, prefix, "My own menu"));
  EXPECT_FALSE(terminal.ScreenContains(PRODUCT_TITLE));
  EXPECT_EQ(ClickAndWaitForExit(terminal, 2, 2), 0);
}

}  // namespace
