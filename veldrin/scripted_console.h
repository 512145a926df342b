// A console for tests: keys are queued in, and what is written lands on an
// 80x25 screen of code page 865 bytes that the test reads back. Behaves like
// the terminal: line ends scroll at the bottom, long text wraps, a typed
// line is echoed with the same editing rules.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "veldrin/console.h"

namespace veldrin {

class ScriptedConsole : public Console {
 public:
  static constexpr int ROWS = 25;
  static constexpr int COLUMNS = 80;

  ScriptedConsole();

  // Queues key codes as the keyboard gives them: a character, or 0 followed
  // by a scan code. Ctrl-C (3) is the break, as on the terminal.
  void QueueKeys(std::string_view codes);
  // Makes the first write after the keys queued so far fail with `errorNumber`.
  void QueueOutputFailure(int errorNumber);
  // Runs `action` when the dialogue has used the keys queued so far and
  // waits for the next one, e.g. to change a file while the dialogue runs.
  void QueueAction(std::function<void()> action);

  void ClearScreen() override;
  void WriteText(std::string_view text) override;
  void WriteLineEnd() override;
  void MoveCursor(int column, int row) override;
  int CursorRow() override { return row_; }
  bool ReadKey(std::uint8_t& code) override;
  bool ReadLine(std::string& line) override;
  void ShowBreak() override;
  ConsoleStatus Status() const override { return status_; }

  // What the test reads back. Rows and columns are 1-based; a row comes back
  // without its trailing blanks.
  std::string RowText(int row) const;
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  int clears = 0;
  int breaksShown = 0;
  // Set when the code under test waited for a key the script did not hold;
  // the console then stops as FAILED with EIO, as on a terminal that closed.
  bool ranOutOfKeys = false;

 private:
  struct Step {
    enum Kind : std::uint8_t { KEY, OUTPUT_FAILURE, ACTION } kind = KEY;
    int value = 0;  // the key code, or the errno of OUTPUT_FAILURE
    std::function<void()> action;
  };

  bool NextCode(std::uint8_t& code);
  bool WriteAllowed();
  void RunActions();
  void Put(char byte);
  void NewRow();

  std::array<std::array<char, COLUMNS>, ROWS> cells_{};
  int row_ = 1;
  int column_ = 1;
  std::deque<Step> script_;
  std::string previousLine_;
  ConsoleStatus status_;
};

}  // namespace veldrin
