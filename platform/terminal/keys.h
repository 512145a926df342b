// Keys as both interactive programs see them: the PC way, whatever the
// terminal sent. A character is its code page byte, a control key its
// control code, and a key without a character is code 0 with its PC scan
// code. The names below are the only ones the programs use for them.
#pragma once

#include <cstdint>

namespace platform {

struct KeyPress {
  // The character (code page byte) or control code; 0 for a key without a
  // character.
  std::uint8_t code = 0;
  // For code 0: the PC scan code with the modifiers folded in as the PC
  // keyboard does (Ctrl-Left 115, Alt-Q 16).
  std::uint8_t scan = 0;
  // For code 0: the scan code of the same key without modifiers, or 0 when
  // there is none (Alt with a letter).
  std::uint8_t plainScan = 0;

  bool extended() const { return code == 0; }
  bool operator==(const KeyPress& other) const { return code == other.code && scan == other.scan; }
};

// Control codes and characters the programs act on.
constexpr std::uint8_t CODE_CTRL_A = 1;
constexpr std::uint8_t CODE_CTRL_C = 3;
constexpr std::uint8_t CODE_CTRL_D = 4;
constexpr std::uint8_t CODE_CTRL_F = 6;
constexpr std::uint8_t CODE_BACKSPACE = 8;
constexpr std::uint8_t CODE_TAB = 9;
constexpr std::uint8_t CODE_LINE_FEED = 10;  // what some terminals send for Enter
constexpr std::uint8_t CODE_CTRL_L = 12;
constexpr std::uint8_t CODE_ENTER = 13;
constexpr std::uint8_t CODE_CTRL_S = 19;
constexpr std::uint8_t CODE_ESCAPE = 27;
constexpr std::uint8_t CODE_SPACE = 32;
constexpr std::uint8_t CODE_DELETE_CHAR = 127;  // what most terminals send for Backspace

// PC scan codes of keys without a character, pressed alone.
constexpr std::uint8_t SCAN_SHIFT_TAB = 15;
constexpr std::uint8_t SCAN_F1 = 59;
constexpr std::uint8_t SCAN_F2 = 60;
constexpr std::uint8_t SCAN_F3 = 61;
constexpr std::uint8_t SCAN_F4 = 62;
constexpr std::uint8_t SCAN_F5 = 63;
constexpr std::uint8_t SCAN_F6 = 64;
constexpr std::uint8_t SCAN_F7 = 65;
constexpr std::uint8_t SCAN_F8 = 66;
constexpr std::uint8_t SCAN_F9 = 67;
constexpr std::uint8_t SCAN_F10 = 68;
constexpr std::uint8_t SCAN_HOME = 71;
constexpr std::uint8_t SCAN_UP = 72;
constexpr std::uint8_t SCAN_PAGE_UP = 73;
constexpr std::uint8_t SCAN_LEFT = 75;
constexpr std::uint8_t SCAN_CENTER = 76;  // keypad 5 without Num Lock
constexpr std::uint8_t SCAN_RIGHT = 77;
constexpr std::uint8_t SCAN_END = 79;
constexpr std::uint8_t SCAN_DOWN = 80;
constexpr std::uint8_t SCAN_PAGE_DOWN = 81;
constexpr std::uint8_t SCAN_INSERT = 82;
constexpr std::uint8_t SCAN_DELETE = 83;
constexpr std::uint8_t SCAN_F11 = 133;
constexpr std::uint8_t SCAN_F12 = 134;
// Alt with a letter: no plain key (plainScan 0).
constexpr std::uint8_t SCAN_ALT_E = 18;
constexpr std::uint8_t SCAN_ALT_U = 22;

}  // namespace platform
