// The editor on terminals as users have them: a window closed under it, key
// sequences of tmux, screen and xterm, a terminal too small, stray output,
// and both buttons at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/terminfo_keys.h"
#include "tests/klavonex/editor_session.h"
#include "tests/klavonex/shipped_menu.h"

namespace {

using testsupport::EditorSession;
using testsupport::LaunchOptions;

class TerminalLayerTest : public EditorSession {
 protected:
  static constexpr int NAME_FIELD_ROW = 17, NAME_FIELD_COLUMN = 31;  // in the save box

  // Starts the editor with the product menu under `term` and opens the
  // save box with Tab and Enter, which every terminal sends alike, with or
  // without a mouse.
  ::testing::AssertionResult OpenSaveBoxByKeys(const std::string& term) {
    dir.Write("KLAVONEX.MNU", testsupport::FileText(PRODUCT_MENU));
    LaunchOptions options;
    options.argv = {KLAVONEX_BINARY};
    options.workingDirectory = dir.path();
    options.term = term;
    if (!terminal.Start(options)) return ::testing::AssertionFailure() << "cannot start";
    if (!terminal.WaitUntil([&] {
          return terminal.ScreenContains("sound bank editor") ||
                 terminal.ScreenContains("No mouse on this terminal");
        })) {
      return ::testing::AssertionFailure() << "no start:\n" << terminal.ScreenText();
    }
    terminal.Settle(100);
    if (terminal.ScreenContains("No mouse on this terminal")) {
      terminal.SendBytes("\t");  // only takes the notice away
      if (!terminal.WaitForText("sound bank editor")) {
        return ::testing::AssertionFailure() << "no start box:\n" << terminal.ScreenText();
      }
    }
    // From 'Slots 00-17' over the other column buttons, 'Undo', 'Redo' and
    // 'Load bank'.
    terminal.SendBytes("\t\t\t\t\t\t\t\r");
    if (!terminal.WaitForText("Save the bank")) {
      return ::testing::AssertionFailure() << "no save box:\n" << terminal.ScreenText();
    }
    terminal.Settle(60);
    return ::testing::AssertionSuccess();
  }

  // The same, then Tab to the name field and Enter to start the name input.
  ::testing::AssertionResult OpenNameInputByKeys(const std::string& term) {
    constexpr int LIGHT_GREY = 7;  // the background of the focused entry
    if (::testing::AssertionResult opened = OpenSaveBoxByKeys(term); !opened) return opened;
    for (int i = 0; i < 20 && terminal.Cell(NAME_FIELD_ROW, NAME_FIELD_COLUMN).bg != LIGHT_GREY;
         ++i) {
      terminal.SendBytes("\t");
      terminal.Settle(60);
    }
    terminal.SendBytes("\r");
    terminal.Settle(100);
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult StartOn(const char* menu, const std::string& text,
                                     const std::string& term = "tmux-256color", int rows = 25,
                                     const std::vector<std::string>& environment = {}) {
    dir.Write("KLAVONEX.MNU", testsupport::FileText(menu));
    LaunchOptions options;
    options.argv = {KLAVONEX_BINARY};
    options.workingDirectory = dir.path();
    options.term = term;
    options.rows = rows;
    options.extraEnvironment = environment;
    if (!terminal.Start(options)) return ::testing::AssertionFailure() << "cannot start";
    if (!terminal.WaitForText(text)) {
      return ::testing::AssertionFailure() << "no \"" << text << "\" on:\n"
                                           << terminal.ScreenText();
    }
    return ::testing::AssertionSuccess();
  }
};

// A script that ignores SIGHUP runs the editor; when the window closes, no
// signal reaches the editor, only end of input on its terminal.
TEST_F(TerminalLayerTest, AClosedTerminalEndsTheEditorAtOnceWithoutSpinning) {
  dir.Write("KLAVONEX.MNU", testsupport::FileText(TEST_MENU));
  LaunchOptions options;
  options.argv = testsupport::UnderShellIgnoringHangUp(KLAVONEX_BINARY);
  options.workingDirectory = dir.path();
  ASSERT_TRUE(terminal.Start(options));
  ASSERT_TRUE(terminal.WaitForText("Test menu")) << terminal.ScreenText();
  const pid_t editor = testsupport::FirstChildOf(terminal.Pid());
  ASSERT_GT(editor, 0);

  // Only the time after the hang-up counts: starting under the sanitizers
  // alone can take a tenth of a second on a slow machine.
  const double before = testsupport::SampleProcess(editor).cpuSeconds;
  terminal.HangUp();
  const testsupport::ProcessSample last = testsupport::WaitForProcessEnd(editor, 1000);
  ASSERT_FALSE(last.running) << "still running a second after the hang-up";
  EXPECT_LT(last.cpuSeconds - before, 0.1) << "CPU seconds after the hang-up";
  for (int i = 0; i < 100 && dir.Read("status").empty(); ++i) usleep(10000);
  EXPECT_EQ(dir.Read("status"), "129\n");  // as if SIGHUP had ended it
}

// The save box's name input under each terminal: sequences of keys that
// have no meaning there are read whole, the keypad types digits and its
// Enter ends the input.
class NameInputKeys : public TerminalLayerTest,
                      public ::testing::WithParamInterface<const char*> {};

TEST_P(NameInputKeys, OnlyCharactersReachTheName) {
  constexpr int SAVE_BANK_ROW = 23, SAVE_BANK_COLUMN = 51;
  constexpr int NAME_ROW = 17, NAME_COLUMN = 31;
  ASSERT_TRUE(StartOn(PRODUCT_MENU, "sound bank editor", GetParam()));
  // Under screen's 8 colours a pressed entry is not dark grey: plain presses.
  ClickElsewhere(SAVE_BANK_ROW, SAVE_BANK_COLUMN);
  ASSERT_TRUE(terminal.WaitForText("Save the bank"));
  ClickElsewhere(NAME_ROW, NAME_COLUMN);
  ASSERT_TRUE(terminal.WaitForText(".SFX        "));

  // Ctrl/Shift/Alt with arrows, Home, Page Up, Delete and F-keys (Shift-F3
  // and Ctrl-F3 too, which look like a cursor position report), a paste,
  // Alt with punctuation and with letters (Alt-U and Alt-E undo and redo
  // elsewhere) and the keypad's operators: all at once.
  terminal.SendBytes(
      "a\x1b[1;5A\x1b[1;2C\x1b[1;3D\x1b[1;5H\x1b[5;5~\x1b[3;2~\x1b[15;2~\x1b[32~\x1b[200~b"
      "\x1b[201~\x1b.\x1bu\x1b"
      "e\x1bOj\x1bOk\x1bOm\x1bOn\x1bOo\x1b[1;2R\x1b[1;5R");
  terminal.Settle(100);
  // The keypad's digits, byte by byte.
  for (char b : std::string("\x1bOq\x1bOr")) {
    terminal.SendBytes(std::string(1, b));
    terminal.Pump(2);
  }
  ASSERT_TRUE(terminal.WaitForText("AB12.SFX")) << terminal.ScreenText();
  terminal.SendBytes("\x1bOM");  // keypad Enter
  EXPECT_TRUE(terminal.WaitForText("Name:     AB12.SFX")) << terminal.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Terminals, NameInputKeys,
                         ::testing::Values("tmux-256color", "screen", "xterm-256color"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string name = p.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// Every key string of the terminal's terminfo entry, typed between two
// letters into the save box's name input, leaves just the letters: the
// Linux console (Shift-Tab is ESC Tab; its mouse is on), FreeBSD's console
// (no mouse, F1 is ESC [ M), iTerm2 (Alt-arrows start with ESC ESC) and
// rxvt. The field is reached with Tab and Enter, which every terminal sends
// alike. Left out: the keys that type (the keypad's, Enter, Backspace) and
// strings with a control byte the terminal's line settings act on.
class TerminalKeyStrings : public TerminalLayerTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(TerminalKeyStrings, LeaveOnlyTheLettersTypedAroundThem) {
  ASSERT_TRUE(OpenNameInputByKeys(GetParam()));
  std::string typed = "a";
  int strings = 0;
  for (const platform::KeyString& key : platform::TerminfoKeyStrings(GetParam())) {
    const std::string& bytes = key.bytes;
    const bool types =
        key.capability == "kent" || key.capability == "kbs" || key.capability == "kmous" ||
        key.capability.starts_with("kp") ||
        (key.capability.size() == 3 && key.capability[0] == 'k' && key.capability[1] >= 'a' &&
         key.capability[1] <= 'c' && key.capability[2] >= '1' && key.capability[2] <= '3') ||
        (bytes.size() == 3 && bytes.starts_with("\x1bO") && bytes[2] >= 'j' && bytes[2] <= 'y');
    const bool lineControl = bytes.find_first_of(std::string("\x03\x0f\x11\x13\x16\x19\x1a\x1c",
                                                             8)) != std::string::npos;
    if (bytes.size() < 2 || types || lineControl) continue;
    typed += bytes;
    ++strings;
  }
  ASSERT_GT(strings, 10);
  terminal.SendBytes(typed + "b");
  ASSERT_TRUE(terminal.WaitForText("AB.SFX")) << terminal.ScreenText();
  terminal.Settle(150);
  EXPECT_EQ(Text(NAME_FIELD_ROW, NAME_FIELD_COLUMN, 12), "AB.SFX      ") << terminal.ScreenText();
}

// The Linux console's Shift-Tab is ESC Tab: one key that steps back in the
// save box, not an Esc that closes it and a Tab.
TEST_F(TerminalLayerTest, ShiftTabOfTheLinuxConsoleStepsBackAndClosesNothing) {
  constexpr int LIGHT_GREY = 7;
  ASSERT_TRUE(OpenSaveBoxByKeys("linux"));
  for (int i = 0; i < 20 && terminal.Cell(NAME_FIELD_ROW, NAME_FIELD_COLUMN).bg != LIGHT_GREY;
       ++i) {
    terminal.SendBytes("\t");
    terminal.Settle(60);
  }
  ASSERT_EQ(terminal.Cell(NAME_FIELD_ROW, NAME_FIELD_COLUMN).bg, LIGHT_GREY);
  terminal.SendBytes("\t\x1b\t");  // to Save and back
  terminal.Settle(200);
  EXPECT_TRUE(terminal.ScreenContains("Save the bank")) << terminal.ScreenText();
  EXPECT_EQ(terminal.Cell(NAME_FIELD_ROW, NAME_FIELD_COLUMN).bg, LIGHT_GREY)
      << terminal.ScreenText();
}

// Without mouse reporting (ansi has no mouse and no key that sends it),
// ESC [ M is no mouse report, so the three characters after it are typed.
TEST_F(TerminalLayerTest, EscBracketMTakesNoCharactersWhileTheMouseIsOff) {
  ASSERT_TRUE(OpenNameInputByKeys("ansi"));
  terminal.SendBytes("a\x1b[Mbcd");
  ASSERT_TRUE(terminal.WaitForText("ABCD.SFX")) << terminal.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeyStrings,
                         ::testing::Values("linux", "cons25", "iTerm2.app", "rxvt-unicode"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string name = p.param;
                           for (char& c : name) {
                             if (c == '-' || c == '.') c = '_';
                           }
                           return name;
                         });

// The rest of an escape sequence may take as long as ESCDELAY says, 100 ms
// without it. In the save box's name input, a keypad 1 (ESC O q) whose "Oq"
// comes a third of a second after its Escape is one key under a longer
// ESCDELAY, and otherwise an Escape, which the input ignores, and two
// typed letters; when it comes a twentieth of a second after it, it is one
// key already.
struct EscapeDelayCase {
  const char* name;
  std::vector<std::string> environment;
  int gapMs;
  const char* shown;
};
void PrintTo(const EscapeDelayCase& c, std::ostream* out) {
  *out << c.name;
}

class EscapeDelay : public TerminalLayerTest,
                    public ::testing::WithParamInterface<EscapeDelayCase> {};

TEST_P(EscapeDelay, TheRestOfASequenceMayTakeAsLongAsEscdelaySays) {
  constexpr int SAVE_BANK_ROW = 23, SAVE_BANK_COLUMN = 51;
  constexpr int NAME_ROW = 17, NAME_COLUMN = 31;
  ASSERT_TRUE(
      StartOn(PRODUCT_MENU, "sound bank editor", "tmux-256color", 25, GetParam().environment));
  ClickElsewhere(SAVE_BANK_ROW, SAVE_BANK_COLUMN);
  ASSERT_TRUE(terminal.WaitForText("Save the bank"));
  ClickElsewhere(NAME_ROW, NAME_COLUMN);
  ASSERT_TRUE(terminal.WaitForText(".SFX        "));

  terminal.SendBytes("a\x1b");
  terminal.Pump(GetParam().gapMs);
  terminal.SendBytes("Oq");
  EXPECT_TRUE(terminal.WaitForText(GetParam().shown)) << terminal.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EscapeDelay,
    ::testing::Values(EscapeDelayCase{"unset", {}, 300, "AOQ.SFX"},
                      EscapeDelayCase{"invalid", {"ESCDELAY=2s"}, 300, "AOQ.SFX"},
                      EscapeDelayCase{"longer", {"ESCDELAY=2000"}, 300, "A1.SFX"},
                      EscapeDelayCase{"short_gap", {}, 50, "A1.SFX"}),
    [](const ::testing::TestParamInfo<EscapeDelayCase>& p) { return std::string(p.param.name); });

// 80x24: the notice hides the boxes, and the Quit entry under it stays out
// of reach until the terminal is large enough again.
TEST_F(TerminalLayerTest, APressUnderTheSmallTerminalNoticeDoesNothing) {
  ASSERT_TRUE(StartOn(PRODUCT_MENU, "Enlarge the terminal", "tmux-256color", 24));
  ClickElsewhere(23, 68);
  terminal.SendBytes("q\r");
  int status = -1;
  EXPECT_FALSE(terminal.WaitForExit(status, 300)) << "ended with " << status;
  terminal.Resize(25, 80);
  EXPECT_TRUE(terminal.WaitForText("sound bank editor")) << terminal.ScreenText();
}

// Text written to the terminal by another program is painted over by Ctrl-L
// and by a resize.
class Repaint : public TerminalLayerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Repaint, CoversStrayOutput) {
  const bool byResize = GetParam();
  ASSERT_TRUE(StartOn(TEST_MENU, "Test menu"));
  terminal.Settle(100);
  const int out = open(("/proc/" + std::to_string(terminal.Pid()) + "/fd/1").c_str(), O_WRONLY);
  ASSERT_GE(out, 0);
  const std::string stray = "\x1b[10;20HSTRAY MESSAGE\x1b[1;1HXXXX";
  ASSERT_EQ(write(out, stray.data(), stray.size()), static_cast<ssize_t>(stray.size()));
  close(out);
  ASSERT_TRUE(terminal.WaitForText("STRAY MESSAGE"));
  terminal.Settle(200);
  EXPECT_TRUE(terminal.ScreenContains("STRAY MESSAGE"));  // nothing paints over it by itself
  if (byResize) {
    terminal.Resize(26, 81);
  } else {
    terminal.SendBytes("\x0c");
  }
  EXPECT_TRUE(WaitWithout("STRAY MESSAGE")) << terminal.ScreenText();
  EXPECT_FALSE(terminal.ScreenContains("XXXX"));
  EXPECT_TRUE(terminal.ScreenContains("Test menu"));
}

INSTANTIATE_TEST_SUITE_P(Editor, Repaint, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "Resize" : "CtrlL");
                         });

// Right press on an entry shows its help; a left press while it is held,
// then the right release closes the help, and the left release performs
// the entry's action.
TEST_F(TerminalLayerTest, ARightReleaseWithTheLeftHeldClosesTheHelpAndTheLeftClickActs) {
  ASSERT_TRUE(StartOn(TEST_MENU, "Test menu", "xterm-256color"));
  terminal.MouseMove(3, 2);
  terminal.MouseButton(RIGHT, true);
  ASSERT_TRUE(terminal.WaitForText("Opens the second box"));
  terminal.MouseButton(LEFT, true);
  terminal.Pump(100);
  terminal.MouseButton(RIGHT, false);
  EXPECT_TRUE(WaitWithout("Opens the second box")) << terminal.ScreenText();
  EXPECT_FALSE(terminal.ScreenContains("Second box"));
  terminal.MouseButton(LEFT, false);
  EXPECT_TRUE(terminal.WaitForText("Second box")) << terminal.ScreenText();
}

}  // namespace
