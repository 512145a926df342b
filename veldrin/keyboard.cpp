/*
 * LineEditor applies one key at a time to the typed line, capping its length at the limit, and
 * reports what was erased or appended so the console can echo it. EchoPlacement maps character
 * offsets to screen cells, wrapping at the right edge and moving the start row up when the echo
 * scrolls past the bottom.
 */
#include "veldrin/keyboard.h"

namespace veldrin {

LineEdit LineEditor::Append(std::string_view text) {
  LineEdit edit;
  // Append is the only way the line grows, so typed_ never exceeds limit_. With a limit of 126 and
  // 124 characters typed, Ctrl-F with five characters left copies two.
  std::size_t room = limit_ - typed_.size();
  edit.appended = std::string(text.substr(0, room));
  typed_ += edit.appended;
  return edit;
}

LineEdit LineEditor::Apply(KeyPress key) {
  LineEdit edit;
  if (key.extended()) return edit;
  switch (key.code) {
    case platform::CODE_ENTER:
      edit.finished = true;
      return edit;
    case platform::CODE_BACKSPACE:
    case platform::CODE_DELETE_CHAR:
    case platform::CODE_CTRL_S:
      if (!typed_.empty()) {
        typed_.pop_back();
        edit.erased = 1;
      }
      return edit;
    case platform::CODE_ESCAPE:
    case platform::CODE_CTRL_A:
      edit.erased = typed_.size();
      typed_.clear();
      return edit;
    case platform::CODE_CTRL_D:
      if (typed_.size() < previous_.size()) return Append(previous_.substr(typed_.size(), 1));
      return edit;
    case platform::CODE_CTRL_F:
      if (typed_.size() < previous_.size()) return Append(previous_.substr(typed_.size()));
      return edit;
    default:
      // Codes below 0x20 not handled above are ignored; every other code is appended as one byte.
      if (key.code < 0x20) return edit;  // other control keys do nothing
      char c = static_cast<char>(key.code);
      return Append(std::string_view(&c, 1));
  }
}

std::pair<int, int> EchoPlacement::Place(std::size_t offset) const {
  // With startColumn 75, 80 columns and offset 10, the cell is 84, which gives column 5 on
  // startRow + 1.
  std::size_t cell = static_cast<std::size_t>(startColumn - 1) + offset;
  auto width = static_cast<std::size_t>(columns);
  return {static_cast<int>(cell % width) + 1, startRow + static_cast<int>(cell / width)};
}

void EchoPlacement::Echoed(std::size_t length) {
  if (length == 0) return;
  int lastRow = Place(length - 1).second;
  // With 25 rows, a last character on row 27 moves startRow up by 2.
  if (lastRow > rows) startRow -= lastRow - rows;
}

std::pair<int, int> EchoPlacement::Cursor(std::size_t length) const {
  if (length == 0) return Place(0);
  auto [column, row] = Place(length - 1);
  if (column < columns) return {column + 1, row};
  return {columns + 1, row};  // past the last column until the next character wraps
}

}  // namespace veldrin
