#include "klavonex/console/terminal_console.h"

#include <ncurses.h>
#include <signal.h>
#include <sys/ioctl.h>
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
#include <vector>

// term.h defines a macro for every terminfo capability name; it comes last
// so those names cannot reach the headers above.
#include <term.h>

#include "platform/terminal/code_page.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_input.h"
#include "platform/terminal/terminal_charset.h"
#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/terminfo_keys.h"

namespace klavonex {
namespace {

// How long PollMouse waits for input before reporting the unchanged state:
// short enough to feel instant, long enough that polling loops sleep.
constexpr int POLL_WAIT_MS = 50;
constexpr int KEY_WAIT_MS = 100;

constexpr platform::CodePage CODE_PAGE = platform::CodePage::CP437;

const std::string TOO_SMALL_TEXT =
    "Enlarge the terminal to " + std::to_string(SCREEN_COLUMNS) + "x" + std::to_string(SCREEN_ROWS);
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

// ncurses installs its own handler for SIGTSTP and would for SIGWINCH; both
// are put back as they were when text mode ends.
constexpr int NCURSES_SIGNALS[] = {SIGTSTP, SIGWINCH};

// Set by SIGWINCH; the input loop then lays the screen out again.
volatile sig_atomic_t terminalResized = 0;

extern "C" void NoteResize(int) {
  terminalResized = 1;
}

}  // namespace

struct TerminalConsole::State {
  // Between EnterTextMode and RestoreVideo ncurses owns the screen; input
  // is read from the terminal directly and decoded by the terminal layer.
  SCREEN* screen = nullptr;
  Palette palette = Palette::NONE;
  platform::TerminalGuard guard;
  // Whether the locale's character set is UTF-8, which shows every glyph;
  // otherwise cells are drawn as the locale and the terminal allow.
  bool utf8 = true;
  platform::TypedText typedText = platform::TypedText::UTF8;
  // The key strings of TERM's terminfo entry, read when text mode starts.
  std::vector<platform::KeyString> terminalKeys;
  platform::KeyDecoder decoder{CODE_PAGE};
  // How long the rest of an escape sequence may take (ESCDELAY).
  int escapeDelayMs = platform::EscapeDelayMs();
  // Once the terminal has hung up (end of input or an I/O error on it) or
  // a break signal arrived; `endingSignal` names the signal.
  bool inputLost = false;
  int endingSignal = 0;

  // The last flushed buffer: shown again after a resize or Ctrl-L.
  ScreenBuffer shown;
  // Shown over `shown` until the next flush; empty when none.
  std::string notice;

  // What PollMouse last reported, and changes read but not yet reported
  // (one per poll, so a press and its release read together show as both).
  MouseState mouse;
  std::deque<MouseState> mouseQueue;
  std::deque<std::uint8_t> keyQueue;

  std::array<struct sigaction, std::size(NCURSES_SIGNALS)> savedActions{};
};

namespace {

bool UsableString(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1) &&
         capability[0] != '\0';
}

void AppendCapability(std::string& out, const char* name) {
  const char* value = tigetstr(name);
  if (UsableString(value)) out += value;
}

// What endwin() would send, prepared while it is safe to call terminfo.
std::string RestoreBytes() {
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
  return bytes;
}

void SaveNcursesSignals(TerminalConsole::State& s) {
  std::size_t slot = 0;
  for (int number : NCURSES_SIGNALS) sigaction(number, nullptr, &s.savedActions[slot++]);
  // Ours must be in place before newterm, or ncurses installs its own,
  // which only a read through ncurses would answer.
  struct sigaction onResize {};
  onResize.sa_handler = NoteResize;
  sigemptyset(&onResize.sa_mask);
  sigaction(SIGWINCH, &onResize, nullptr);
}

void RestoreNcursesSignals(TerminalConsole::State& s) {
  std::size_t slot = 0;
  for (int number : NCURSES_SIGNALS) sigaction(number, &s.savedActions[slot++], nullptr);
}

// The terminal is written and read in the locale's character set: ncursesw
// converts each cell's character with it. The decoder made next reads typed
// text in it.
void UseLocale(TerminalConsole::State& s) {
  std::setlocale(LC_ALL, "");
  s.utf8 = platform::UseTerminalLocale();
  s.typedText = platform::TypedTextOfLocale();
}

// The line-drawing character of ncurses' alternate set that shows `glyph`,
// or nullptr. Outside a UTF-8 locale ncurses draws these with the
// terminal's own line-drawing set (acsc in its terminfo entry), or with its
// ASCII stand-in when the terminal has none (as for the double lines on
// most terminals).
const cchar_t* LineDrawing(char32_t glyph) {
  // Built on each call: ncurses sets these up when it starts on a terminal.
  const struct {
    char32_t glyph;
    const cchar_t* line;
  } LINES_OF_GLYPHS[] = {
      {U'\u2500', WACS_HLINE},      {U'\u2502', WACS_VLINE},      {U'\u250C', WACS_ULCORNER},
      {U'\u2510', WACS_URCORNER},   {U'\u2514', WACS_LLCORNER},   {U'\u2518', WACS_LRCORNER},
      {U'\u251C', WACS_LTEE},       {U'\u2524', WACS_RTEE},       {U'\u252C', WACS_TTEE},
      {U'\u2534', WACS_BTEE},       {U'\u253C', WACS_PLUS},       {U'\u2550', WACS_D_HLINE},
      {U'\u2551', WACS_D_VLINE},    {U'\u2554', WACS_D_ULCORNER}, {U'\u2557', WACS_D_URCORNER},
      {U'\u255A', WACS_D_LLCORNER}, {U'\u255D', WACS_D_LRCORNER}, {U'\u2560', WACS_D_LTEE},
      {U'\u2563', WACS_D_RTEE},     {U'\u2566', WACS_D_TTEE},     {U'\u2569', WACS_D_BTEE},
      {U'\u256C', WACS_D_PLUS},     {U'\u2588', WACS_BLOCK},      {U'\u2591', WACS_BOARD},
      {U'\u2592', WACS_CKBOARD},    {U'\u00B0', WACS_DEGREE},     {U'\u00B1', WACS_PLMINUS},
      {U'\u00B7', WACS_BULLET},     {U'\u2264', WACS_LEQUAL},     {U'\u2265', WACS_GEQUAL},
      {U'\u03C0', WACS_PI},         {U'\u00A3', WACS_STERLING},   {U'\u2190', WACS_LARROW},
      {U'\u25C4', WACS_LARROW},     {U'\u2192', WACS_RARROW},     {U'\u25BA', WACS_RARROW},
      {U'\u2191', WACS_UARROW},     {U'\u25B2', WACS_UARROW},     {U'\u2193', WACS_DARROW},
      {U'\u25BC', WACS_DARROW},
  };
  for (const auto& entry : LINES_OF_GLYPHS) {
    if (entry.glyph == glyph) return entry.line;
  }
  return nullptr;
}

// What a cell shows under a locale that is not UTF-8: the locale's own
// character when it has the glyph, else ncurses' line-drawing character
// for it, else an ASCII stand-in. Nothing goes out that the locale cannot
// show.
void ChooseLocaleCharacter(char32_t glyph, wchar_t& character, attr_t& attrs) {
  std::string encoded;
  if (platform::AppendInLocale(encoded, glyph)) {
    character = static_cast<wchar_t>(glyph);
    return;
  }
  if (const cchar_t* line = LineDrawing(glyph)) {
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t lineAttrs = A_NORMAL;
    short pair = 0;
    if (getcchar(line, text, &lineAttrs, &pair, nullptr) != ERR && text[0] != L'\0') {
      character = text[0];
      attrs |= lineAttrs & A_ALTCHARSET;
      return;
    }
  }
  character = static_cast<wchar_t>(platform::AsciiStandIn(glyph));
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
  if (s.palette == Palette::NONE && attribute == FOCUS_ATTRIBUTE) attrs |= A_UNDERLINE;
  const char32_t glyph = platform::CodePageGlyph(CODE_PAGE, character);
  wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
  if (!s.utf8) ChooseLocaleCharacter(glyph, text[0], attrs);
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

bool TooSmall() {
  return LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS;
}

// Makes the terminal show the last flushed buffer and the notice; ncurses
// compares with what the terminal shows and sends only the differences.
void Present(TerminalConsole::State& s) {
  werase(stdscr);
  if (TooSmall()) {
    mvwaddnstr(stdscr, 0, 0, TOO_SMALL_TEXT.c_str(), COLS);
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

// Draws everything again, whatever the terminal shows now.
void Repaint(TerminalConsole::State& s) {
  clearok(curscr, TRUE);
  Present(s);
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

// The picture stays 80x25 at the top left of a larger window. A pointer
// right of it or below it is put on column 80 or row 25, outside every box:
// a press there is a press outside the top box, never one on an entry at
// the picture's edge.
void PlaceInPicture(const platform::MouseReport& report, MouseState& state) {
  state.row = static_cast<std::uint16_t>(std::clamp(report.row, 0, SCREEN_ROWS));
  state.column = static_cast<std::uint16_t>(std::clamp(report.column, 0, SCREEN_COLUMNS));
}

void TakeMouseReport(TerminalConsole::State& s, const platform::MouseReport& report) {
  MouseState next = LatestMouse(s);
  if (TooSmall()) {
    // The boxes are hidden behind the notice: no press may reach them, and
    // a button held when the terminal shrank counts as let go.
    next.left = 0;
    next.right = 0;
    QueueMouse(s, next);
    return;
  }
  PlaceInPicture(report, next);
  const std::uint16_t down = report.pressed ? 1 : 0;
  switch (report.button) {
    case platform::MouseReport::LEFT:
      next.left = down;
      break;
    case platform::MouseReport::RIGHT:
      next.right = down;
      break;
    case platform::MouseReport::ANY:  // a release that does not say which
      next.left = 0;
      next.right = 0;
      break;
    case platform::MouseReport::MIDDLE:
    case platform::MouseReport::OTHER:
      break;
  }
  QueueMouse(s, next);
}

void TakeKey(TerminalConsole::State& s, const platform::KeyPress& key) {
  // Ctrl-C never arrives here: it stays the terminal's interrupt.
  if (key.code == platform::CODE_CTRL_L) {
    Repaint(s);
    return;
  }
  if (TooSmall()) return;
  if (key.extended()) {
    // Modified keys count as their plain key. Alt with a letter or digit
    // has none and keeps its own scan code, as the PC keyboard gives it:
    // the editor undoes and redoes with Alt-U and Alt-E.
    const std::uint8_t scan = key.plainScan != 0 ? key.plainScan : key.scan;
    if (scan == 0) return;
    s.keyQueue.push_back(0);
    s.keyQueue.push_back(scan);
  } else if (key.code == platform::CODE_ENTER || key.code == platform::CODE_LINE_FEED) {
    s.keyQueue.push_back(platform::CODE_ENTER);
  } else if (key.code == platform::CODE_DELETE_CHAR) {
    s.keyQueue.push_back(platform::CODE_BACKSPACE);
  } else {
    s.keyQueue.push_back(key.code);
  }
}

void TakeDecoded(TerminalConsole::State& s) {
  platform::KeyPress key;
  while (s.decoder.NextKey(key)) TakeKey(s, key);
  platform::MouseReport report;
  while (s.decoder.NextMouse(report)) TakeMouseReport(s, report);
}

void TakeResize(TerminalConsole::State& s) {
  if (!terminalResized) return;
  terminalResized = 0;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  Repaint(s);
}

// Waits up to `waitMs` for input, then takes everything already there.
// End of input or an I/O error means the terminal is gone, and a break
// signal means the user or the system wants the editor to end: either way
// input is lost for good, and every wait from then on ends at once.
void ReadInput(TerminalConsole::State& s, int waitMs) {
  TakeResize(s);
  if (s.inputLost) return;
  const platform::InputReader read = [&s](int timeoutMs, std::string& bytes, int& error) {
    return s.guard.ReadInput(timeoutMs, bytes, error);
  };
  int error = 0;
  const platform::InputWait got =
      platform::ReadKeyInput(s.decoder, read, waitMs, s.escapeDelayMs, error);
  if (got == platform::InputWait::BREAK) s.endingSignal = platform::TerminalGuard::BreakSignal();
  if (got == platform::InputWait::HUNG_UP || got == platform::InputWait::FAILED ||
      got == platform::InputWait::BREAK) {
    s.inputLost = true;
    s.mouseQueue.clear();
    s.keyQueue.clear();
    s.mouse.left = 0;
    s.mouse.right = 0;
  }
  TakeDecoded(s);
  TakeResize(s);
}

void LeaveTextMode(TerminalConsole::State& s) {
  if (s.screen == nullptr) return;
  endwin();
  s.guard.Release(false);  // endwin has given the terminal back
  RestoreNcursesSignals(s);
  delscreen(s.screen);
  s.screen = nullptr;
  s.mouseQueue.clear();
  s.keyQueue.clear();
  s.decoder = platform::KeyDecoder(CODE_PAGE, s.terminalKeys, s.typedText);
}

}  // namespace

TerminalConsole::TerminalConsole() : state_(std::make_unique<State>()) {
  state_->shown.Clear();
}

TerminalConsole::~TerminalConsole() {
  LeaveTextMode(*state_);
}

MouseCheck TerminalConsole::ResetMouse() {
  State& s = *state_;
  s.mouse = MouseState{};
  s.mouseQueue.clear();
  MouseCheck check;
  const char* type = std::getenv("TERM");
  check.terminalType = type != nullptr ? type : "";
  if (s.screen != nullptr) {
    check.support = has_mouse() ? MouseSupport::MOUSE : MouseSupport::KEYBOARD_ONLY;
    return check;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    check.support = MouseSupport::NOT_A_TERMINAL;
    return check;
  }
  // Only the terminfo entry is read here; the screen is not touched. An
  // unknown type fails here; a known one without cursor addressing (such as
  // "dumb") would start but could never show the boxes.
  int error = 0;
  if (check.terminalType.empty() || setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    check.support = MouseSupport::UNUSABLE_TERMINAL;
    return check;
  }
  if (!UsableString(tigetstr("cup"))) {
    check.support = MouseSupport::UNUSABLE_TERMINAL;
  } else if (!UsableString(tigetstr("kmous"))) {
    check.support = MouseSupport::KEYBOARD_ONLY;
  }
  del_curterm(cur_term);
  return check;
}

bool TerminalConsole::EnterTextMode() {
  State& s = *state_;
  if (s.screen != nullptr) return true;
  UseLocale(s);
  std::fflush(stdout);  // start-up messages belong on the normal screen

  // The guard's handlers must be in place before newterm, or ncurses
  // installs its own. A break signal only ends the input: the program may
  // still have a bank to keep before it gives the terminal back.
  // Without a terminal to read there is no input at all: waiting loops end.
  if (!s.guard.Engage(STDIN_FILENO, STDOUT_FILENO)) {
    s.inputLost = true;
    return false;
  }
  SaveNcursesSignals(s);
  s.terminalKeys = platform::TerminfoKeyStrings(std::getenv("TERM"));
  s.decoder = platform::KeyDecoder(CODE_PAGE, s.terminalKeys, s.typedText);
  s.screen = newterm(nullptr, stdout, stdin);
  if (s.screen == nullptr) {
    RestoreNcursesSignals(s);
    s.guard.Release(false);
    s.inputLost = true;
    return false;
  }
  set_term(s.screen);
  s.guard.SetRestoreBytes(RestoreBytes());
  cbreak();  // keeps Ctrl-C as SIGINT, which ends the input and so the program
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  leaveok(stdscr, TRUE);
  typeahead(-1);  // input is read by the terminal layer, never by ncurses
  // ncurses read ESCDELAY its own way in newterm; its wait is kept the same
  // as the terminal layer's, which is the one that counts.
  set_escdelay(s.escapeDelayMs);
  curs_set(0);
  s.palette = SetUpColours();
  // Makes ncurses switch the terminal's mouse reports on (and off in endwin);
  // the reports themselves are read by the key decoder. Without a mouse in
  // the terminal's entry nothing is switched on, and ESC [ M is a key.
  s.decoder.SetMouseReporting(mousemask(ALL_MOUSE_EVENTS, nullptr) != 0);
  mouseinterval(0);
  s.inputLost = false;
  s.endingSignal = 0;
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
    // Outside text mode, or with the terminal gone, there is no keyboard to
    // wait for: Enter lets a waiting caller go on.
    if (s.screen == nullptr || s.inputLost) return platform::CODE_ENTER;
    ReadInput(s, KEY_WAIT_MS);
    DropMouseTransitions(s);
  }
  std::uint8_t key = s.keyQueue.front();
  s.keyQueue.pop_front();
  return key;
}

bool TerminalConsole::InputLost() const {
  return state_->inputLost;
}

int TerminalConsole::EndingSignal() const {
  return state_->endingSignal;
}

// Silent on a terminal; kept as the place for a sound.
void TerminalConsole::ClickSound() {}

void TerminalConsole::ShowNotice(std::string_view text) {
  State& s = *state_;
  s.notice.assign(text.substr(0, SCREEN_COLUMNS - 2));
  if (s.screen != nullptr) Present(s);
}

}  // namespace klavonex
