// The console the dialogue runs on: plain text written at a cursor, keys read
// one at a time, and one line read with echo. The terminal implementation is
// TerminalConsole (terminal_console.h); tests use ScriptedConsole
// (scripted_console.h).
//
// Failures are sticky: once Ctrl-Break is pressed or an operation fails, the
// console refuses everything else (writes do nothing, reads return false)
// and Status() says why, so the dialogue only has to look at its reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veldrin {

// Characters a typed line holds at most.
constexpr std::size_t LINE_INPUT_LIMIT = 126;

enum class ConsoleState : std::uint8_t {
  OPEN,
  BREAK,   // Ctrl-Break (Ctrl-C) pressed, or SIGINT, SIGTERM or SIGHUP received
  FAILED,  // an input or output operation failed; errorNumber tells which way
};

struct ConsoleStatus {
  ConsoleState state = ConsoleState::OPEN;
  int errorNumber = 0;  // errno of FAILED, never 0 then
};

class Console {
 public:
  virtual ~Console() = default;

  // Clears the screen in the colours in use; the cursor goes to column 1, row 1.
  virtual void ClearScreen() = 0;
  // Writes code page 865 text at the cursor. Every byte is shown as its code
  // page character, control bytes included.
  virtual void WriteText(std::string_view text) = 0;
  // Moves to column 1 of the next row, scrolling at the bottom.
  virtual void WriteLineEnd() = 0;
  // 1-based column and row.
  virtual void MoveCursor(int column, int row) = 0;
  // The cursor's row, 1-based.
  virtual int CursorRow() = 0;
  // Waits for a key and gives its code without echo. A key without a
  // character gives 0, and the next call its PC scan code. False when the
  // console stopped (see Status).
  virtual bool ReadKey(std::uint8_t& code) = 0;
  // Reads a line of at most LINE_INPUT_LIMIT characters with echo. Backspace
  // or Ctrl-S deletes the last character, Esc or Ctrl-A all of them; Ctrl-D
  // copies one more character and Ctrl-F the rest of the previous line from
  // the position reached; other control keys are ignored. Enter ends the
  // line (it is not part of it) and moves to the next row.
  virtual bool ReadLine(std::string& line) = 0;
  // After a break: empties the keyboard buffer and writes "^C" and a line end.
  virtual void ShowBreak() = 0;
  virtual ConsoleStatus Status() const = 0;
};

}  // namespace veldrin
