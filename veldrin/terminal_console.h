// The console on a real terminal: termios and VT escape sequences on
// standard input and output, with no alternate screen, so the dialogue stays
// on the screen after the program ends.
//
// Keys are read one at a time without echo (see KeyDecoder); text goes out
// through the code page 865 table in the locale's character set (UTF-8, or
// the locale's own characters with ASCII stand-ins for the rest), and typed
// text is read in that set. Ctrl-C, SIGINT, SIGTERM and SIGHUP are the
// break: they stop whatever the console is waiting for or writing. Close (and the destructor) gives
// the terminal its settings back.
#pragma once

#include <memory>

#include "veldrin/console.h"

namespace veldrin {

class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Takes over the terminal: raw keys, no echo, the break signals caught.
  // False when standard input is not a terminal; Status() then says why.
  bool Open();
  // Writes what is still buffered and restores the terminal settings and the
  // signal handlers as they were. Safe to call more than once.
  void Close();

  void ClearScreen() override;
  void WriteText(std::string_view text) override;
  void WriteLineEnd() override;
  void MoveCursor(int column, int row) override;
  int CursorRow() override;
  bool ReadKey(std::uint8_t& code) override;
  bool ReadLine(std::string& line) override;
  void ShowBreak() override;
  ConsoleStatus Status() const override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace veldrin
