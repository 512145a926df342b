#include "klavonex/console/terminal_console.h"

#include <langinfo.h>
#include <ncurses.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

// term.h defines a macro for every terminfo capability name; it comes last
// so those names cannot reach the headers above.
#include <term.h>

#include "klavonex/console/cp437.h"

namespace klavonex {
namespace {

// How long PollMouse waits for input before reporting the unchanged state:
// short enough to feel instant, long enough that polling loops sleep.
constexpr int POLL_WAIT_MS = 50;
constexpr int KEY_WAIT_MS = 100;
constexpr int ESCAPE_DELAY_MS = 25;

constexpr const char* TOO_SMALL_TEXT = "Enlarge the terminal to 80x25";
constexpr int NOTICE_ROW = SCREEN_ROWS / 2;
constexpr std::uint8_t NOTICE_ATTRIBUTE = 0x4F;  // white on red

// Text-mode colour numbers (1 blue, 4 red) in the terminal's order (1 red, 4 blue).
constexpr std::array<short, 8> TERMINAL_COLOUR = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                  COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                  COLOR_YELLOW, COLOR_WHITE};

enum class Palette {
  NONE,     // monochrome: bold for bright, reverse for a coloured background
  EIGHT,    // 8 colours: bright foregrounds through bold
  SIXTEEN,  // 16 foreground colours directly
};

struct KeyCode {
  int curses;
  std::uint8_t scan;  // PC scan code, delivered after a 0
};

constexpr KeyCode SCAN_CODES[] = {
    {KEY_UP, 72},    {KEY_DOWN, 80},   {KEY_LEFT, 75},   {KEY_RIGHT, 77}, {KEY_HOME, 71},
    {KEY_END, 79},   {KEY_PPAGE, 73},  {KEY_NPAGE, 81},  {KEY_IC, 82},    {KEY_DC, 83},
    {KEY_A1, 71},    {KEY_A3, 73},     {KEY_B2, 76},     {KEY_C1, 79},    {KEY_C3, 81},
    {KEY_BTAB, 15},  {KEY_F(1), 59},   {KEY_F(2), 60},   {KEY_F(3), 61},  {KEY_F(4), 62},
    {KEY_F(5), 63},  {KEY_F(6), 64},   {KEY_F(7), 65},   {KEY_F(8), 66},  {KEY_F(9), 67},
    {KEY_F(10), 68}, {KEY_F(11), 133}, {KEY_F(12), 134},
};

struct ButtonEvents {
  mmask_t pressed;
  mmask_t released;
  mmask_t clicked;
  mmask_t doubleClicked;
  mmask_t tripleClicked;
  std::uint16_t MouseState::*flag;
};

constexpr ButtonEvents BUTTONS[] = {
    {BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED, BUTTON1_DOUBLE_CLICKED,
     BUTTON1_TRIPLE_CLICKED, &MouseState::left},
    {BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED, BUTTON3_DOUBLE_CLICKED,
     BUTTON3_TRIPLE_CLICKED, &MouseState::right},
};

struct SignalRule {
  int number;
  bool crash;  // re-raised with the default action after restoring
};

constexpr SignalRule RESTORING_SIGNALS[] = {
    {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGQUIT, true}, {SIGSEGV, true},
    {SIGABRT, true}, {SIGBUS, true},   {SIGFPE, true},  {SIGILL, true},
};
// ncurses installs its own handlers for these two; they are put back too.
constexpr int NCURSES_SIGNALS[] = {SIGTSTP, SIGWINCH};
constexpr std::size_t SAVED_SIGNAL_COUNT =
    std::size(RESTORING_SIGNALS) + std::size(NCURSES_SIGNALS);

}  // namespace

struct TerminalConsole::State {
  // Between EnterTextMode and RestoreVideo ncurses owns the terminal.
  SCREEN* screen = nullptr;
  Palette palette = Palette::NONE;

  // The last flushed buffer: shown again after a resize.
  ScreenBuffer shown;
  // Shown over `shown` until the next flush; empty when none.
  std::string notice;

  // What PollMouse last reported, and changes read but not yet reported
  // (one per poll, so a press merged with its release still shows as both).
  MouseState mouse;
  std::deque<MouseState> mouseQueue;
  std::deque<std::uint8_t> keyQueue;

  // For the signal handlers, which may use only these: the terminal modes
  // from before EnterTextMode and the bytes that undo what ncurses set up.
  termios shellModes{};
  bool haveShellModes = false;
  std::array<char, 256> restoreBytes{};
  volatile sig_atomic_t restoreLength = 0;

  std::array<struct sigaction, SAVED_SIGNAL_COUNT> savedActions{};
};

namespace {

// The console in text mode, for the signal handlers and the exit hook. Set
// only between EnterTextMode and RestoreVideo.
TerminalConsole::State* volatile liveState = nullptr;

void WriteAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t put = write(STDOUT_FILENO, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes += put;
    length -= static_cast<std::size_t>(put);
  }
}

// Async-signal-safe: write() and tcsetattr() only.
void RestoreTerminalFromSignal() {
  TerminalConsole::State* s = liveState;
  if (s == nullptr) return;
  WriteAll(s->restoreBytes.data(), static_cast<std::size_t>(s->restoreLength));
  if (s->haveShellModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &s->shellModes);
}

bool IsCrashSignal(int number) {
  for (const SignalRule& rule : RESTORING_SIGNALS) {
    if (rule.number == number) return rule.crash;
  }
  return false;
}

extern "C" void HandleRestoringSignal(int number) {
  RestoreTerminalFromSignal();
  if (IsCrashSignal(number)) {
    // The disposition is already the default (SA_RESETHAND): the re-raised
    // signal ends the process as soon as this handler returns.
    raise(number);
    return;
  }
  _exit(128 + number);
}

bool UsableString(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1) &&
         capability[0] != '\0';
}

void AppendCapability(std::string& out, const char* name) {
  const char* value = tigetstr(name);
  if (UsableString(value)) out += value;
}

// What endwin() would send, prepared while it is safe to call terminfo.
void PrepareRestoreBytes(TerminalConsole::State& s) {
  // CAN first: it ends any escape sequence the signal cut in half.
  std::string bytes = "\x18";
  AppendCapability(bytes, "sgr0");
  const char* mouseModes = tigetstr("XM");
  if (UsableString(mouseModes)) {
    const char* off = tiparm(mouseModes, 0);
    if (off != nullptr) bytes += off;
  } else {
    bytes += "\033[?1000l";  // ncurses' own default when XM is absent
  }
  AppendCapability(bytes, "rmkx");
  AppendCapability(bytes, "cnorm");
  AppendCapability(bytes, "rmcup");
  std::size_t length = std::min(bytes.size(), s.restoreBytes.size());
  std::memcpy(s.restoreBytes.data(), bytes.data(), length);
  s.restoreLength = static_cast<sig_atomic_t>(length);
}

void InstallSignalHandlers(TerminalConsole::State& s) {
  std::size_t slot = 0;
  for (const SignalRule& rule : RESTORING_SIGNALS) {
    struct sigaction action {};
    action.sa_handler = HandleRestoringSignal;
    sigfillset(&action.sa_mask);
    action.sa_flags = rule.crash ? SA_RESETHAND : 0;
    sigaction(rule.number, &action, &s.savedActions[slot++]);
  }
  for (int number : NCURSES_SIGNALS) sigaction(number, nullptr, &s.savedActions[slot++]);
}

void RemoveSignalHandlers(TerminalConsole::State& s) {
  std::size_t slot = 0;
  for (const SignalRule& rule : RESTORING_SIGNALS) {
    sigaction(rule.number, &s.savedActions[slot++], nullptr);
  }
  for (int number : NCURSES_SIGNALS) sigaction(number, &s.savedActions[slot++], nullptr);
}

// ncursesw draws box characters as blanks without a UTF-8 locale.
void UseUtf8Locale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// One colour pair per combination; with 8 colours per combination of the
// base colours, numbered so that light grey on black falls on pair 0, which
// ncurses fixes as white on black, and the other 63 fit into pairs 1-63.
short PairFor(Palette palette, int fg, int bg) {
  switch (palette) {
    case Palette::SIXTEEN:
      return static_cast<short>(1 + bg * 16 + fg);
    case Palette::EIGHT:
      return static_cast<short>(bg * 8 + (7 - (fg & 7)));
    case Palette::NONE:
      break;
  }
  return 0;
}

Palette SetUpColours() {
  if (!has_colors() || start_color() != OK) return Palette::NONE;
  Palette palette = COLORS >= 16 && COLOR_PAIRS > 128  ? Palette::SIXTEEN
                    : COLORS >= 8 && COLOR_PAIRS >= 64 ? Palette::EIGHT
                                                       : Palette::NONE;
  int foregrounds = palette == Palette::SIXTEEN ? 16 : 8;
  for (int bg = 0; bg < 8 && palette != Palette::NONE; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      short pair = PairFor(palette, fg, bg);
      auto bright = static_cast<short>(fg & 8);  // colours 8-15 are the bright ones
      if (pair != 0) init_pair(pair, TERMINAL_COLOUR[fg & 7] + bright, TERMINAL_COLOUR[bg]);
    }
  }
  return palette;
}

void DrawCell(const TerminalConsole::State& s, int row, int column, std::uint8_t character,
              std::uint8_t attribute) {
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  attr_t attrs = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
  if (s.palette != Palette::SIXTEEN && (fg & 8) != 0) attrs |= A_BOLD;
  if (s.palette == Palette::NONE && bg != 0) attrs |= A_REVERSE;
  wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(character)), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, attrs, PairFor(s.palette, fg, bg), nullptr);
  // The bottom-right cell reports ERR (the cursor cannot move past it) but is drawn.
  mvwadd_wch(stdscr, row, column, &cell);
}

void DrawNotice(const TerminalConsole::State& s, int row, int width) {
  int length = std::min(static_cast<int>(s.notice.size()), width - 2);
  int start = (width - length - 2) / 2;
  DrawCell(s, row, start, ' ', NOTICE_ATTRIBUTE);
  for (int i = 0; i < length; ++i) {
    DrawCell(s, row, start + 1 + i, static_cast<std::uint8_t>(s.notice[i]), NOTICE_ATTRIBUTE);
  }
  DrawCell(s, row, start + 1 + length, ' ', NOTICE_ATTRIBUTE);
}

// Makes the terminal show the last flushed buffer and the notice; ncurses
// compares with what the terminal shows and sends only the differences.
void Present(TerminalConsole::State& s) {
  werase(stdscr);
  if (LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS) {
    mvwaddnstr(stdscr, 0, 0, TOO_SMALL_TEXT, COLS);
    if (!s.notice.empty() && LINES > 2) DrawNotice(s, 2, COLS);
  } else {
    for (int row = 0; row < SCREEN_ROWS; ++row) {
      for (int column = 0; column < SCREEN_COLUMNS; ++column) {
        DrawCell(s, row, column, s.shown.Character(row, column), s.shown.Attribute(row, column));
      }
    }
    if (!s.notice.empty()) DrawNotice(s, NOTICE_ROW, SCREEN_COLUMNS);
  }
  wrefresh(stdscr);
}

const MouseState& LatestMouse(const TerminalConsole::State& s) {
  return s.mouseQueue.empty() ? s.mouse : s.mouseQueue.back();
}

void QueueMouse(TerminalConsole::State& s, const MouseState& next) {
  const MouseState& latest = LatestMouse(s);
  if (next.row == latest.row && next.column == latest.column && next.left == latest.left &&
      next.right == latest.right) {
    return;
  }
  s.mouseQueue.push_back(next);
}

void TakeMouseEvent(TerminalConsole::State& s) {
  MEVENT event{};
  if (getmouse(&event) != OK) return;
  MouseState next = LatestMouse(s);
  next.row = static_cast<std::uint16_t>(std::clamp(event.y, 0, SCREEN_ROWS - 1));
  next.column = static_cast<std::uint16_t>(std::clamp(event.x, 0, SCREEN_COLUMNS - 1));
  for (const ButtonEvents& button : BUTTONS) {
    int clicks = (event.bstate & button.clicked) != 0         ? 1
                 : (event.bstate & button.doubleClicked) != 0 ? 2
                 : (event.bstate & button.tripleClicked) != 0 ? 3
                                                              : 0;
    for (int i = 0; i < clicks; ++i) {
      next.*button.flag = 1;
      QueueMouse(s, next);
      next.*button.flag = 0;
      QueueMouse(s, next);
    }
    if ((event.bstate & button.pressed) != 0) next.*button.flag = 1;
    if ((event.bstate & button.released) != 0) next.*button.flag = 0;
  }
  QueueMouse(s, next);
}

void TakeKeyCode(TerminalConsole::State& s, wint_t code) {
  switch (code) {
    case KEY_MOUSE:
      TakeMouseEvent(s);
      return;
    case KEY_RESIZE:
      clearok(curscr, TRUE);
      Present(s);
      return;
    case KEY_ENTER:
      s.keyQueue.push_back(13);
      return;
    case KEY_BACKSPACE:
      s.keyQueue.push_back(8);
      return;
    default:
      break;
  }
  for (const KeyCode& key : SCAN_CODES) {
    if (static_cast<wint_t>(key.curses) == code) {
      s.keyQueue.push_back(0);
      s.keyQueue.push_back(key.scan);
      return;
    }
  }
}

void TakeCharacter(TerminalConsole::State& s, wint_t character) {
  if (character == L'\r' || character == L'\n') {
    s.keyQueue.push_back(13);
  } else if (character == 127 || character == 8) {
    s.keyQueue.push_back(8);
  } else if (character > 0 && character < 0x80) {
    s.keyQueue.push_back(static_cast<std::uint8_t>(character));
  } else {
    // Only printable bytes: the glyphs of 1-31 and 127 would read as control keys.
    std::uint8_t byte = 0;
    if (UnicodeToCp437(static_cast<char32_t>(character), byte) && byte >= 0x80) {
      s.keyQueue.push_back(byte);
    }
  }
}

// Reads one input event into the queues; false when none came in `waitMs`.
bool ReadOneInput(TerminalConsole::State& s, int waitMs) {
  wtimeout(stdscr, waitMs);
  wint_t input = 0;
  int kind = wget_wch(stdscr, &input);
  if (kind == ERR) return false;
  if (kind == KEY_CODE_YES) {
    TakeKeyCode(s, input);
  } else {
    TakeCharacter(s, input);
  }
  return true;
}

// Waits up to `waitMs` for input, then takes everything already there.
void ReadInput(TerminalConsole::State& s, int waitMs) {
  if (!ReadOneInput(s, waitMs)) return;
  while (ReadOneInput(s, 0)) {
  }
}

void LeaveTextMode(TerminalConsole::State& s) {
  if (s.screen == nullptr) return;
  endwin();
  RemoveSignalHandlers(s);
  liveState = nullptr;
  delscreen(s.screen);
  s.screen = nullptr;
  s.mouseQueue.clear();
  s.keyQueue.clear();
}

// For a program that calls exit() while in text mode.
extern "C" void RestoreAtExit() {
  if (liveState != nullptr) LeaveTextMode(*liveState);
}

}  // namespace

TerminalConsole::TerminalConsole() : state_(std::make_unique<State>()) {
  state_->shown.Clear();
}

TerminalConsole::~TerminalConsole() {
  LeaveTextMode(*state_);
}

bool TerminalConsole::ResetMouse() {
  State& s = *state_;
  s.mouse = MouseState{};
  s.mouseQueue.clear();
  if (s.screen != nullptr) return has_mouse();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  // Only the terminfo entry is read here; the screen is not touched.
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  bool reportsMouse = UsableString(tigetstr("kmous"));
  del_curterm(cur_term);
  return reportsMouse;
}

bool TerminalConsole::EnterTextMode() {
  State& s = *state_;
  if (s.screen != nullptr) return true;
  UseUtf8Locale();
  std::fflush(stdout);  // start-up messages belong on the normal screen

  s.haveShellModes = tcgetattr(STDIN_FILENO, &s.shellModes) == 0;
  s.restoreLength = 0;
  liveState = &s;
  // Ours must be in place before newterm, or ncurses installs its own.
  InstallSignalHandlers(s);
  // Exit hooks cannot be removed, so one serves the whole process.
  static bool exitHookInstalled = false;
  if (!exitHookInstalled) exitHookInstalled = std::atexit(RestoreAtExit) == 0;

  s.screen = newterm(nullptr, stdout, stdin);
  if (s.screen == nullptr) {
    RemoveSignalHandlers(s);
    liveState = nullptr;
    return false;
  }
  set_term(s.screen);
  PrepareRestoreBytes(s);
  cbreak();  // keeps Ctrl-C as SIGINT, which restores and ends the program
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  leaveok(stdscr, TRUE);
  typeahead(-1);  // a flush must never be cut short by pending mouse input
  set_escdelay(ESCAPE_DELAY_MS);
  curs_set(0);
  s.palette = SetUpColours();
  // The CLICKED bits are needed: ncurses merges a press and release it reads
  // together into a click even with an interval of 0.
  mousemask(ALL_MOUSE_EVENTS, nullptr);
  mouseinterval(0);
  s.notice.clear();
  Present(s);
  return true;
}

void TerminalConsole::RestoreVideo() {
  LeaveTextMode(*state_);
}

void TerminalConsole::FlushScreen(const ScreenBuffer& screen) {
  State& s = *state_;
  s.shown = screen;
  s.notice.clear();
  if (s.screen != nullptr) Present(s);
}

void TerminalConsole::PollMouse(MouseState& mouse) {
  State& s = *state_;
  if (s.screen != nullptr && s.mouseQueue.empty()) ReadInput(s, POLL_WAIT_MS);
  if (!s.mouseQueue.empty()) {
    s.mouse = s.mouseQueue.front();
    s.mouseQueue.pop_front();
  }
  mouse = s.mouse;
}

// The terminal draws its own pointer.
void TerminalConsole::ShowMouseCursor() {}
void TerminalConsole::HideMouseCursor() {}

// While the keyboard is read, the mouse is not: presses and releases made
// meanwhile are dropped, and only where the pointer is and which buttons are
// still down is kept, so a click made while typing never acts afterwards.
static void DropMouseTransitions(TerminalConsole::State& s) {
  if (s.mouseQueue.empty()) return;
  s.mouse = s.mouseQueue.back();
  s.mouseQueue.clear();
}

bool TerminalConsole::KeyWaiting() {
  State& s = *state_;
  if (s.screen != nullptr && s.keyQueue.empty()) ReadInput(s, 0);
  // The event loop asks between polls: a press read here with no key is
  // still the loop's to see.
  if (s.keyQueue.empty()) return false;
  DropMouseTransitions(s);
  return true;
}

std::uint8_t TerminalConsole::ReadKey() {
  State& s = *state_;
  while (s.keyQueue.empty()) {
    // Outside text mode there is no keyboard to wait for: Enter lets a
    // waiting caller go on.
    if (s.screen == nullptr) return 13;
    ReadInput(s, KEY_WAIT_MS);
    DropMouseTransitions(s);
  }
  std::uint8_t key = s.keyQueue.front();
  s.keyQueue.pop_front();
  return key;
}

// Silent on a terminal; kept as the place for a sound.
void TerminalConsole::ClickSound() {}

void TerminalConsole::ShowNotice(std::string_view text) {
  State& s = *state_;
  s.notice.assign(text.substr(0, SCREEN_COLUMNS - 2));
  if (s.screen != nullptr) Present(s);
}

}  // namespace klavonex
