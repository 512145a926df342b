// The editor in any locale and any window size: frames and texts in what
// the locale's character set can show, and the 80x25 picture in a larger
// window, where a press beyond it never reaches an entry.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/klavonex/editor_session.h"
#include "tests/klavonex/shipped_menu.h"

namespace {

using testsupport::EditorSession;
using testsupport::LaunchOptions;

struct LocaleCase {
  const char* name;
  std::vector<std::string> environment;
  bool latin1;  // the locale is ISO-8859-1, made at test time
};

void PrintTo(const LocaleCase& row, std::ostream* out) {
  *out << row.name;
}

class EditorInLocale : public EditorSession, public ::testing::WithParamInterface<LocaleCase> {};

// The product menu's start box: its frame through the terminal's line
// drawing set (libvterm shows DEC graphics as the Unicode lines), its ▼ as
// the set's down arrow (tmux draws its '.' as an arrow, libvterm, which
// knows only the DEC set, as '.'), and nothing written the locale cannot
// show.
TEST_P(EditorInLocale, DrawsTheStartBoxInTheLocalesCharacters) {
  const LocaleCase& c = GetParam();
  testsupport::TempDir locales;
  dir.Write("KLAVONEX.MNU", testsupport::FileText(PRODUCT_MENU));
  LaunchOptions options;
  options.argv = {KLAVONEX_BINARY};
  options.workingDirectory = dir.path();
  // Not xterm-256color: libvterm 0.1.4 ends ncurses' repeats of a
  // character (rep, CSI b) a cell too far right.
  options.term = "tmux-256color";
  options.extraEnvironment = c.environment;
  if (c.latin1) {
    const std::string name = testsupport::MakeLatin1Locale(locales.path());
    if (name.empty()) GTEST_SKIP() << "localedef cannot make en_US.ISO-8859-1 here";
    options.extraEnvironment = {"LOCPATH=" + locales.path(), "LANG=" + name};
    options.utf8 = false;
  }
  ASSERT_TRUE(terminal.Start(options));
  ASSERT_TRUE(terminal.WaitForText("sound bank editor")) << terminal.ScreenText();
  terminal.Settle(60);

  EXPECT_EQ(terminal.Cell(0, 0).ch, U'\u250C');
  EXPECT_EQ(terminal.Cell(0, 79).ch, U'\u2510');
  EXPECT_EQ(terminal.Cell(10, 0).ch, U'\u2502');
  EXPECT_EQ(terminal.Cell(24, 0).ch, U'\u2514');
  EXPECT_EQ(terminal.Cell(24, 40).ch, U'\u2500');
  EXPECT_EQ(terminal.Cell(3, 0).ch, U'\u251C');  // the LINE under the entries
  EXPECT_NE(terminal.RowText(1).find("KLAVONEX  -  sound bank editor"), std::string::npos);
  EXPECT_EQ(Text(2, 2, 15), " Slots 00-17 . ");
  for (unsigned char byte : terminal.RawOutput()) {
    if (c.latin1 ? byte >= 0x80 && byte < 0xA0 : byte >= 0x80) {
      ADD_FAILURE() << "byte " << static_cast<int>(byte) << " written";
      break;
    }
  }
  ASSERT_TRUE(ClickEntry(23, 68));
  int status = -1;
  EXPECT_TRUE(terminal.WaitForExit(status));
  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Editor, EditorInLocale,
                         ::testing::Values(LocaleCase{"LangC", {"LANG=C"}, false},
                                           LocaleCase{"LcAllPosix", {"LC_ALL=POSIX"}, false},
                                           LocaleCase{"Latin1", {}, true}),
                         [](const ::testing::TestParamInfo<LocaleCase>& p) {
                           return std::string(p.param.name);
                         });

// Entries on the picture's last column and last row (AT texts on the frame)
// and an OUTSIDE line on a box that fills the picture.
constexpr char EDGE_MENU[] =
    "BOX start\r\n"
    "SIZE 80 25\r\n"
    "TITLE 'Edge menu'\r\n"
    "ENTRY AT 78 10 'R'\r\n"
    "ACTION OPEN pressed\r\n"
    "ENTRY AT 10 23 'Bottom'\r\n"
    "ACTION OPEN pressed\r\n"
    "OUTSIDE OPEN outside\r\n"
    "BOX pressed\r\n"
    "POSITION 20 5\r\n"
    "TEXT 'Entry pressed'\r\n"
    "OUTSIDE CLOSE\r\n"
    "BOX outside\r\n"
    "POSITION 20 5\r\n"
    "TEXT 'Clicked outside'\r\n"
    "OUTSIDE CLOSE\r\n";

class EditorInLargeWindow : public EditorSession {
 protected:
  ::testing::AssertionResult StartLarge() {
    dir.Write("KLAVONEX.MNU", EDGE_MENU);
    LaunchOptions options;
    options.argv = {KLAVONEX_BINARY};
    options.workingDirectory = dir.path();
    options.rows = 40;
    options.columns = 120;
    if (!terminal.Start(options)) return ::testing::AssertionFailure() << "cannot start";
    if (!terminal.WaitForText("Edge menu")) {
      return ::testing::AssertionFailure() << "no menu on:\n" << terminal.ScreenText();
    }
    terminal.Settle(60);
    return ::testing::AssertionSuccess();
  }

  // A left click at a cell; true when `text` then shows. The box it opened
  // is closed again by a click outside it.
  ::testing::AssertionResult ClickShows(int row, int column, const std::string& text) {
    ClickElsewhere(row, column);
    if (!terminal.WaitForText(text)) {
      return ::testing::AssertionFailure()
             << "no \"" << text << "\" after a click at " << row << "," << column << ":\n"
             << terminal.ScreenText();
    }
    ClickElsewhere(20, 2);
    if (!WaitWithout(text)) return ::testing::AssertionFailure() << "\"" << text << "\" stays";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(EditorInLargeWindow, KeepsThePictureTopLeftAndTakesAFarClickAsOneOutsideTheBox) {
  ASSERT_TRUE(StartLarge());
  // The picture at the top left, the rest of the window empty.
  EXPECT_EQ(terminal.Cell(0, 0).ch, U'\u250C');
  EXPECT_EQ(Text(11, 79, 1), "R");
  EXPECT_EQ(Text(24, 11, 6), "Bottom");
  for (int column = 80; column < 120; ++column) EXPECT_EQ(Text(11, column, 1), " ");
  EXPECT_EQ(Text(25, 0, 120), std::string(120, ' '));

  struct Far {
    int row, column;
  };
  // Right of the R entry, below the Bottom entry, and far beyond both.
  for (const Far& far : {Far{11, 80}, Far{11, 119}, Far{25, 11}, Far{39, 14}, Far{39, 119}}) {
    EXPECT_TRUE(ClickShows(far.row, far.column, "Clicked outside"));
  }
  // On the entries themselves a click still presses them.
  EXPECT_TRUE(ClickShows(11, 79, "Entry pressed"));
  EXPECT_TRUE(ClickShows(24, 12, "Entry pressed"));
}

// Down below 80x25 and back up: the notice, then the picture, whose
// entries work as before.
TEST_F(EditorInLargeWindow, ShrinkingBelowThePictureAndGrowingAgainKeepsWorking) {
  ASSERT_TRUE(StartLarge());
  terminal.Resize(20, 60);
  ASSERT_TRUE(terminal.WaitForText("Enlarge the terminal to 80x25")) << terminal.ScreenText();
  terminal.Resize(40, 120);
  ASSERT_TRUE(terminal.WaitForText("Edge menu")) << terminal.ScreenText();
  terminal.Settle(60);
  EXPECT_FALSE(terminal.ScreenContains("Enlarge"));
  EXPECT_TRUE(ClickShows(11, 79, "Entry pressed"));
  EXPECT_TRUE(ClickShows(30, 100, "Clicked outside"));
}

}  // namespace
