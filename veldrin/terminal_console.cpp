#include "veldrin/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/code_page.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_input.h"
#include "platform/terminal/terminal_charset.h"
#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/terminfo_keys.h"
#include "veldrin/keyboard.h"

namespace veldrin {
namespace {

// How long the terminal may take to answer where the cursor is.
constexpr int REPORT_WAIT_MS = 1000;
constexpr std::size_t OUTPUT_CHUNK = 4096;

constexpr platform::CodePage CODE_PAGE = platform::CodePage::CP865;

enum class Wait : std::uint8_t { INPUT, TIMEOUT, STOPPED };

using Clock = std::chrono::steady_clock;

}  // namespace

struct TerminalConsole::State {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
  bool open = false;  // between a successful Open and Close
  platform::TerminalGuard guard;
  struct sigaction savedPipeAction {};
  ConsoleStatus status;
  std::string outgoing;  // text in the locale's character set not yet written
  platform::TypedText typedText = platform::TypedText::UTF8;
  // The key strings of TERM's terminfo entry, read when the console opens.
  std::vector<platform::KeyString> terminalKeys;
  platform::KeyDecoder decoder{CODE_PAGE};
  // How long the rest of an escape sequence may take (ESCDELAY).
  int escapeDelayMs = platform::EscapeDelayMs();
  int pendingScan = -1;      // the scan code the next ReadKey gives, or -1
  std::string previousLine;  // what Ctrl-D and Ctrl-F copy from
  // Where the cursor should be (1-based), used when the terminal does not
  // answer a position request.
  int row = 1;
  int column = 1;
  int rows = 25;
  int columns = 80;

  void Stop(ConsoleState state, int errorNumber) {
    if (status.state != ConsoleState::OPEN) return;
    status.state = state;
    status.errorNumber = state == ConsoleState::FAILED ? (errorNumber != 0 ? errorNumber : EIO) : 0;
  }

  bool Usable() {
    if (status.state == ConsoleState::OPEN && platform::TerminalGuard::BreakSeen()) {
      Stop(ConsoleState::BREAK, 0);
    }
    return status.state == ConsoleState::OPEN;
  }

  void Advance(std::size_t cells) {
    column += static_cast<int>(cells);
    while (column > columns) {
      column -= columns;
      row = std::min(row + 1, rows);
    }
  }

  void Flush() {
    if (!Usable()) {
      outgoing.clear();
      return;
    }
    if (!platform::WriteAll(output, outgoing) && Usable()) Stop(ConsoleState::FAILED, errno);
    outgoing.clear();
  }

  // One read of the terminal. Ctrl-C counts the moment it is typed, not
  // when its turn comes: it is a break, as the break signals are.
  platform::InputWait ReadTerminal(int timeoutMs, std::string& bytes, int& error) {
    platform::InputWait got = guard.ReadInput(timeoutMs, bytes, error);
    if (got == platform::InputWait::BYTES &&
        bytes.find(static_cast<char>(platform::CODE_CTRL_C)) != std::string::npos) {
      return platform::InputWait::BREAK;
    }
    return got;
  }

  // Stops the console when a read ended its input; false then.
  bool TakeReadResult(platform::InputWait got, int error) {
    switch (got) {
      case platform::InputWait::BYTES:
      case platform::InputWait::TIMEOUT:
        return true;
      case platform::InputWait::BREAK:
        Stop(ConsoleState::BREAK, 0);
        return false;
      case platform::InputWait::HUNG_UP:
        Stop(ConsoleState::FAILED, EIO);
        return false;
      case platform::InputWait::FAILED:
        Stop(ConsoleState::FAILED, error);
        return false;
    }
    return false;
  }

  // Waits until bytes arrive (they go to the decoder), `timeoutMs` passes
  // (negative: no limit) or the console stops.
  Wait WaitForInput(int timeoutMs) {
    if (!Usable()) return Wait::STOPPED;
    std::string bytes;
    int error = 0;
    const platform::InputWait got = ReadTerminal(timeoutMs, bytes, error);
    if (!TakeReadResult(got, error)) return Wait::STOPPED;
    if (got == platform::InputWait::TIMEOUT) return Wait::TIMEOUT;
    decoder.Feed(bytes);
    return Wait::INPUT;
  }

  bool NextKey(KeyPress& key) {
    const platform::InputReader read = [this](int timeoutMs, std::string& bytes, int& error) {
      return ReadTerminal(timeoutMs, bytes, error);
    };
    while (Usable()) {
      if (decoder.NextKey(key)) return true;
      Flush();
      int error = 0;
      TakeReadResult(platform::ReadKeyInput(decoder, read, -1, escapeDelayMs, error), error);
    }
    return false;
  }

  // Asks the terminal where the cursor is. Keys typed meanwhile stay queued.
  // Without an answer the tracked position is given, and an answer that
  // comes later is read as the key it also spells.
  void QueryPosition(int& atRow, int& atColumn) {
    if (Usable()) {
      decoder.AwaitPositionReport(true);
      outgoing += "\x1b[6n";
      Flush();
      const auto deadline = Clock::now() + std::chrono::milliseconds(REPORT_WAIT_MS);
      while (Usable()) {
        if (decoder.NextPositionReport(atRow, atColumn)) {
          row = atRow;
          column = atColumn;
          return;
        }
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || WaitForInput(static_cast<int>(left)) != Wait::INPUT) break;
      }
      decoder.AwaitPositionReport(false);
    }
    atRow = row;
    atColumn = column;
  }

  void ReadWindowSize() {
    winsize size{};
    if (ioctl(output, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      rows = size.ws_row;
      columns = size.ws_col;
    }
  }

  void MoveTo(int toColumn, int toRow) {
    outgoing += "\x1b[" + std::to_string(toRow) + ";" + std::to_string(toColumn) + "H";
    row = toRow;
    column = toColumn;
  }
};

namespace {

// Text goes out and typed text comes in in the terminal's character set,
// the one of the locale (UTF-8, ISO-8859-1, or ASCII alone under C); the
// decoder made next reads typed text in it.
void UseLocaleCharacterSet(TerminalConsole::State& s) {
  platform::UseTerminalLocale();
  s.typedText = platform::TypedTextOfLocale();
}

}  // namespace

TerminalConsole::TerminalConsole() : state_(std::make_unique<State>()) {}

TerminalConsole::~TerminalConsole() {
  Close();
}

bool TerminalConsole::Open() {
  State& s = *state_;
  if (s.open) return true;
  if (!s.guard.Engage(s.input, s.output)) {
    s.Stop(ConsoleState::FAILED, errno);
    return false;
  }
  // A closed output is then reported as an error number, not a silent death.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &s.savedPipeAction);

  termios raw = s.guard.savedModes();
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(s.input, TCSANOW, &raw) != 0) {
    int error = errno;
    s.guard.Release(false);
    sigaction(SIGPIPE, &s.savedPipeAction, nullptr);
    s.Stop(ConsoleState::FAILED, error);
    return false;
  }
  s.open = true;
  UseLocaleCharacterSet(s);
  s.ReadWindowSize();
  // Only the entry's key strings are read: the dialogue draws with plain VT
  // sequences whatever the terminal. Mouse reports are never switched on.
  s.terminalKeys = platform::TerminfoKeyStrings(std::getenv("TERM"));
  s.decoder = platform::KeyDecoder(CODE_PAGE, s.terminalKeys, s.typedText);
  return true;
}

void TerminalConsole::Close() {
  State& s = *state_;
  if (!s.open) return;
  s.Flush();
  s.guard.Release(true);
  sigaction(SIGPIPE, &s.savedPipeAction, nullptr);
  s.open = false;
}

void TerminalConsole::ClearScreen() {
  State& s = *state_;
  if (!s.Usable()) return;
  s.outgoing += "\x1b[2J\x1b[H";
  s.row = 1;
  s.column = 1;
}

void TerminalConsole::WriteText(std::string_view text) {
  State& s = *state_;
  if (!s.Usable()) return;
  s.outgoing += platform::CodePageToTerminal(CODE_PAGE, text);
  s.Advance(text.size());
  if (s.outgoing.size() >= OUTPUT_CHUNK) s.Flush();
}

void TerminalConsole::WriteLineEnd() {
  State& s = *state_;
  if (!s.Usable()) return;
  s.outgoing += "\r\n";
  s.column = 1;
  s.row = std::min(s.row + 1, s.rows);
}

void TerminalConsole::MoveCursor(int column, int row) {
  State& s = *state_;
  if (s.Usable()) s.MoveTo(column, row);
}

int TerminalConsole::CursorRow() {
  int row = 0;
  int column = 0;
  state_->QueryPosition(row, column);
  return row;
}

bool TerminalConsole::ReadKey(std::uint8_t& code) {
  State& s = *state_;
  if (!s.Usable()) return false;
  if (s.pendingScan >= 0) {
    code = static_cast<std::uint8_t>(s.pendingScan);
    s.pendingScan = -1;
    return true;
  }
  KeyPress key;
  if (!s.NextKey(key)) return false;
  if (key.extended()) s.pendingScan = key.scan;
  code = key.code;
  return true;
}

bool TerminalConsole::ReadLine(std::string& line) {
  State& s = *state_;
  if (!s.Usable()) return false;
  s.pendingScan = -1;
  s.ReadWindowSize();
  EchoPlacement echo{s.rows, s.columns, 1, 1};
  s.QueryPosition(echo.startRow, echo.startColumn);

  LineEditor editor(s.previousLine, LINE_INPUT_LIMIT);
  while (true) {
    KeyPress key;
    if (!s.NextKey(key)) return false;
    LineEdit edit = editor.Apply(key);
    if (edit.erased > 0) {
      auto [column, row] = echo.Place(editor.typed().size());
      s.MoveTo(column, row);
      s.outgoing.append(edit.erased, ' ');
      s.MoveTo(column, row);
    }
    if (!edit.appended.empty()) {
      s.outgoing += platform::CodePageToTerminal(CODE_PAGE, edit.appended);
      echo.Echoed(editor.typed().size());
      auto [column, row] = echo.Cursor(editor.typed().size());
      s.row = std::min(row, s.rows);
      s.column = std::min(column, s.columns);
    }
    if (edit.finished) {
      line = editor.typed();
      s.previousLine = line;
      WriteLineEnd();
      return true;
    }
  }
}

void TerminalConsole::ShowBreak() {
  State& s = *state_;
  if (!s.open || s.status.state == ConsoleState::FAILED) return;
  // The keyboard buffer is emptied: nothing typed ahead reaches the shell.
  tcflush(s.input, TCIFLUSH);
  s.decoder = platform::KeyDecoder(CODE_PAGE, s.terminalKeys, s.typedText);
  s.pendingScan = -1;
  s.outgoing.clear();
  platform::WriteAll(s.output, "^C\r\n");
  s.column = 1;
  s.row = std::min(s.row + 1, s.rows);
}

ConsoleStatus TerminalConsole::Status() const {
  ConsoleStatus status = state_->status;
  if (status.state == ConsoleState::OPEN && platform::TerminalGuard::BreakSeen()) {
    status.state = ConsoleState::BREAK;
  }
  return status;
}

}  // namespace veldrin
