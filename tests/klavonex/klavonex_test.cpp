// The editor end to end: the real program in a pseudo-terminal, worked with
// mouse presses and releases, read back as characters and colours on the
// emulated screen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/klavonex/editor_session.h"
#include "tests/support/pty_terminal.h"

namespace {

using testsupport::PtyTerminal;
using testsupport::TempDir;

// Palette indexes the terminal shows for text-mode colours.
constexpr int BLACK = 0;
// Red is the background behind the start box's entries and the letters of a directory row in a
// file listing.
constexpr int RED = 1;
constexpr int BLUE = 4;
constexpr int YELLOW = 11;
constexpr int WHITE = 15;

// Reads the whole menu file named by TEST_MENU into one string, which each test writes as
// KLAVONEX.MNU before starting the editor.
std::string TestMenu() {
  std::ifstream in(TEST_MENU);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Tests on the test menu: Start waits for its title by default, and the entry at row 6, column 1
// is the one these tests press to quit.
class KlavonexTest : public testsupport::EditorSession {
 protected:
  ::testing::AssertionResult Start(const std::string& text = "Test menu") {
    return EditorSession::Start(text);
  }
  void QuitAndExpectStatus(int expected) {
    // Quit is pressed like any entry, so the press is held until it shows dark grey before the
    // release ends the program.
    ASSERT_TRUE(ClickEntry(6, 1));
    int status = -1;
    ASSERT_TRUE(terminal.WaitForExit(status));
    EXPECT_EQ(status, expected);
  }
};

// Checks the frame's box-drawing corners and tee, white on blue, the title at column 35, the
// entries yellow on red, and that the editor has taken the alternate screen, hidden the cursor and
// asked for mouse reports.
TEST_F(KlavonexTest, DrawsTheStartBox) {
  dir.Write("KLAVONEX.MNU", TestMenu());
  ASSERT_TRUE(Start());
  EXPECT_EQ(terminal.Cell(0, 0).ch, U'┌');
  EXPECT_EQ(terminal.Cell(0, 79).ch, U'┐');
  EXPECT_EQ(terminal.Cell(24, 0).ch, U'└');
  EXPECT_EQ(terminal.Cell(2, 0).ch, U'├');
  EXPECT_EQ(terminal.Cell(2, 40).ch, U'─');
  EXPECT_EQ(terminal.Cell(0, 0).fg, WHITE);
  EXPECT_EQ(terminal.Cell(0, 0).bg, BLUE);
  EXPECT_EQ(Text(1, 35, 9), "Test menu");
  EXPECT_EQ(terminal.Cell(1, 35).fg, WHITE);
  EXPECT_EQ(terminal.Cell(1, 1).bg, BLACK);
  EXPECT_EQ(Text(3, 1, 11), "Open second");
  EXPECT_EQ(terminal.Cell(3, 1).fg, YELLOW);
  EXPECT_EQ(terminal.Cell(3, 1).bg, RED);
  EXPECT_EQ(Text(7, 1, 9), "Bank 0 Kb");
  EXPECT_TRUE(terminal.AltScreen());
  EXPECT_FALSE(terminal.CursorVisible());
  EXPECT_NE(terminal.MouseMode(), 0);
}

TEST_F(KlavonexTest, OpensAndClosesABox) {
  dir.Write("KLAVONEX.MNU", TestMenu());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ClickEntry(3, 1));
  ASSERT_TRUE(terminal.WaitForText("Second box"));
  // The box below is dimmed: its entries in dark grey on red.
  EXPECT_EQ(terminal.Cell(3, 1).fg, DARK_GREY);
  // A cell of the second box itself, drawn over the start box.
  EXPECT_EQ(terminal.Cell(5, 30).bg, BLUE);
  ASSERT_TRUE(ClickEntry(7, 33));
  EXPECT_TRUE(WaitWithout("Second box"));
  // Once the second box is gone, the start box's entries are back to yellow.
  EXPECT_EQ(terminal.Cell(3, 1).fg, YELLOW);
  QuitAndExpectStatus(0);
}

// Pump(200) while the button is held shows the help box stays, not just flashes; after the
// release, a second Pump(200) gives a late action time to show.
TEST_F(KlavonexTest, ShowsAHelpBoxOnlyWhileTheRightButtonIsHeld) {
  dir.Write("KLAVONEX.MNU", TestMenu());
  ASSERT_TRUE(Start());
  terminal.MouseMove(3, 2);
  terminal.MouseButton(RIGHT, true);
  ASSERT_TRUE(terminal.WaitForText("Opens the second box"));
  terminal.Pump(200);
  EXPECT_TRUE(terminal.ScreenContains("Opens the second box"));
  terminal.MouseButton(RIGHT, false);
  EXPECT_TRUE(WaitWithout("Opens the second box"));
  terminal.Pump(200);
  EXPECT_FALSE(terminal.ScreenContains("Second box"));  // the entry's action did not run
  QuitAndExpectStatus(0);
}

TEST_F(KlavonexTest, ClosesABoxOnAPressOutsideIt) {
  dir.Write("KLAVONEX.MNU", TestMenu());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ClickEntry(5, 1));
  ASSERT_TRUE(terminal.WaitForText("Click outside to close"));
  // ClickElsewhere, not ClickEntry, because a press that hits no entry never turns dark grey for
  // ClickEntry to wait on.
  ClickElsewhere(16, 50);  // inside: stays
  terminal.Pump(200);
  EXPECT_TRUE(terminal.ScreenContains("Click outside to close"));
  ClickElsewhere(22, 5);
  EXPECT_TRUE(WaitWithout("Click outside to close"));
  QuitAndExpectStatus(0);
}

TEST_F(KlavonexTest, BrowsesTheDirectoryItStartedIn) {
  dir.Write("KLAVONEX.MNU", TestMenu());
  for (int i = 0; i < 15; ++i) {
    // i below 10 gets a leading zero, so names run s00.raw to s14.raw, and file i holds i + 1 Kb.
    std::string name = "s" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".raw";
    dir.Write(name, std::string(1024 * (i + 1), 'x'));
  }
  dir.Write("notes.txt", "not listed");
  ASSERT_EQ(mkdir(dir.File("Drums").c_str(), 0755), 0);
  dir.Write("Drums/kick.raw", "k");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ClickEntry(4, 1));
  ASSERT_TRUE(terminal.WaitForText("Files in"));

  // Rows 5 to 14: "..", DRUMS, then the files with their sizes.
  EXPECT_EQ(Text(5, 11, 12), "..          ");
  EXPECT_EQ(terminal.Cell(5, 11).fg, RED);  // a directory row
  EXPECT_EQ(Text(6, 11, 12), "DRUMS       ");
  EXPECT_EQ(Text(7, 11, 23), "S00.RAW            1 Kb");
  EXPECT_EQ(Text(14, 11, 23), "S07.RAW            8 Kb");
  EXPECT_FALSE(terminal.ScreenContains("NOTES.TXT"));

  // Down 5 moves the listing from index 0 ('..') to 5: with DRUMS at 1 and S00 at 2, S03 heads row
  // 5 and row 14 shows index 14, S12.
  ASSERT_TRUE(ClickEntry(15, 13));  // Down 5
  ASSERT_TRUE(terminal.WaitUntil([&] { return Text(5, 11, 7) == "S03.RAW"; }));
  EXPECT_EQ(Text(14, 11, 7), "S12.RAW");

  // After the move, row 6 holds index 6, which is S04.
  ASSERT_TRUE(ClickEntry(6, 11));  // S04.RAW
  ASSERT_TRUE(terminal.WaitForText("Selected S04.RAW"));

  ASSERT_TRUE(ClickEntry(15, 11));  // Up 5
  ASSERT_TRUE(terminal.WaitUntil([&] { return Text(6, 11, 5) == "DRUMS"; }));
  // DRUMS is a red row, which shows no press, so ClickElsewhere enters it; the new listing holds
  // '..' and KICK.RAW, leaving row 7 empty.
  ClickElsewhere(6, 11);
  ASSERT_TRUE(terminal.WaitForText("KICK.RAW"));
  EXPECT_TRUE(terminal.WaitForText("/Drums"));
  EXPECT_TRUE(terminal.WaitForText("Selected             "));  // a fresh listing
  EXPECT_EQ(Text(7, 11, 5), "     ");

  ASSERT_TRUE(ClickEntry(15, 18));  // Back
  ASSERT_TRUE(terminal.WaitForText("S00.RAW"));
  ASSERT_TRUE(ClickEntry(15, 23));  // Close
  ASSERT_TRUE(WaitWithout("Files in"));
  QuitAndExpectStatus(0);
}

// Quitting must undo the setup checked in DrawsTheStartBox: normal screen, visible cursor, mouse
// reports off.
TEST_F(KlavonexTest, QuitGivesTheTerminalBack) {
  dir.Write("KLAVONEX.MNU", TestMenu());
  ASSERT_TRUE(Start());
  QuitAndExpectStatus(0);
  EXPECT_FALSE(terminal.AltScreen());
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(terminal.MouseMode(), 0);
}

struct FailureCase {
  const char* name;
  const char* menu;  // null: no menu file
  const char* message;
};

TEST_F(KlavonexTest, FailsWithAMessageOnTheNormalScreen) {
  const FailureCase cases[] = {
      {"no menu file", nullptr, "ERROR - Could not open menu file 'test.mnu'"},
      {"no start box", "BOX begin\nTITLE 'x'\n",
       "ERROR - Menu file 'KLAVONEX.MNU' has no box 'start' that can be opened"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory and terminal for each case, so one failed start cannot leave a menu or
    // screen for the next.
    TempDir here;
    if (c.menu != nullptr) here.Write("KLAVONEX.MNU", c.menu);
    PtyTerminal run;
    testsupport::LaunchOptions options;
    options.argv = {KLAVONEX_BINARY};
    options.workingDirectory = here.path();
    // No menu of the machine's user may stand in for the missing one.
    options.extraEnvironment = {"XDG_DATA_HOME=" + here.path()};
    ASSERT_TRUE(run.Start(options));
    int status = -1;
    ASSERT_TRUE(run.WaitForExit(status));
    EXPECT_EQ(status, 1);
    // Gives the terminal time to take in output still pending when the program ended, before the
    // screen is read.
    run.Pump(50);
    EXPECT_TRUE(run.ScreenContains(c.message)) << run.ScreenText();
    EXPECT_FALSE(run.AltScreen());
    EXPECT_TRUE(run.CursorVisible());
  }
}

}  // namespace
