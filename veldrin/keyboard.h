// Keys as the dialogue expects them, whatever the terminal sends: one code
// per key, and keys without a character as 0 followed by the PC scan code.
// Also the editing rules of a typed line. Both are pure logic, shared by the
// terminal and the scripted console.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace veldrin {

// One key press: `code` is the character (code page 865) or control code;
// 0 for a key without a character, whose PC scan code is then `scan`.
struct KeyPress {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;

  bool extended() const { return code == 0; }
  bool operator==(const KeyPress&) const = default;
};

constexpr std::uint8_t KEY_CTRL_A = 1;
constexpr std::uint8_t KEY_CTRL_C = 3;
constexpr std::uint8_t KEY_CTRL_D = 4;
constexpr std::uint8_t KEY_CTRL_F = 6;
constexpr std::uint8_t KEY_BACKSPACE = 8;
constexpr std::uint8_t KEY_ENTER = 13;
constexpr std::uint8_t KEY_CTRL_S = 19;
constexpr std::uint8_t KEY_ESCAPE = 27;
constexpr std::uint8_t KEY_DELETE_CHAR = 127;  // what most terminals send for Backspace

// Turns the bytes a terminal sends into key presses: UTF-8 characters into
// code page 865 bytes (characters the code page lacks are dropped), escape
// sequences of cursor and function keys into 0 and a scan code, and cursor
// position reports (ESC [ row ; column R) into reports. Unknown sequences
// are dropped whole, so their bytes never turn into keys.
class KeyDecoder {
 public:
  void Feed(std::string_view bytes);
  // Nothing more arrived after an Escape or a partial character: a lone
  // Escape is the Escape key, a partial character is dropped.
  void Resolve();
  // True while the bytes so far end in an unfinished sequence.
  bool waiting() const { return !pending_.empty(); }

  bool NextKey(KeyPress& key);
  bool NextPositionReport(int& row, int& column);

 private:
  void Decode(bool resolve);
  // Consumes one sequence at the start of pending_; false when incomplete.
  bool DecodeEscape(bool resolve);
  bool DecodeUtf8(bool resolve);

  std::string pending_;
  std::deque<KeyPress> keys_;
  std::deque<std::pair<int, int>> reports_;
};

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

}  // namespace veldrin
