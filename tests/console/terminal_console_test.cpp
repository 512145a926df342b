// The terminal console end to end: the driver program (console_driver.cpp)
// runs on the real console in a pseudo-terminal, and libvterm shows what a
// user would see and sends what a terminal would send.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/terminal/code_page.h"
#include "tests/support/pty_terminal.h"

namespace klavonex {
namespace {

using testsupport::LaunchOptions;
using testsupport::PtyTerminal;

constexpr int STATUS_ROW = 17;  // the driver's layout, see console_driver.cpp
constexpr int GRID_ROW = 9;
constexpr int NOTICE_ROW = 12;

// Palette index a terminal shows for each text-mode colour: the PC numbers
// blue 1 and red 4, terminals red 1 and blue 4.
constexpr int TERMINAL_COLOUR[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

LaunchOptions DriverOptions(const std::string& term) {
  LaunchOptions options;
  options.argv = {CONSOLE_DRIVER};
  options.term = term;
  return options;
}

// Starts the driver and waits for its picture.
::testing::AssertionResult StartDriver(PtyTerminal& terminal, const LaunchOptions& options) {
  if (!terminal.Start(options)) return ::testing::AssertionFailure() << "cannot start";
  if (!terminal.WaitForText("ready pid")) {
    return ::testing::AssertionFailure() << "no picture:\n" << terminal.ScreenText();
  }
  return ::testing::AssertionSuccess();
}

std::string TermName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

// Names a parameterised case after its table row.
template <typename Row>
std::string RowName(const ::testing::TestParamInfo<Row>& row) {
  return row.param.name;
}

class EachTerminal : public ::testing::TestWithParam<std::string> {};
INSTANTIATE_TEST_SUITE_P(Console, EachTerminal,
                         ::testing::Values("tmux-256color", "xterm-256color"), TermName);

TEST_P(EachTerminal, ShowsEveryByteAsItsCodePageCharacter) {
  PtyTerminal terminal;
  ASSERT_TRUE(StartDriver(terminal, DriverOptions(GetParam())));
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    testsupport::CellView cell = terminal.Cell(byte / 32, byte % 32);
    char32_t expected =
        platform::CodePageGlyph(platform::CodePage::CP437, static_cast<std::uint8_t>(byte));
    if (expected == U' ') {
      EXPECT_TRUE(cell.ch == 0 || cell.ch == U' ') << cell.ch;  // erased or written blank
    } else {
      EXPECT_EQ(cell.ch, expected);
    }
    EXPECT_EQ(cell.fg, 7);
    EXPECT_EQ(cell.bg, 0);
  }
  // Nothing after the characters was pushed out of place.
  EXPECT_EQ(terminal.RowText(STATUS_ROW).substr(0, 9), "ready pid");
}

TEST_P(EachTerminal, ShowsSixteenForegroundsOnEightBackgroundsAndBlink) {
  PtyTerminal terminal;
  ASSERT_TRUE(StartDriver(terminal, DriverOptions(GetParam())));
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      SCOPED_TRACE("fg " + std::to_string(fg) + " bg " + std::to_string(bg));
      testsupport::CellView cell = terminal.Cell(GRID_ROW + bg, fg);
      EXPECT_EQ(cell.ch, static_cast<char32_t>('a' + fg));
      EXPECT_EQ(cell.fg, TERMINAL_COLOUR[fg]);
      EXPECT_EQ(cell.bg, TERMINAL_COLOUR[bg]);
      EXPECT_FALSE(cell.blink);
    }
  }
  testsupport::CellView blinking = terminal.Cell(8, 0);  // attribute 0x84
  EXPECT_TRUE(blinking.blink);
  EXPECT_EQ(blinking.fg, 1);
  EXPECT_FALSE(terminal.Cell(8, 2).blink);  // attribute 0x04
}

TEST(Console, ShowsBrightColoursAsBoldOnAnEightColourTerminal) {
  PtyTerminal terminal;
  ASSERT_TRUE(StartDriver(terminal, DriverOptions("screen")));
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      SCOPED_TRACE("fg " + std::to_string(fg) + " bg " + std::to_string(bg));
      testsupport::CellView cell = terminal.Cell(GRID_ROW + bg, fg);
      EXPECT_EQ(cell.fg, TERMINAL_COLOUR[fg & 7]);
      EXPECT_EQ(cell.bg, TERMINAL_COLOUR[bg]);
      EXPECT_EQ(cell.bold, fg >= 8);
    }
  }
}

// A terminal whose locale is not UTF-8: frames in the terminal's line
// drawing set (libvterm shows DEC graphics as the Unicode lines), the
// locale's own characters where it has them, ASCII stand-ins for the rest,
// and not one byte the locale cannot show.
struct LocaleCase {
  const char* name;
  std::vector<std::string> environment;
  bool latin1;  // the locale is ISO-8859-1, made at test time
};

void PrintTo(const LocaleCase& row, std::ostream* out) {
  *out << row.name;
}

class Locales : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(Locales, DrawOnlyWhatTheLocaleCanShowOneCellEach) {
  const LocaleCase& c = GetParam();
  testsupport::TempDir locales;
  LaunchOptions options = DriverOptions("xterm-256color");
  options.extraEnvironment = c.environment;
  if (c.latin1) {
    const std::string name = testsupport::MakeLatin1Locale(locales.path());
    if (name.empty()) GTEST_SKIP() << "localedef cannot make en_US.ISO-8859-1 here";
    options.extraEnvironment = {"LOCPATH=" + locales.path(), "LANG=" + name};
    options.utf8 = false;
  }
  PtyTerminal terminal;
  ASSERT_TRUE(StartDriver(terminal, options));
  struct Shown {
    std::uint8_t byte;
    char32_t ascii;   // under C and POSIX
    char32_t latin1;  // under ISO-8859-1
  };
  const Shown table[] = {
      {'A', U'A', U'A'},
      {0xC4, U'\u2500', U'\u2500'},  // ─ through the line-drawing set
      {0xB3, U'\u2502', U'\u2502'},  // │
      {0xDA, U'\u250C', U'\u250C'},  // ┌
      {0xD9, U'\u2518', U'\u2518'},  // ┘
      {0xC5, U'\u253C', U'\u253C'},  // ┼
      {0xB1, U'\u2592', U'\u2592'},  // ▒
      {0xCD, U'-', U'-'},            // ═: ncurses' stand-in, xterm has no double lines
      {0xBA, U'|', U'|'},            // ║
      {0xC9, U'+', U'+'},            // ╔
      {0xD5, U'+', U'+'},            // ╒: no line-drawing character at all
      {0x1F, U'v', U'v'},            // ▼ as ncurses' down arrow
      {0xF8, U'\u00B0', U'\u00B0'},  // ° in the line-drawing set or in Latin-1
      {0x82, U'?', U'\u00E9'},       // é
      {0x91, U'?', U'\u00E6'},       // æ
      {0xFF, U' ', U'\u00A0'},       // the no-break space
      {0x01, U'?', U'?'},            // ☺
      {0xE0, U'?', U'?'},            // α
  };
  for (const Shown& shown : table) {
    SCOPED_TRACE(static_cast<int>(shown.byte));
    const testsupport::CellView cell = terminal.Cell(shown.byte / 32, shown.byte % 32);
    const char32_t expected = c.latin1 ? shown.latin1 : shown.ascii;
    if (expected == U' ') {
      EXPECT_TRUE(cell.ch == 0 || cell.ch == U' ') << cell.ch;
    } else {
      EXPECT_EQ(cell.ch, expected);
    }
  }
  // One cell per character: the rows below are where they belong.
  EXPECT_EQ(terminal.RowText(STATUS_ROW).substr(0, 9), "ready pid");
  EXPECT_EQ(terminal.Cell(7, 31).ch, c.latin1 ? U'\u00A0' : U' ');
  for (unsigned char byte : terminal.RawOutput()) {
    // ISO-8859-1 has printable characters in A0-FF only.
    if (c.latin1 ? byte >= 0x80 && byte < 0xA0 : byte >= 0x80) {
      ADD_FAILURE() << "byte " << static_cast<int>(byte) << " written";
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Console, Locales,
                         ::testing::Values(LocaleCase{"NoLocaleSet", {"LANG=", "LC_CTYPE="}, false},
                                           LocaleCase{"LangC", {"LANG=C"}, false},
                                           LocaleCase{"LcAllPosix", {"LC_ALL=POSIX"}, false},
                                           LocaleCase{"Latin1", {}, true}),
                         RowName<LocaleCase>);

// A UTF-8 locale this machine does not have still means a UTF-8 terminal.
TEST(Console, TakesAMissingUtf8LocaleAsCUtf8) {
  LaunchOptions options = DriverOptions("xterm-256color");
  options.extraEnvironment = {"LANG=xx_XX.UTF-8"};
  PtyTerminal terminal;
  ASSERT_TRUE(StartDriver(terminal, options));
  EXPECT_EQ(terminal.Cell(0, 1).ch, U'\u263A');
  EXPECT_EQ(terminal.Cell(0xC9 / 32, 0xC9 % 32).ch, U'\u2554');
}

TEST_P(EachTerminal, ReportsPressAndReleaseOfBothButtonsSeparatelyAndInOrder) {
  PtyTerminal terminal;
  ASSERT_TRUE(StartDriver(terminal, DriverOptions(GetParam())));
  terminal.MouseMove(5, 10);
  terminal.MouseButton(1, true);
  ASSERT_TRUE(terminal.WaitForText("#1 mouse L1 R0 at 5,10")) << terminal.ScreenText();
  terminal.MouseButton(1, false);
  ASSERT_TRUE(terminal.WaitForText("#2 mouse L0 R0 at 5,10")) << terminal.ScreenText();

  terminal.MouseMove(24, 79);
  terminal.MouseButton(3, true);
  ASSERT_TRUE(terminal.WaitForText("#3 mouse L0 R1 at 24,79")) << terminal.ScreenText();
  // A held button stays down: polling goes on without new states.
  terminal.Pump(200);
  EXPECT_FALSE(terminal.ScreenContains("#4"));
  terminal.MouseButton(3, false);
  EXPECT_TRUE(terminal.WaitForText("#4 mouse L0 R0 at 24,79")) << terminal.ScreenText();
}

struct MergedClick {
  const char* name;
  const char* term;
  std::string bytes;    // press and release sent in one piece
  const char* pressed;  // the state the driver logs for the press
};

void PrintTo(const MergedClick& row, std::ostream* out) {
  *out << row.name;
}

class MergedClicks : public ::testing::TestWithParam<MergedClick> {};

// ncurses turns a press and release that it reads together into one click.
TEST_P(MergedClicks, StillArriveAsPressThenRelease) {
  const MergedClick& click = GetParam();
  PtyTerminal terminal;
  ASSERT_TRUE(StartDriver(terminal, DriverOptions(click.term)));
  terminal.SendBytes(click.bytes);
  ASSERT_TRUE(terminal.WaitForText(std::string("#1 mouse ") + click.pressed + " at 3,4"))
      << terminal.ScreenText();
  EXPECT_TRUE(terminal.WaitForText("#2 mouse L0 R0 at 3,4")) << terminal.ScreenText();
}

// X10 reports: ESC [ M, 32 + button (3 = release), 33 + column, 33 + row.
// SGR reports: ESC [ < button ; column + 1 ; row + 1, M for press, m for release.
INSTANTIATE_TEST_SUITE_P(
    Console, MergedClicks,
    ::testing::Values(MergedClick{"X10Left", "tmux-256color", "\033[M %$\033[M#%$", "L1 R0"},
                      MergedClick{"X10Right", "tmux-256color", "\033[M\"%$\033[M#%$", "L0 R1"},
                      MergedClick{"SgrLeft", "xterm-256color", "\033[<0;5;4M\033[<0;5;4m", "L1 R0"},
                      MergedClick{"SgrRight", "xterm-256color", "\033[<2;5;4M\033[<2;5;4m",
                                  "L0 R1"}),
    RowName<MergedClick>);

struct TypedKey {
  const char* name;
  std::string bytes;  // what the terminal sends (keypad in application mode)
  std::vector<int> codes;
};

TEST_P(EachTerminal, DeliversKeysAsPcKeyCodes) {
  const TypedKey keys[] = {
      {"letter", "a", {97}},
      {"Enter", "\r", {13}},
      {"Ctrl-J as Enter", "\n", {13}},
      {"Backspace DEL", "\x7f", {8}},
      {"Backspace BS", "\b", {8}},
      {"Tab", "\t", {9}},
      {"Escape", "\033", {27}},
      {"up", "\033OA", {0, 72}},
      {"down", "\033OB", {0, 80}},
      {"left", "\033OD", {0, 75}},
      {"right", "\033OC", {0, 77}},
      {"delete", "\033[3~", {0, 83}},
      {"F1", "\033OP", {0, 59}},
      {"e acute in UTF-8", "\xc3\xa9", {0x82}},
      {"block in UTF-8", "\xe2\x96\x88", {0xDB}},
      // Outside the code page: dropped, so only the 'z' after it arrives.
      {"euro sign", "\xe2\x82\xacz", {'z'}},
  };
  PtyTerminal terminal;
  ASSERT_TRUE(StartDriver(terminal, DriverOptions(GetParam())));
  int logged = 0;
  for (const TypedKey& key : keys) {
    SCOPED_TRACE(key.name);
    terminal.SendBytes(key.bytes);
    for (int code : key.codes) {
      std::string line = "#" + std::to_string(++logged) + " key " + std::to_string(code);
      ASSERT_TRUE(terminal.WaitForText(line + " ")) << "waiting for " << line << "\n"
                                                    << terminal.ScreenText();
    }
  }
  // Mouse reports in between are never keys.
  terminal.Click(2, 3);
  terminal.SendBytes("k");
  EXPECT_TRUE(terminal.WaitForText("#" + std::to_string(logged + 3) + " key 107"))
      << terminal.ScreenText();
}

TEST(Console, KeepsANoticeVisibleWhileWaitingForAKey) {
  PtyTerminal terminal;
  ASSERT_TRUE(StartDriver(terminal, DriverOptions("tmux-256color")));
  terminal.SendBytes("n");
  ASSERT_TRUE(terminal.WaitForText("Box too big for the screen"));
  EXPECT_NE(terminal.RowText(NOTICE_ROW).find("Box too big for the screen"), std::string::npos);
  terminal.SendBytes("x");
  ASSERT_TRUE(terminal.WaitForText("#1 key after notice 120")) << terminal.ScreenText();
  // The flush after the key covers the notice with the picture again.
  EXPECT_FALSE(terminal.ScreenContains("Box too big"));
  EXPECT_EQ(terminal.Cell(NOTICE_ROW, 0).ch, U'a');  // the colour grid's row
}

// In a larger window the picture stays at the top left, and a pointer
// beyond it is at column 80 or row 25, outside every box.
TEST(Console, KeepsThePictureTopLeftInALargerWindowAndPutsPressesBeyondItOutside) {
  LaunchOptions options = DriverOptions("tmux-256color");
  options.rows = 40;
  options.columns = 120;
  PtyTerminal terminal;
  ASSERT_TRUE(StartDriver(terminal, options));
  EXPECT_EQ(terminal.Cell(0, 1).ch, U'\u263A');
  EXPECT_EQ(terminal.RowText(STATUS_ROW).substr(0, 9), "ready pid");
  EXPECT_EQ(terminal.RowText(STATUS_ROW).find_first_not_of(' ', 80), std::string::npos);
  struct Press {
    int row, column;
    const char* logged;
  };
  const Press presses[] = {
      {24, 79, "at 24,79"},  // the picture's last cell
      {10, 100, "at 10,80"}, {30, 5, "at 25,5"}, {39, 119, "at 25,80"}, {24, 80, "at 24,80"},
  };
  int logged = 0;
  for (const Press& press : presses) {
    SCOPED_TRACE(press.logged);
    terminal.MouseMove(press.row, press.column);
    terminal.MouseButton(1, true);
    ASSERT_TRUE(
        terminal.WaitForText("#" + std::to_string(++logged) + " mouse L1 R0 " + press.logged))
        << terminal.ScreenText();
    terminal.MouseButton(1, false);
    ASSERT_TRUE(
        terminal.WaitForText("#" + std::to_string(++logged) + " mouse L0 R0 " + press.logged))
        << terminal.ScreenText();
  }
}

TEST(Console, AsksToEnlargeASmallTerminalAndShowsThePictureOnceItFits) {
  LaunchOptions options = DriverOptions("tmux-256color");
  options.rows = 20;
  options.columns = 60;
  PtyTerminal terminal;
  ASSERT_TRUE(terminal.Start(options));
  ASSERT_TRUE(terminal.WaitForText("Enlarge the terminal to 80x25")) << terminal.ScreenText();

  terminal.Resize(25, 80);
  ASSERT_TRUE(terminal.WaitForText("ready pid")) << terminal.ScreenText();
  EXPECT_FALSE(terminal.ScreenContains("Enlarge"));
  EXPECT_EQ(terminal.Cell(0, 1).ch, U'\u263A');

  terminal.Resize(25, 79);
  EXPECT_TRUE(terminal.WaitForText("Enlarge the terminal to 80x25")) << terminal.ScreenText();
}

// The modes of the driver's terminal, read through the pty's other side.
class TerminalModes {
 public:
  explicit TerminalModes(pid_t pid)
      : fd_(open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDWR | O_NOCTTY)) {}
  ~TerminalModes() {
    if (fd_ >= 0) close(fd_);
  }
  bool Read(termios& modes) const { return fd_ >= 0 && tcgetattr(fd_, &modes) == 0; }

 private:
  int fd_;
};

// The modes a new pseudo-terminal starts with, as the driver's did.
termios FreshModes() {
  termios modes{};
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(slave, &modes);
    close(slave);
    close(master);
  }
  return modes;
}

struct WayOut {
  const char* name;
  int signal;  // 0: send `keys` instead
  std::string keys;
  int status;  // exit status, or 128 + the signal that ended it
};

void PrintTo(const WayOut& row, std::ostream* out) {
  *out << row.name;
}

class WaysOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(WaysOut, GiveTheTerminalBackAsItWas) {
  const WayOut& way = GetParam();
  PtyTerminal terminal;
  ASSERT_TRUE(StartDriver(terminal, DriverOptions("tmux-256color")));
  TerminalModes modes(terminal.Pid());
  termios running{};
  ASSERT_TRUE(modes.Read(running));
  EXPECT_TRUE(terminal.AltScreen());
  EXPECT_FALSE(terminal.CursorVisible());
  EXPECT_NE(terminal.MouseMode(), 0);
  EXPECT_EQ(running.c_lflag & (ECHO | ICANON), 0u);

  if (way.signal != 0) {
    terminal.SendSignal(way.signal);
  } else {
    terminal.SendBytes(way.keys);
  }
  int status = -1;
  ASSERT_TRUE(terminal.WaitForExit(status));
  EXPECT_EQ(status, way.status);
  EXPECT_FALSE(terminal.AltScreen());
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(terminal.MouseMode(), 0);
  termios after{};
  ASSERT_TRUE(modes.Read(after));
  termios before = FreshModes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

INSTANTIATE_TEST_SUITE_P(Console, WaysOut,
                         ::testing::Values(WayOut{"QuitKey", 0, "q", 0},
                                           WayOut{"CtrlC", 0, "\x03", 128 + SIGINT},
                                           WayOut{"ExitWithoutRestore", 0, "e", 3},
                                           WayOut{"Sigint", SIGINT, "", 128 + SIGINT},
                                           WayOut{"Sigterm", SIGTERM, "", 128 + SIGTERM},
                                           WayOut{"Sighup", SIGHUP, "", 128 + SIGHUP},
                                           WayOut{"Sigsegv", SIGSEGV, "", 128 + SIGSEGV},
                                           WayOut{"Sigabrt", SIGABRT, "", 128 + SIGABRT},
                                           WayOut{"Sigbus", SIGBUS, "", 128 + SIGBUS},
                                           WayOut{"Sigfpe", SIGFPE, "", 128 + SIGFPE}),
                         RowName<WayOut>);

TEST(Console, QuitLeavesMessagesOnTheNormalScreen) {
  PtyTerminal terminal;
  ASSERT_TRUE(StartDriver(terminal, DriverOptions("tmux-256color")));
  terminal.SendBytes("q");
  int status = -1;
  ASSERT_TRUE(terminal.WaitForExit(status));
  EXPECT_TRUE(terminal.ScreenContains("driver done"));
  EXPECT_FALSE(terminal.ScreenContains("ready pid"));
}

struct NoMouse {
  const char* name;
  const char* term;
  const char* redirect;  // applied to the driver by the shell
};

void PrintTo(const NoMouse& row, std::ostream* out) {
  *out << row.name;
}

class NoMouseCases : public ::testing::TestWithParam<NoMouse> {};

// Without a mouse the driver stops before taking over the screen.
TEST_P(NoMouseCases, ReportNoMouseAndLeaveTheScreenAlone) {
  const NoMouse& c = GetParam();
  LaunchOptions options;
  options.argv = {"/bin/sh", "-c",
                  std::string("'") + CONSOLE_DRIVER + "' " + c.redirect + "; echo \"status $?\""};
  options.term = c.term;
  PtyTerminal terminal;
  ASSERT_TRUE(terminal.Start(options));
  ASSERT_TRUE(terminal.WaitForText("status 1")) << terminal.ScreenText();
  EXPECT_EQ(terminal.RawOutput().find("\033[?1049h"), std::string::npos);
  EXPECT_EQ(terminal.RawOutput().find("\033[?1000h"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Console, NoMouseCases,
    ::testing::Values(NoMouse{"DumbTerminal", "dumb", ""},
                      NoMouse{"OutputNotATerminal", "tmux-256color", ">/dev/null"},
                      NoMouse{"InputNotATerminal", "tmux-256color", "</dev/null"}),
    RowName<NoMouse>);

}  // namespace
}  // namespace klavonex
