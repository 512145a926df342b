// The editor ended by a signal from outside (kill, a closed terminal,
// Ctrl-C from another process, a crash or quit signal) while it is busy
// with a box: the real
// program in a pseudo-terminal must leave the terminal as it found it, with
// the normal screen back, the cursor shown, mouse reports off and the tty
// modes as they were before it started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/klavonex/editor_session.h"

namespace {

std::string TestMenu() {
  std::ifstream in(TEST_MENU);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ExpectSameModes(const termios& after, const termios& before) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "c_cc[" << i << "]";
}

enum class Busy { BOX_OPEN, HELP_HELD };

struct SignalCase {
  const char* name;
  int signal;
  Busy busy;
};

void PrintTo(const SignalCase& row, std::ostream* out) {
  *out << row.name;
}

class TerminalFaultTest : public testsupport::EditorSession,
                          public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminalFaultTest, ASignalLeavesTheTerminalAsItWas) {
  const SignalCase& c = GetParam();
  dir.Write("KLAVONEX.MNU", TestMenu());
  ASSERT_TRUE(Start("Test menu"));
  if (c.busy == Busy::BOX_OPEN) {
    ASSERT_TRUE(ClickEntry(3, 1));
    ASSERT_TRUE(terminal.WaitForText("Second box"));
  } else {
    // The editor waits for the right button to come up.
    terminal.MouseMove(3, 2);
    terminal.MouseButton(RIGHT, true);
    ASSERT_TRUE(terminal.WaitForText("Opens the second box"));
  }

  testsupport::TerminalModes modes(terminal.Pid());
  termios running{};
  ASSERT_TRUE(modes.Read(running));
  // What there is to undo.
  EXPECT_EQ(running.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_TRUE(terminal.AltScreen());
  EXPECT_FALSE(terminal.CursorVisible());
  EXPECT_NE(terminal.MouseMode(), 0);

  terminal.SendSignal(c.signal);
  int status = -1;
  ASSERT_TRUE(terminal.WaitForExit(status));
  EXPECT_EQ(status, 128 + c.signal);
  terminal.Pump(50);
  EXPECT_FALSE(terminal.AltScreen());
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(terminal.MouseMode(), 0);
  termios after{}, before{};
  ASSERT_TRUE(modes.Read(after));
  ASSERT_TRUE(testsupport::FreshTerminalModes(before));
  ExpectSameModes(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Klavonex, TerminalFaultTest,
    ::testing::Values(SignalCase{"SigtermWithABoxOpen", SIGTERM, Busy::BOX_OPEN},
                      SignalCase{"SighupWithABoxOpen", SIGHUP, Busy::BOX_OPEN},
                      SignalCase{"SigintWithABoxOpen", SIGINT, Busy::BOX_OPEN},
                      SignalCase{"SigtermWhileAHelpBoxIsHeld", SIGTERM, Busy::HELP_HELD},
                      SignalCase{"SighupWhileAHelpBoxIsHeld", SIGHUP, Busy::HELP_HELD},
                      SignalCase{"SigintWhileAHelpBoxIsHeld", SIGINT, Busy::HELP_HELD},
                      SignalCase{"SigsegvWithABoxOpen", SIGSEGV, Busy::BOX_OPEN},
                      SignalCase{"SigbusWithABoxOpen", SIGBUS, Busy::BOX_OPEN},
                      SignalCase{"SigfpeWithABoxOpen", SIGFPE, Busy::BOX_OPEN},
                      SignalCase{"SigillWithABoxOpen", SIGILL, Busy::BOX_OPEN},
                      SignalCase{"SigabrtWithABoxOpen", SIGABRT, Busy::BOX_OPEN},
                      SignalCase{"SigquitWithABoxOpen", SIGQUIT, Busy::BOX_OPEN}),
    [](const ::testing::TestParamInfo<SignalCase>& row) { return std::string(row.param.name); });

}  // namespace
