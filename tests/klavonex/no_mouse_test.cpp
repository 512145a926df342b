// The editor where the terminal gives it no mouse: the real program with the
// product's KLAVONEX.MNU in a pseudo-terminal. A terminal type whose
// terminfo entry has no mouse starts keyboard-only; no terminal at all, or a
// terminal type that cannot be used, is refused with a line saying why.
#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <utility>
#include <vector>

#include "tests/klavonex/shipped_menu.h"
#include "tests/support/pty_terminal.h"

namespace {

using testsupport::LaunchOptions;
using testsupport::PtyTerminal;
using testsupport::ShippedMenu;
using testsupport::TempDir;

constexpr char REFUSED[] = "I sad, I no find mouse driver, you install mouse driver then we play";
constexpr char NOTICE[] = "No mouse on this terminal: Tab and arrows move, Enter acts, Esc closes";
constexpr char START_BOX[] = "sound bank editor";

class NoMouseTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.Write("KLAVONEX.MNU", ShippedMenu()); }

  bool Start(const std::string& term, std::vector<std::string> argv = {KLAVONEX_BINARY}) {
    return StartIn(terminal, term, std::move(argv));
  }
  bool StartIn(PtyTerminal& in, const std::string& term, std::vector<std::string> argv) {
    LaunchOptions options;
    options.argv = std::move(argv);
    options.workingDirectory = dir.path();
    options.term = term;
    return in.Start(options);
  }
  ::testing::AssertionResult WaitFor(const std::string& text) {
    if (terminal.WaitForText(text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << text << "\" on:\n" << terminal.ScreenText();
  }
  // The text of every row that shows any, without the blanks around it.
  std::string VisibleText() {
    std::string lines;
    for (int row = 0; row < 25; ++row) {
      std::string text = terminal.RowText(row);
      std::size_t first = text.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      lines += text.substr(first, text.find_last_not_of(' ') + 1 - first) + "\n";
    }
    return lines;
  }

  TempDir dir;
  PtyTerminal terminal;
};

// vt100 describes no mouse (its terminfo entry has no kmous) but everything
// else a screen needs. Tab is sent the same by every terminal.
TEST_F(NoMouseTest, StartsKeyboardOnlyWithTheStartBoxAndANoticeUntilTheFirstKey) {
  ASSERT_TRUE(Start("vt100"));
  ASSERT_TRUE(WaitFor(NOTICE));
  terminal.Settle(100);
  EXPECT_TRUE(terminal.ScreenContains(START_BOX)) << "the start box at once, under the notice";
  EXPECT_TRUE(terminal.ScreenContains("Load bank"));

  // The first key takes the notice away and does nothing else: eight more
  // Tabs then step from 'Slots 00-17' over the other three column buttons,
  // 'Undo', 'Redo', 'Load bank' and 'Save bank' to 'Quit'.
  terminal.SendBytes("\t");
  ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.ScreenContains(NOTICE); }));
  EXPECT_TRUE(terminal.ScreenContains(START_BOX));
  for (int i = 0; i < 8; ++i) {
    terminal.SendBytes("\t");
    terminal.Settle(60);
  }
  terminal.SendBytes("\r");
  int status = -1;
  ASSERT_TRUE(terminal.WaitForExit(status)) << terminal.ScreenText();
  EXPECT_EQ(status, 0);
}

// The cells of row `row` that show the ASCII `text`, at its first place.
std::vector<testsupport::CellView> CellsOf(const PtyTerminal& terminal, int row,
                                           const std::string& text) {
  for (int column = 0; column + static_cast<int>(text.size()) <= 80; ++column) {
    std::vector<testsupport::CellView> cells;
    for (std::size_t i = 0; i < text.size(); ++i) {
      testsupport::CellView cell = terminal.Cell(row, column + static_cast<int>(i));
      if (cell.ch != static_cast<unsigned char>(text[i])) break;
      cells.push_back(cell);
    }
    if (cells.size() == text.size()) return cells;
  }
  return {};
}

// The focused entry must stand out from the entries around it on every
// terminal: on one without colours the other entries are shown reversed
// (and bold) too, so the focus is also underlined there; with colours it
// is black on grey and nothing else is underlined.
TEST_F(NoMouseTest, TheFocusStandsOutWithAndWithoutColours) {
  const struct {
    const char* term;
    bool underlined;
  } cases[] = {{"vt100", true}, {"tmux-256color", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    PtyTerminal run;
    ASSERT_TRUE(StartIn(run, c.term, {KLAVONEX_BINARY}));
    ASSERT_TRUE(run.WaitForText(START_BOX));
    run.Settle(100);
    if (std::string(c.term) == "vt100") {
      run.SendBytes("\t");  // takes the notice away
      run.Settle(60);
    }
    // Six Tabs to 'Load bank' (over the column buttons, 'Undo' and
    // 'Redo'), then compare it with 'Save bank'.
    for (int i = 0; i < 6; ++i) {
      run.SendBytes("\t");
      run.Settle(60);
    }
    const int row = 23;
    const std::vector<testsupport::CellView> focused = CellsOf(run, row, "Load bank");
    const std::vector<testsupport::CellView> other = CellsOf(run, row, "Save bank");
    ASSERT_FALSE(focused.empty()) << run.ScreenText();
    ASSERT_FALSE(other.empty());
    for (std::size_t i = 0; i < focused.size(); ++i) {
      EXPECT_EQ(focused[i].underline, c.underlined) << "cell " << i << "\n" << run.ScreenText();
    }
    for (const testsupport::CellView& cell : other) EXPECT_FALSE(cell.underline);
    if (c.underlined) {
      EXPECT_TRUE(focused[0].reverse);
    } else {
      EXPECT_EQ(focused[0].fg, 0);
      EXPECT_EQ(focused[0].bg, 7);
    }
    run.SendSignal(SIGTERM);
    int status = -1;
    EXPECT_TRUE(run.WaitForExit(status));
  }
}

// A mouse user's terminal shows no notice: the start box comes at once.
TEST_F(NoMouseTest, AMouseTerminalShowsNoNotice) {
  ASSERT_TRUE(Start("tmux-256color"));
  ASSERT_TRUE(WaitFor(START_BOX));
  terminal.Settle(100);
  EXPECT_FALSE(terminal.ScreenContains("No mouse"));
  EXPECT_NE(terminal.MouseMode(), 0);
}

TEST_F(NoMouseTest, RefusesWhatIsNoTerminalOrAnUnusableOneAndSaysWhy) {
  const struct {
    const char* name;
    std::string term;
    std::vector<std::string> argv;
    std::string why;
  } cases[] = {
      {"standard input not a terminal",
       "tmux-256color",
       {"/bin/sh", "-c", "exec \"$0\" </dev/null", KLAVONEX_BINARY},
       "standard input or output is not a terminal"},
      {"an unknown terminal type",
       "no-such-terminal",
       {KLAVONEX_BINARY},
       "the terminal type 'no-such-terminal' cannot be used"},
      {"a terminal type that cannot place the cursor",
       "dumb",
       {KLAVONEX_BINARY},
       "the terminal type 'dumb' cannot be used"},
      {"no terminal type", "", {KLAVONEX_BINARY}, "the terminal type is not set (TERM is empty)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal fresh;
    ASSERT_TRUE(StartIn(fresh, c.term, c.argv));
    int status = -1;
    ASSERT_TRUE(fresh.WaitForExit(status)) << fresh.ScreenText();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(fresh.RowText(2).substr(0, sizeof REFUSED - 1), REFUSED) << fresh.ScreenText();
    EXPECT_EQ(fresh.RowText(3).substr(0, c.why.size()), c.why) << fresh.ScreenText();
    EXPECT_EQ(fresh.RowText(4).find_first_not_of(' '), std::string::npos) << "nothing more";
  }
}

}  // namespace
