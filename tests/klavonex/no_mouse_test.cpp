// The editor where the terminal gives it no mouse: the real program with the
// product's KLAVONEX.MNU in a pseudo-terminal. A terminal type whose
// terminfo entry has no mouse starts keyboard-only; no terminal at all, or a
// terminal type that cannot be used, is refused with a line saying why.
#include <gtest/gtest.h>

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
TEST_F(NoMouseTest, StartsKeyboardOnlyAndSaysSoUntilTheFirstKey) {
  ASSERT_TRUE(Start("vt100"));
  ASSERT_TRUE(WaitFor(NOTICE));
  terminal.Settle(100);
  EXPECT_EQ(VisibleText(), NOTICE + std::string("\n")) << "the notice alone, before the start box";

  // The first key takes the notice away and does nothing else: eight more
  // Tabs then step from 'Slots 00-17' over the other three column buttons,
  // 'Undo', 'Redo', 'Load bank' and 'Save bank' to 'Quit'.
  terminal.SendBytes("\t");
  ASSERT_TRUE(WaitFor(START_BOX));
  EXPECT_FALSE(terminal.ScreenContains(NOTICE));
  for (int i = 0; i < 8; ++i) {
    terminal.SendBytes("\t");
    terminal.Settle(60);
  }
  terminal.SendBytes("\r");
  int status = -1;
  ASSERT_TRUE(terminal.WaitForExit(status)) << terminal.ScreenText();
  EXPECT_EQ(status, 0);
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
