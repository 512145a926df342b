// The real program in a pseudo-terminal read by libvterm: what the user
// sees, what the keys do, and what is left in the batch files and the
// terminal afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/terminal/terminfo_keys.h"
#include "tests/support/pty_terminal.h"
#include "tests/tintra/run_process.h"
#include "tests/veldrin/test_config.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

class VeldrinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir.File("BATCH"));
    dir.Write("BATCH/MODEMRX.BAT", oldAnswer);
    dir.Write("BATCH/MODEMTX.BAT", oldOriginate);
  }

  bool Start() { return term.Start({VELDRIN_BINARY}, dir.path()); }
  // Starts the program, answers Y and waits for the edit menu.
  ::testing::AssertionResult StartEditing() {
    if (!Start()) return ::testing::AssertionFailure() << "cannot start";
    if (!term.WaitForText("(y/N) ?")) return ::testing::AssertionFailure() << "no question";
    term.SendBytes("y");
    if (!term.WaitForText("press Q to end editing")) {
      return ::testing::AssertionFailure() << "no edit menu:\n" << term.ScreenText();
    }
    return ::testing::AssertionSuccess();
  }

  bool FilesUntouched() const {
    return dir.Read("BATCH/MODEMRX.BAT") == oldAnswer &&
           dir.Read("BATCH/MODEMTX.BAT") == oldOriginate;
  }

  int ExitStatus() {
    int status = -1;
    EXPECT_TRUE(term.WaitForExit(status));
    return status;
  }

  testsupport::TempDir dir;
  const std::string oldAnswer = BatchText(TypicalValues(), true);
  const std::string oldOriginate = BatchText(TypicalValues(), false);
  testsupport::PtyTerminal term;
};

TEST_F(VeldrinTest, FirstScreen) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(term.WaitForText("(y/N) ?"));
  const std::string rows[] = {
      "Tarvo Modem Setup Utility v.0.1α (Linux edition)",
      Repeat("─", 79),
      "Current configuration",
      Repeat("─", 25),
      "Modemname...............: STANDARD 14400 MODEM",
      "Init string.............: ATZ",
      "Answer command..........: ATA",
      "Originate command.......: ATDT",
      "Telephone number........: 555",
      "Machine to modem speed..: 9600 baud",
      "COM port I/O address....: 3F8",
      "COM port IRQ number.....: 4",
      Repeat("─", 25),
      "Do you wish to change these settings (y/N) ?",
  };
  for (int r = 0; r < 14; ++r) EXPECT_EQ(Trimmed(term.RowText(r)), rows[r]) << "row " << r;
  int row = 0;
  int column = 0;
  term.CursorPosition(row, column);
  EXPECT_EQ(row, 13);
  EXPECT_EQ(column, 45);

  term.SendBytes("n");
  EXPECT_EQ(ExitStatus(), 0);
  // The dialogue stays on the screen.
  EXPECT_EQ(Trimmed(term.RowText(13)), rows[13]);
  EXPECT_TRUE(FilesUntouched());
}

TEST_F(VeldrinTest, DecliningLeavesBothFilesUntouched) {
  // Arrow, F1, Esc and a letter first: they change nothing.
  for (const std::string answer : {"n", "N", "\r"}) {
    testsupport::PtyTerminal run;
    ASSERT_TRUE(run.Start({VELDRIN_BINARY}, dir.path()));
    ASSERT_TRUE(run.WaitForText("(y/N) ?"));
    run.SendBytes("\x1b[A\x1bOP\x1bx");
    run.Settle(100);
    EXPECT_EQ(Trimmed(run.RowText(13)), "Do you wish to change these settings (y/N) ?");
    run.SendBytes(answer);
    int status = -1;
    ASSERT_TRUE(run.WaitForExit(status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(FilesUntouched());
  }
}

TEST_F(VeldrinTest, EditingEveryKindOfSettingThenQRewritesBothFiles) {
  ASSERT_TRUE(StartEditing());
  term.SendBytes("\x1b[B8");  // ignored

  struct Edit {
    std::string key;
    std::string prompt;
    std::string keys;
    std::string menuLine;  // the item once the menu is drawn again
  };
  const Edit edits[] = {
      // A command string: one typed backslash is stored doubled, shown single.
      {"1", "Enter new Init string..: ", "at\\n\r", "1) Init string.............: AT\\N"},
      // Backspace while typing.
      {"3", "Enter new Originate command..: ", "atdp\x7ft\r", "3) Originate command.......: ATDT"},
      // Ctrl-D copies from the line typed before ("atdt").
      {"2", "Enter Answer command....: ",
       "\x04\x04"
       "a\r",
       "2) Answer command..........: ATA"},
      // Ctrl-A clears; a Nordic letter is kept, a character code page 865
      // lacks is dropped; the number keeps a single backslash.
      {"4", "Enter new Telephone number..: ",
       "999\x01"
       "0,555\\1234æ€\r",
       "4) Telephone number........: 0,555\\1234Æ"},
      // Cut at five characters.
      {"5", "Enter new Machine to modem speed..: ", "1920000\r",
       "5) Machine to modem speed..: 19200 baud"},
      // An empty line empties the setting.
      {"6", "Enter new COM port I/O address....: ", "\r", "6) COM port I/O address....:"},
      {"7", "Enter new COM port IRQ number..: ", "3\r", "7) COM port IRQ number.....: 3"},
  };
  for (const Edit& e : edits) {
    term.SendBytes(e.key);
    ASSERT_TRUE(term.WaitForText(e.prompt)) << e.key;
    term.SendBytes(e.keys);
    ASSERT_TRUE(term.WaitForText(e.menuLine)) << e.key;
  }
  EXPECT_TRUE(FilesUntouched());
  term.SendBytes("q");
  EXPECT_EQ(ExitStatus(), 0);

  const ConfigValues expected = {.modemName = "STANDARD 14400 MODEM",
                                 .speed = "19200",
                                 .portAddress = "",
                                 .portIrq = "3",
                                 .initString = "AT\\\\N",
                                 .answerCommand = "ATA",
                                 .originateCommand = "ATDT",
                                 .telephoneNumber = "0,555\\1234\x92"};
  EXPECT_EQ(dir.Read("BATCH/MODEMRX.BAT"), BatchText(expected, true));
  EXPECT_EQ(dir.Read("BATCH/MODEMTX.BAT"), BatchText(expected, false));
  EXPECT_NE(dir.Read("BATCH/MODEMTX.BAT")
                .find("\r\nSET NETINFO=-M_P -M_I3 -M_B19200 -M_DAT\\\\N\\R\\2ATDT0,555\\1234\x92"
                      "\\R\\0\\2\r\n"),
            std::string::npos);
}

TEST_F(VeldrinTest, TheTypedLineStartsUnderTheCurrentValue) {
  ASSERT_TRUE(StartEditing());
  term.SendBytes("5");
  ASSERT_TRUE(term.WaitForText("Enter new Machine to modem speed..: "));
  term.SendBytes("14400");
  ASSERT_TRUE(term.WaitForText("speed..: 14400"));
  EXPECT_EQ(Trimmed(term.RowText(12)),
            "Enter the speed at which your machine should communicate with your modem.");
  EXPECT_EQ(Trimmed(term.RowText(13)),
            "Even though your modem have greater speeds, the recommended speed is 9600");
  EXPECT_EQ(Trimmed(term.RowText(15)), "Current Machine to modem speed....: 9600");
  EXPECT_EQ(Trimmed(term.RowText(16)), "Enter new Machine to modem speed..: 14400");
  term.SendBytes("\x7f\x7f\x7f");
  ASSERT_TRUE(term.WaitUntil([&] { return Trimmed(term.RowText(16)).ends_with(": 14"); }));
  int row = 0;
  int column = 0;
  term.CursorPosition(row, column);
  EXPECT_EQ(row, 16);
  EXPECT_EQ(column, 38);
}

// Shift-F3 and Ctrl-F3 (ESC [ 1 ; 2 R, ESC [ 1 ; 5 R) have the shape of the
// terminal's answer to where the cursor is. Typed in the line they are keys
// without a meaning there: no characters, and the echo stays where it was.
TEST_F(VeldrinTest, ShiftF3AndCtrlF3InTheLineDoNothing) {
  ASSERT_TRUE(StartEditing());
  term.SendBytes("5");
  ASSERT_TRUE(term.WaitForText("Enter new Machine to modem speed..: "));
  term.SendBytes("14");
  ASSERT_TRUE(term.WaitForText("speed..: 14"));
  term.SendBytes("\x1b[1;2R\x1b[1;5R4");
  ASSERT_TRUE(term.WaitUntil([&] { return Trimmed(term.RowText(16)).ends_with(": 144"); }))
      << term.ScreenText();
  EXPECT_EQ(Trimmed(term.RowText(16)), "Enter new Machine to modem speed..: 144");
  int row = 0;
  int column = 0;
  term.CursorPosition(row, column);
  EXPECT_EQ(row, 16);
  EXPECT_EQ(column, 39);
  term.SendBytes("\r");
  EXPECT_TRUE(term.WaitForText("5) Machine to modem speed..: 144 baud")) << term.ScreenText();
}

// Every key string of the terminal's terminfo entry, typed between two
// letters into the line, leaves just the letters: the Linux console
// (Shift-Tab is ESC Tab), FreeBSD's (F1 is ESC [ M), vt52 (ESC A is Up),
// iTerm2 (Alt-arrows start with ESC ESC), an 8-bit xterm (CSI is one byte)
// and a Wyse 50, whose F-keys start with Ctrl-A, which clears the line, and
// end with Enter. Left out: the keys that type (the keypad's, Enter,
// Backspace) and those with Ctrl-C in them.
TEST_F(VeldrinTest, TheTerminalsKeyStringsLeaveOnlyTheLettersTypedAroundThem) {
  for (const char* type : {"linux", "cons25", "vt52", "iTerm2.app", "xterm-8bit", "wy50"}) {
    SCOPED_TRACE(type);
    std::string typed = "a";
    int strings = 0;
    for (const platform::KeyString& key : platform::TerminfoKeyStrings(type)) {
      const std::string& name = key.capability;
      const bool types = name == "kent" || name == "kbs" || name == "kmous" ||
                         name.starts_with("kp") ||
                         (name.size() == 3 && name[1] >= 'a' && name[1] <= 'c' && name[2] >= '1' &&
                          name[2] <= '3');
      const std::string& bytes = key.bytes;
      const std::size_t body = bytes.starts_with("\x1bO") ? 2 : bytes.starts_with("\x8f") ? 1 : 0;
      const bool keypadForm = body > 0 && bytes.size() == body + 1 &&
                              ((bytes[body] >= 'j' && bytes[body] <= 'y') || bytes[body] == 'X');
      if (bytes.size() < 2 || types || keypadForm || bytes.find('\x03') != std::string::npos) {
        continue;
      }
      typed += bytes;
      ++strings;
    }
    ASSERT_GT(strings, 8);
    testsupport::PtyTerminal run;
    testsupport::LaunchOptions options;
    options.argv = {VELDRIN_BINARY};
    options.workingDirectory = dir.path();
    options.term = type;
    ASSERT_TRUE(run.Start(options));
    ASSERT_TRUE(run.WaitForText("(y/N) ?"));
    run.SendBytes("y5");
    ASSERT_TRUE(run.WaitForText("Enter new Machine to modem speed..: "));
    run.SendBytes(typed + "b");
    const std::string line = "Enter new Machine to modem speed..: ab";
    EXPECT_TRUE(run.WaitUntil([&] { return Trimmed(run.RowText(16)).ends_with("b"); }))
        << run.ScreenText();
    EXPECT_EQ(Trimmed(run.RowText(16)), line) << run.ScreenText();
  }
}

// The rest of an escape sequence may take as long as ESCDELAY says, 100 ms
// without it. A Left arrow whose "[D" comes a third of a second after its
// Escape is one key (ignored in the line) under a longer ESCDELAY, and
// otherwise an Escape, which clears the line, and two typed characters;
// when it comes a twentieth of a second after it, it is one key already.
TEST_F(VeldrinTest, TheRestOfASequenceMayTakeAsLongAsEscdelaySays) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    int gapMs;
    std::string typed;
  };
  const Case cases[] = {
      {"unset", {}, 300, "[D3"},
      {"invalid", {"ESCDELAY=2s"}, 300, "[D3"},
      {"longer", {"ESCDELAY=2000"}, 300, "123"},
      {"unset, a short gap", {}, 50, "123"},
  };
  for (const Case& c : cases) {
    testsupport::PtyTerminal run;
    testsupport::LaunchOptions options;
    options.argv = {VELDRIN_BINARY};
    options.workingDirectory = dir.path();
    options.extraEnvironment = c.environment;
    ASSERT_TRUE(run.Start(options)) << c.name;
    ASSERT_TRUE(run.WaitForText("(y/N) ?")) << c.name;
    run.SendBytes("y5");
    ASSERT_TRUE(run.WaitForText("Enter new Machine to modem speed..: ")) << c.name;
    run.SendBytes("12\x1b");
    run.Pump(c.gapMs);
    run.SendBytes("[D3");
    const std::string line = "Enter new Machine to modem speed..: " + c.typed;
    EXPECT_TRUE(run.WaitUntil([&] { return Trimmed(run.RowText(16)) == line; }))
        << c.name << "\n"
        << run.ScreenText();
  }
}

TEST_F(VeldrinTest, CtrlCAtTheInputPromptKeepsTheOldFiles) {
  ASSERT_TRUE(StartEditing());
  term.SendBytes("7");
  ASSERT_TRUE(term.WaitForText("IRQ number..: "));
  term.SendBytes("5\r");
  ASSERT_TRUE(term.WaitForText("7) COM port IRQ number.....: 5"));
  term.SendBytes("5");
  ASSERT_TRUE(term.WaitForText("speed..: "));
  term.SendBytes("12");
  ASSERT_TRUE(term.WaitForText("speed..: 12"));
  term.SendBytes("\x03");
  EXPECT_EQ(ExitStatus(), 255);
  EXPECT_EQ(Trimmed(term.RowText(16)), "Enter new Machine to modem speed..: 12^C");
  EXPECT_TRUE(FilesUntouched());
}

// A break signal ends the program as Ctrl-C does, and the terminal gets its
// modes back.
TEST_F(VeldrinTest, BreakSignalsEndTheProgramLikeCtrlC) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (bool atInputPrompt : {false, true}) {
      testsupport::PtyTerminal run;
      ASSERT_TRUE(run.Start({VELDRIN_BINARY}, dir.path()));
      ASSERT_TRUE(run.WaitForText("(y/N) ?"));
      if (atInputPrompt) {
        run.SendBytes("y");
        ASSERT_TRUE(run.WaitForText("press Q"));
        run.SendBytes("1");
        ASSERT_TRUE(run.WaitForText("Init string..: "));
      }
      testsupport::TerminalModes modes(run.Pid());
      termios running{};
      ASSERT_TRUE(modes.Read(running));
      EXPECT_EQ(running.c_lflag & (ICANON | ECHO), 0u);  // raw: there is something to undo
      run.SendSignal(signal);
      int status = -1;
      ASSERT_TRUE(run.WaitForExit(status));
      EXPECT_EQ(status, 255) << signal;
      EXPECT_TRUE(run.ScreenContains(atInputPrompt ? "string..: ^C" : "(y/N) ? ^C")) << signal;
      EXPECT_TRUE(FilesUntouched()) << signal;
      termios after{};
      ASSERT_TRUE(modes.Read(after));
      termios before{};
      ASSERT_TRUE(testsupport::FreshTerminalModes(before));
      EXPECT_EQ(after.c_iflag, before.c_iflag) << signal;
      EXPECT_EQ(after.c_oflag, before.c_oflag) << signal;
      EXPECT_EQ(after.c_lflag, before.c_lflag) << signal;
    }
  }
}

// A crash or quit signal gives the terminal its modes back first and then
// ends the program as the signal does.
TEST_F(VeldrinTest, CrashAndQuitSignalsRestoreTheTerminalFirst) {
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    testsupport::PtyTerminal run;
    ASSERT_TRUE(run.Start({VELDRIN_BINARY}, dir.path()));
    ASSERT_TRUE(run.WaitForText("(y/N) ?"));
    testsupport::TerminalModes modes(run.Pid());
    termios running{};
    ASSERT_TRUE(modes.Read(running));
    EXPECT_EQ(running.c_lflag & (ICANON | ECHO | ISIG), 0u);
    run.SendSignal(signal);
    int status = -1;
    ASSERT_TRUE(run.WaitForExit(status));
    EXPECT_EQ(status, 128 + signal);
    termios after{};
    ASSERT_TRUE(modes.Read(after));
    termios before{};
    ASSERT_TRUE(testsupport::FreshTerminalModes(before));
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    for (int i = 0; i < NCCS; ++i) EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "c_cc[" << i << "]";
    EXPECT_TRUE(FilesUntouched());
  }
}

// Run from a script that ignores SIGHUP, the program learns of a closed
// window only from its input, and ends at once.
TEST_F(VeldrinTest, AClosedTerminalEndsTheProgramAtOnce) {
  testsupport::PtyTerminal run;
  ASSERT_TRUE(
      run.Start(testsupport::UnderShellIgnoringHangUp(VELDRIN_BINARY, "2>/dev/null"), dir.path()));
  ASSERT_TRUE(run.WaitForText("(y/N) ?"));
  const pid_t program = testsupport::FirstChildOf(run.Pid());
  ASSERT_GT(program, 0);
  // Only the time after the hang-up counts, as starting may be slow.
  const double before = testsupport::SampleProcess(program).cpuSeconds;
  run.HangUp();
  const testsupport::ProcessSample last = testsupport::WaitForProcessEnd(program, 1000);
  ASSERT_FALSE(last.running) << "still running a second after the hang-up";
  EXPECT_LT(last.cpuSeconds - before, 0.1) << "CPU seconds after the hang-up";
  for (int i = 0; i < 100 && dir.Read("status").empty(); ++i) usleep(10000);
  EXPECT_EQ(dir.Read("status"), std::to_string(EIO) + "\n");  // the console's error number
  EXPECT_TRUE(FilesUntouched());
}

TEST_F(VeldrinTest, TheTerminalIsRestoredOnEveryWayOut) {
  struct Case {
    const char* name;
    std::string keys;
    int status;
  };
  const Case cases[] = {
      {"declined", "n", 0},
      {"written", "yq", 0},
      {"Ctrl-C", "y1ab\x03", 255},
  };
  const std::string script = std::string("before=$(stty -g); '") + VELDRIN_BINARY +
                             "'; status=$?; if [ \"$(stty -g)\" = \"$before\" ]; then echo "
                             "\"RESTORED $status\"; else echo \"CHANGED $status\"; fi";
  for (const Case& c : cases) {
    testsupport::PtyTerminal run;
    ASSERT_TRUE(run.Start({"/bin/sh", "-c", script}, dir.path()));
    ASSERT_TRUE(run.WaitForText("(y/N) ?")) << c.name;
    for (char key : c.keys) {
      run.SendBytes(std::string(1, key));
      run.Pump(20);
    }
    EXPECT_TRUE(run.WaitForText("RESTORED " + std::to_string(c.status))) << c.name << "\n"
                                                                         << run.ScreenText();
  }
}

TEST_F(VeldrinTest, AMissingFileIsReportedOnRowFour) {
  fs::remove(dir.File("BATCH/MODEMRX.BAT"));
  ASSERT_TRUE(Start());
  EXPECT_EQ(ExitStatus(), 1);
  EXPECT_EQ(Trimmed(term.RowText(2)), "Reading current configuration...");
  EXPECT_EQ(Trimmed(term.RowText(3)), "VELDRIN - Error: Cannot open BATCH\\MODEMRX.BAT");
  EXPECT_EQ(dir.Read("BATCH/MODEMTX.BAT"), oldOriginate);
}

TEST_F(VeldrinTest, FileBytesAreShownAsCodePageCharactersNeverAsControls) {
  // A bell, an escape sequence that would clear the screen, and ø and Å.
  dir.Write("BATCH/MODEMRX.BAT", "REM MODEMNAME N\x9BRD\x07\x1b[2J\x8F\r\n");
  ASSERT_TRUE(Start());
  ASSERT_TRUE(term.WaitForText("(y/N) ?"));
  EXPECT_EQ(Trimmed(term.RowText(4)), "Modemname...............: NøRD•←[2JÅ");
  EXPECT_EQ(Trimmed(term.RowText(0)), "Tarvo Modem Setup Utility v.0.1α (Linux edition)");
  term.SendBytes("n");
  EXPECT_EQ(ExitStatus(), 0);
}

// What a script does with --set is what the dialogue does with the same
// values typed: the same bytes in both files. --show then prints the lines
// the dialogue's first screen shows.
TEST_F(VeldrinTest, SetWritesWhatTypingTheSameValuesWrites) {
  const std::vector<std::pair<std::string, std::string>> valueSets[] = {
      {{"init", "at\\n"},
       {"answer", "ata"},
       {"originate", "atdt"},
       {"phone", "0,555\\1234æ"},
       {"speed", "1920000"},
       {"port", ""},
       {"irq", "3"}},
      {{"init", std::string(16, '\\')},
       {"answer", std::string(126, 'x')},
       {"phone", "ø,å"},
       {"speed", "12345"},
       {"port", "3g8"},
       {"irq", "16"},
       {"speed", "2400"}},
  };
  const std::string keys[] = {"init", "answer", "originate", "phone", "speed", "port", "irq"};
  const std::string prompts[] = {"Enter new Init string..: ",
                                 "Enter Answer command....: ",
                                 "Enter new Originate command..: ",
                                 "Enter new Telephone number..: ",
                                 "Enter new Machine to modem speed..: ",
                                 "Enter new COM port I/O address....: ",
                                 "Enter new COM port IRQ number..: "};
  for (const auto& values : valueSets) {
    testsupport::TempDir typed;
    testsupport::TempDir scripted;
    for (const testsupport::TempDir* d : {&typed, &scripted}) {
      fs::create_directory(d->File("BATCH"));
      d->Write("BATCH/MODEMRX.BAT", oldAnswer);
      d->Write("BATCH/MODEMTX.BAT", oldOriginate);
    }
    testsupport::PtyTerminal dialogue;
    ASSERT_TRUE(dialogue.Start({VELDRIN_BINARY}, typed.path()));
    ASSERT_TRUE(dialogue.WaitForText("(y/N) ?"));
    dialogue.SendBytes("y");
    std::vector<std::string> args = {VELDRIN_BINARY, "--set"};
    for (const auto& [name, value] : values) {
      const auto key = std::find(std::begin(keys), std::end(keys), name) - std::begin(keys);
      ASSERT_TRUE(dialogue.WaitForText("press Q to end editing")) << name;
      dialogue.SendBytes(std::to_string(key + 1));
      ASSERT_TRUE(dialogue.WaitForText(prompts[key])) << name;
      dialogue.SendBytes(value + "\r");
      args.push_back(name + "=" + value);
    }
    ASSERT_TRUE(dialogue.WaitForText("press Q to end editing"));
    dialogue.SendBytes("q");
    int status = -1;
    ASSERT_TRUE(dialogue.WaitForExit(status));
    ASSERT_EQ(status, 0);

    EXPECT_EQ(tintra::testing::RunProcess(args, scripted.path()).status, 0);

    EXPECT_EQ(scripted.Read("BATCH/MODEMRX.BAT"), typed.Read("BATCH/MODEMRX.BAT"));
    EXPECT_EQ(scripted.Read("BATCH/MODEMTX.BAT"), typed.Read("BATCH/MODEMTX.BAT"));
    EXPECT_NE(typed.Read("BATCH/MODEMRX.BAT"), oldAnswer);

    testsupport::PtyTerminal again;
    ASSERT_TRUE(again.Start({VELDRIN_BINARY}, typed.path()));
    ASSERT_TRUE(again.WaitForText("(y/N) ?"));
    std::string firstScreen;
    for (int row = 4; row < 12; ++row) firstScreen += Trimmed(again.RowText(row)) + "\n";
    again.SendBytes("n");
    ASSERT_TRUE(again.WaitForExit(status));
    std::string shown =
        tintra::testing::RunProcess({VELDRIN_BINARY, "--show"}, scripted.path()).output;
    // The screen keeps no spaces at the ends of rows.
    std::string trimmed;
    std::size_t start = 0;
    for (std::size_t end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1) {
      trimmed += Trimmed(shown.substr(start, end - start)) + "\n";
    }
    EXPECT_EQ(trimmed, firstScreen);
  }
}

}  // namespace
}  // namespace veldrin
