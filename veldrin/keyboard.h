// The editing rules of a typed line, shared by the terminal and the scripted
// console. Keys come from the terminal layer (platform/terminal/keys.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/terminal/keys.h"

namespace veldrin {

using platform::KeyPress;

// What one key did to a typed line, for the echo.
struct LineEdit {
  std::size_t erased = 0;  // characters taken off the end
  std::string appended;    // characters added at the end
  bool finished = false;   // Enter
};

// The typed line and its editing rules. `previous` is the line typed before,
// which Ctrl-D and Ctrl-F copy from.
class LineEditor {
 public:
  LineEditor(const std::string& previous, std::size_t limit) : previous_(previous), limit_(limit) {}
  LineEdit Apply(KeyPress key);
  const std::string& typed() const { return typed_; }

 private:
  LineEdit Append(std::string_view text);

  const std::string& previous_;
  std::size_t limit_;
  std::string typed_;
};

// Where the characters of a typed line sit on a screen of `rows` by
// `columns` cells (1-based), echoed from (startColumn, startRow): a long line
// wraps at the right edge, and an echo that runs past the bottom row scrolls
// the screen and the line's start with it. The cursor stays on the last
// cell of a full row until the next character is written, as terminals do.
struct EchoPlacement {
  int rows = 25;
  int columns = 80;
  int startRow = 1;
  int startColumn = 1;

  // The cell (column, row) of the character at `offset`.
  std::pair<int, int> Place(std::size_t offset) const;
  // After the line has grown to `length` characters.
  void Echoed(std::size_t length);
  // Where the cursor is after `length` characters.
  std::pair<int, int> Cursor(std::size_t length) const;
};

}  // namespace veldrin
