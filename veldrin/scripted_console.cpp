/*
 * Replays a queue of steps (keys, output failures and actions) against an 80x25 array of cells, so
 * a test can drive the dialogue and read back what it drew. Writes go through WriteAllowed, which
 * turns a failure step at the front of the queue into FAILED with its errno. Reads go through
 * NextCode, which first runs any queued actions and then gives the next key; Ctrl-C becomes BREAK,
 * and an empty queue becomes FAILED with EIO. Once the state leaves OPEN, ClearScreen, WriteText,
 * WriteLineEnd and MoveCursor do nothing.
 */
#include "veldrin/scripted_console.h"

#include <cerrno>

#include "veldrin/keyboard.h"

namespace veldrin {

ScriptedConsole::ScriptedConsole() {
  // cells_ starts zeroed; the rows are filled with blanks so that RowText's trimming of trailing
  // spaces finds where the text ends.
  for (auto& row : cells_) row.fill(' ');
}

void ScriptedConsole::QueueKeys(std::string_view codes) {
  // Each byte becomes its own KEY step, so an extended key, a 0 byte followed by its scan byte, is
  // two steps that NextCode reads one at a time.
  for (char c : codes) script_.push_back(Step{Step::KEY, static_cast<std::uint8_t>(c), {}});
}

void ScriptedConsole::QueueOutputFailure(int errorNumber) {
  // The failure sits behind the keys already queued, so it fires only after the dialogue has used
  // those keys and then writes.
  script_.push_back(Step{Step::OUTPUT_FAILURE, errorNumber, {}});
}

void ScriptedConsole::QueueAction(std::function<void()> action) {
  script_.push_back(Step{Step::ACTION, 0, std::move(action)});
}

bool ScriptedConsole::WriteAllowed() {
  if (status_.state != ConsoleState::OPEN) return false;
  // The first write that reaches the failure step uses it up. If a read reaches it first, NextCode
  // calls this method so the console fails the same way.
  if (!script_.empty() && script_.front().kind == Step::OUTPUT_FAILURE) {
    status_.state = ConsoleState::FAILED;
    status_.errorNumber = script_.front().value;
    script_.pop_front();
    return false;
  }
  return true;
}

void ScriptedConsole::RunActions() {
  while (!script_.empty() && script_.front().kind == Step::ACTION) {
    // The action is moved out and popped before it runs, so any steps the action queues go behind
    // the rest of the queue.
    std::function<void()> action = std::move(script_.front().action);
    script_.pop_front();
    action();
  }
}

void ScriptedConsole::NewRow() {
  column_ = 1;
  // Below the bottom row the screen scrolls instead: every row moves up one, the last is blanked,
  // and row_ stays at 25.
  if (row_ < ROWS) {
    ++row_;
    return;
  }
  for (int r = 0; r + 1 < ROWS; ++r) cells_[r] = cells_[r + 1];
  cells_[ROWS - 1].fill(' ');
}

// Like a terminal, the cursor stays past the last column of a full row
// until the next character wraps it.
void ScriptedConsole::Put(char byte) {
  // column_ reaches 81 after column 80 is filled, and the wrap happens only when another byte
  // arrives. So 80 bytes followed by WriteLineEnd move down one row, not two.
  if (column_ > COLUMNS) NewRow();
  cells_[row_ - 1][column_ - 1] = byte;
  ++column_;
}

void ScriptedConsole::ClearScreen() {
  if (!WriteAllowed()) return;
  for (auto& row : cells_) row.fill(' ');
  row_ = 1;
  column_ = 1;
  ++clears;
}

void ScriptedConsole::WriteText(std::string_view text) {
  if (!WriteAllowed()) return;
  for (char c : text) Put(c);
}

void ScriptedConsole::WriteLineEnd() {
  if (WriteAllowed()) NewRow();
}

void ScriptedConsole::MoveCursor(int column, int row) {
  if (!WriteAllowed()) return;
  // Each coordinate out of range is ignored on its own: MoveCursor(0, 5) changes only the row.
  if (column >= 1 && column <= COLUMNS) column_ = column;
  if (row >= 1 && row <= ROWS) row_ = row;
}

bool ScriptedConsole::NextCode(std::uint8_t& code) {
  RunActions();
  if (status_.state != ConsoleState::OPEN) return false;
  if (!script_.empty() && script_.front().kind == Step::OUTPUT_FAILURE) {
    // A read that meets a queued output failure fails the console just as a write would.
    WriteAllowed();
    return false;
  }
  if (script_.empty()) {
    // The end of the script is the end of input, as when a terminal closes.
    ranOutOfKeys = true;
    status_.state = ConsoleState::FAILED;
    status_.errorNumber = EIO;
    return false;
  }
  code = static_cast<std::uint8_t>(script_.front().value);
  script_.pop_front();
  // Ctrl-C is used up and reported as BREAK; it is never handed to the caller as a key.
  if (code == platform::CODE_CTRL_C) {
    status_.state = ConsoleState::BREAK;
    return false;
  }
  return true;
}

bool ScriptedConsole::ReadKey(std::uint8_t& code) {
  return NextCode(code);
}

bool ScriptedConsole::ReadLine(std::string& line) {
  // After a full row the line starts on the next one.
  EchoPlacement echo{ROWS, COLUMNS, row_, column_};
  if (column_ > COLUMNS) echo = EchoPlacement{ROWS, COLUMNS, row_ + 1, 1};
  LineEditor editor(previousLine_, LINE_INPUT_LIMIT);
  while (true) {
    KeyPress key;
    if (!NextCode(key.code)) return false;
    // An extended key comes as code 0 and then its scan code, which a second NextCode reads into
    // key.scan.
    if (key.code == 0 && !NextCode(key.scan)) return false;
    LineEdit edit = editor.Apply(key);
    // The cursor goes back to where the kept text ends, blanks over the erased cells, and returns
    // there so the next echoed character lands in place.
    if (edit.erased > 0) {
      auto [column, row] = echo.Place(editor.typed().size());
      MoveCursor(column, row);
      for (std::size_t i = 0; i < edit.erased; ++i) Put(' ');
      MoveCursor(column, row);
    }
    WriteText(edit.appended);
    echo.Echoed(editor.typed().size());
    if (edit.finished) {
      line = editor.typed();
      previousLine_ = line;
      WriteLineEnd();
      // If an output failure was hit while echoing, the line counts as unread even though `line`
      // was filled.
      return status_.state == ConsoleState::OPEN;
    }
  }
}

void ScriptedConsole::ShowBreak() {
  if (status_.state == ConsoleState::FAILED) return;
  ++breaksShown;
  // Emptying the script drops any keys, failures and actions still queued, just as the terminal
  // discards typed-ahead input.
  script_.clear();
  // Put bypasses WriteAllowed, so ^C still appears while the state is BREAK.
  for (char c : std::string_view("^C")) Put(c);
  NewRow();
}

std::string ScriptedConsole::RowText(int row) const {
  std::string text(cells_[row - 1].begin(), cells_[row - 1].end());
  // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
  // is erased and "" comes back.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace veldrin
