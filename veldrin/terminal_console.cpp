#include "veldrin/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "veldrin/code_page.h"
#include "veldrin/keyboard.h"

namespace veldrin {
namespace {

// Set by the break signals and read by the console; the only state a
// handler may touch.
volatile sig_atomic_t breakSignalSeen = 0;

void OnBreakSignal(int) {
  breakSignalSeen = 1;
}

constexpr std::array<int, 3> BREAK_SIGNALS = {SIGINT, SIGTERM, SIGHUP};
// How long the rest of an escape sequence may take before a lone Escape is
// taken as the Escape key.
constexpr int ESCAPE_WAIT_MS = 30;
// How long the terminal may take to answer where the cursor is.
constexpr int REPORT_WAIT_MS = 1000;
constexpr std::size_t OUTPUT_CHUNK = 4096;

enum class Wait : std::uint8_t { INPUT, TIMEOUT, STOPPED };

using Clock = std::chrono::steady_clock;

}  // namespace

struct TerminalConsole::State {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
  bool open = false;  // between a successful Open and Close
  termios saved{};
  std::array<struct sigaction, BREAK_SIGNALS.size()> savedBreakActions{};
  struct sigaction savedPipeAction {};
  ConsoleStatus status;
  std::string outgoing;  // UTF-8 not yet written to the terminal
  KeyDecoder decoder;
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
    if (status.state == ConsoleState::OPEN && breakSignalSeen) Stop(ConsoleState::BREAK, 0);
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
    std::size_t done = 0;
    while (done < outgoing.size()) {
      ssize_t put = write(output, outgoing.data() + done, outgoing.size() - done);
      if (put > 0) {
        done += static_cast<std::size_t>(put);
      } else if (put < 0 && errno == EINTR) {
        if (!Usable()) break;  // a break stops the writing at once
      } else if (put < 0 && errno == EAGAIN) {
        pollfd p{output, POLLOUT, 0};
        poll(&p, 1, 100);
      } else {
        Stop(ConsoleState::FAILED, put < 0 ? errno : EIO);
        break;
      }
    }
    outgoing.clear();
  }

  // Waits until bytes arrive (they go to the decoder), `timeoutMs` passes
  // (negative: no limit) or the console stops. The break signals are blocked
  // except inside ppoll, so one arriving just before the wait still ends it.
  Wait WaitForInput(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    sigset_t breakSet;
    sigemptyset(&breakSet);
    for (int s : BREAK_SIGNALS) sigaddset(&breakSet, s);
    while (Usable()) {
      timespec limit{};
      if (timeoutMs >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Wait::TIMEOUT;
        limit.tv_sec = static_cast<time_t>(left.count() / 1000000000);
        limit.tv_nsec = static_cast<long>(left.count() % 1000000000);
      }
      sigset_t previous;
      sigprocmask(SIG_BLOCK, &breakSet, &previous);
      int ready = 0;
      int pollError = 0;
      if (!breakSignalSeen) {
        sigset_t during = previous;
        for (int s : BREAK_SIGNALS) sigdelset(&during, s);
        pollfd p{input, POLLIN, 0};
        ready = ppoll(&p, 1, timeoutMs < 0 ? nullptr : &limit, &during);
        pollError = errno;
      }
      sigprocmask(SIG_SETMASK, &previous, nullptr);
      if (!Usable()) break;
      if (ready < 0) {
        if (pollError == EINTR) continue;
        Stop(ConsoleState::FAILED, pollError);
        break;
      }
      if (ready == 0) continue;  // the deadline is checked above

      char bytes[256];
      ssize_t got = read(input, bytes, sizeof bytes);
      if (got > 0) {
        // Ctrl-C counts the moment it is typed, not when its turn comes.
        if (std::memchr(bytes, KEY_CTRL_C, static_cast<std::size_t>(got)) != nullptr) {
          Stop(ConsoleState::BREAK, 0);
          break;
        }
        decoder.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
        return Wait::INPUT;
      }
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      Stop(ConsoleState::FAILED, got < 0 ? errno : EIO);  // 0: the terminal hung up
    }
    return Wait::STOPPED;
  }

  bool NextKey(KeyPress& key) {
    while (Usable()) {
      if (decoder.NextKey(key)) return true;
      Flush();
      bool partial = decoder.waiting();
      if (WaitForInput(partial ? ESCAPE_WAIT_MS : -1) == Wait::TIMEOUT) decoder.Resolve();
    }
    return false;
  }

  // Asks the terminal where the cursor is. Keys typed meanwhile stay queued.
  // Without an answer the tracked position is given.
  void QueryPosition(int& atRow, int& atColumn) {
    int staleRow = 0;
    int staleColumn = 0;
    while (decoder.NextPositionReport(staleRow, staleColumn)) {
    }
    if (Usable()) {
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

  void RestoreSignals() {
    for (std::size_t i = 0; i < BREAK_SIGNALS.size(); ++i) {
      sigaction(BREAK_SIGNALS[i], &savedBreakActions[i], nullptr);
    }
    sigaction(SIGPIPE, &savedPipeAction, nullptr);
  }
};

TerminalConsole::TerminalConsole() : state_(std::make_unique<State>()) {}

TerminalConsole::~TerminalConsole() {
  Close();
}

bool TerminalConsole::Open() {
  State& s = *state_;
  if (s.open) return true;
  if (tcgetattr(s.input, &s.saved) != 0) {
    s.Stop(ConsoleState::FAILED, errno);
    return false;
  }
  breakSignalSeen = 0;
  struct sigaction onBreak {};
  onBreak.sa_handler = OnBreakSignal;
  sigemptyset(&onBreak.sa_mask);
  onBreak.sa_flags = 0;  // no SA_RESTART: a blocked write must return
  for (std::size_t i = 0; i < BREAK_SIGNALS.size(); ++i) {
    sigaction(BREAK_SIGNALS[i], &onBreak, &s.savedBreakActions[i]);
  }
  // A closed output is then reported as an error number, not a silent death.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &s.savedPipeAction);

  termios raw = s.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(s.input, TCSANOW, &raw) != 0) {
    int error = errno;
    s.RestoreSignals();
    s.Stop(ConsoleState::FAILED, error);
    return false;
  }
  s.open = true;
  s.ReadWindowSize();
  return true;
}

void TerminalConsole::Close() {
  State& s = *state_;
  if (!s.open) return;
  s.Flush();
  tcsetattr(s.input, TCSANOW, &s.saved);
  s.RestoreSignals();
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
  s.outgoing += CodePageToUtf8(text);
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
  int startRow = 1;
  int startColumn = 1;
  s.QueryPosition(startRow, startColumn);
  // Cell of the character at `offset` in the line; the terminal wraps long lines.
  auto place = [&](std::size_t offset) {
    std::size_t cell = static_cast<std::size_t>(startColumn - 1) + offset;
    return std::pair<int, int>{
        static_cast<int>(cell % static_cast<std::size_t>(s.columns)) + 1,
        startRow + static_cast<int>(cell / static_cast<std::size_t>(s.columns))};
  };

  LineEditor editor(s.previousLine, LINE_INPUT_LIMIT);
  while (true) {
    KeyPress key;
    if (!s.NextKey(key)) return false;
    LineEdit edit = editor.Apply(key);
    if (edit.erased > 0) {
      auto [column, row] = place(editor.typed().size());
      s.MoveTo(column, row);
      s.outgoing.append(edit.erased, ' ');
      s.MoveTo(column, row);
    }
    if (!edit.appended.empty()) {
      s.outgoing += CodePageToUtf8(edit.appended);
      // Echo that runs past the bottom row scrolls the screen, and the
      // line's start with it.
      int lastRow = place(editor.typed().size() - 1).second;
      if (lastRow > s.rows) startRow -= lastRow - s.rows;
      auto [column, row] = place(editor.typed().size());
      s.row = std::min(row, s.rows);
      s.column = column;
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
  s.decoder = KeyDecoder();
  s.pendingScan = -1;
  s.outgoing.clear();
  const char notice[] = "^C\r\n";
  std::size_t done = 0;
  while (done < sizeof notice - 1) {
    ssize_t put = write(s.output, notice + done, sizeof notice - 1 - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (!(put < 0 && (errno == EINTR || errno == EAGAIN))) {
      break;
    }
  }
  s.column = 1;
  s.row = std::min(s.row + 1, s.rows);
}

ConsoleStatus TerminalConsole::Status() const {
  ConsoleStatus status = state_->status;
  if (status.state == ConsoleState::OPEN && breakSignalSeen) status.state = ConsoleState::BREAK;
  return status;
}

}  // namespace veldrin
