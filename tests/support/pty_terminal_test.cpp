// The harness itself: what a program prints reaches the emulated screen with
// its colours, and the exit status comes back.
#include <gtest/gtest.h>

#include "tests/support/pty_terminal.h"

namespace testsupport {
namespace {

TEST(PtyTerminal, ShowsColouredTextAndReportsExitStatus) {
  PtyTerminal term;
  ASSERT_TRUE(term.Start({"/bin/sh", "-c", "printf '\\033[2;3H\\033[31;5mhi\\033[0m'; exit 3"}));
  int status = -1;
  ASSERT_TRUE(term.WaitForExit(status));
  EXPECT_EQ(status, 3);
  EXPECT_EQ(term.Cell(1, 2).ch, U'h');
  EXPECT_EQ(term.Cell(1, 2).fg, 1);
  EXPECT_TRUE(term.Cell(1, 3).blink);
  EXPECT_EQ(term.RowText(1).substr(0, 4), "  hi");
}

TEST(PtyTerminal, DeliversKeysToTheProgram) {
  PtyTerminal term;
  ASSERT_TRUE(term.Start({"/bin/sh", "-c", "read line; echo \"got:$line\""}));
  term.SendBytes("abc\r");
  EXPECT_TRUE(term.WaitForText("got:abc"));
}

}  // namespace
}  // namespace testsupport
