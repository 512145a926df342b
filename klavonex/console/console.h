// The text console: the only way the editor talks to screen, mouse and keys.
//
// Everything the editor shows is composed in the ScreenBuffer, 80x25 cells of
// (code page 437 character, attribute), and shown in one piece by
// FlushScreen. Input is polled: nothing arrives by callback. The terminal
// implementation is TerminalConsole (terminal_console.h); tests use
// ScriptedConsole (scripted_console.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace klavonex {

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLUMNS = 80;

// 4000 bytes: cell (r, c) is at byte r * 160 + c * 2; byte 0 is the code page
// 437 character, byte 1 the attribute (bits 0-3 foreground, 4-6 background,
// 7 blink).
struct ScreenBuffer {
  std::array<std::uint8_t, SCREEN_ROWS * SCREEN_COLUMNS * 2> bytes{};

  static bool OnScreen(int row, int column) {
    return row >= 0 && row < SCREEN_ROWS && column >= 0 && column < SCREEN_COLUMNS;
  }
  // Writes one cell; cells outside the screen are dropped.
  void Put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    if (!OnScreen(row, column)) return;
    bytes[row * 160 + column * 2] = character;
    bytes[row * 160 + column * 2 + 1] = attribute;
  }
  void SetAttribute(int row, int column, std::uint8_t attribute) {
    if (OnScreen(row, column)) bytes[row * 160 + column * 2 + 1] = attribute;
  }
  std::uint8_t Character(int row, int column) const { return bytes[row * 160 + column * 2]; }
  std::uint8_t Attribute(int row, int column) const { return bytes[row * 160 + column * 2 + 1]; }
  // Every cell: character 0x20, attribute 0x00.
  void Clear() {
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      bytes[i] = 0x20;
      bytes[i + 1] = 0x00;
    }
  }
};

// The keyboard focus's attribute: black on light grey, which no box palette
// uses and which reads on red entries and black rows. A terminal without
// colours shows it reversed like the entries around it, so it is also
// underlined there.
constexpr std::uint8_t FOCUS_ATTRIBUTE = 0x70;

// The last polled mouse state: the cell under the pointer and two buttons.
struct MouseState {
  // 0..79 and 0..24; 80 and 25 for a pointer right of or below the 80x25
  // picture in a larger window, which is outside every box.
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  std::uint16_t left = 0;   // 1 while the left button is down
  std::uint16_t right = 0;  // 1 while the right button is down
};

// What ResetMouse found: whether the editor can run on this display at
// all, and whether with a pointer or from the keyboard alone.
enum class MouseSupport {
  MOUSE,              // a pointing device is usable
  KEYBOARD_ONLY,      // the screen works but reports no pointer: keys only
  NOT_A_TERMINAL,     // standard input or output is not a terminal
  UNUSABLE_TERMINAL,  // the terminal type is unknown or cannot show a screen
};

struct MouseCheck {
  MouseSupport support = MouseSupport::MOUSE;
  // The terminal type the display was looked up by (TERM), empty when none
  // was set: the refusal message names it.
  std::string terminalType;

  bool Refused() const {
    return support == MouseSupport::NOT_A_TERMINAL || support == MouseSupport::UNUSABLE_TERMINAL;
  }
};

class Console {
 public:
  virtual ~Console() = default;

  // Makes the visible picture equal to the whole buffer.
  virtual void FlushScreen(const ScreenBuffer& screen) = 0;
  // Finds out whether the display can be used and has a pointing device.
  virtual MouseCheck ResetMouse() = 0;
  // Reads pointer cell and buttons into `mouse`. May wait briefly for input,
  // so polling loops never spin.
  virtual void PollMouse(MouseState& mouse) = 0;
  virtual void ShowMouseCursor() = 0;
  virtual void HideMouseCursor() = 0;
  // Takes over the display for the 80x25 screen with the text cursor hidden.
  virtual bool EnterTextMode() = 0;
  // Gives the display back as it was before EnterTextMode.
  virtual void RestoreVideo() = 0;
  // True when a key press is waiting; does not wait.
  virtual bool KeyWaiting() = 0;
  // Waits for one key press: 8-bit code page 437 code, Enter 13 (keypad Enter
  // too), Backspace 8, Tab 9, Esc 27; a key without a character arrives as 0
  // followed by its PC scan code (a modified key as its plain one).
  virtual std::uint8_t ReadKey() = 0;
  // The feedback of a left press (a short tone on the PC).
  virtual void ClickSound() = 0;
  // Shows a one-line notice over the screen while the editor runs, such as
  // the message about a box too big for the screen; the next flush covers it.
  virtual void ShowNotice(std::string_view text) = 0;
  // True once input has ended for good: the terminal hung up, or input
  // reached its end or failed. From then on PollMouse returns at once with
  // both buttons up, KeyWaiting is false and ReadKey gives Enter (13) at
  // once, so every waiting loop ends.
  virtual bool InputLost() const = 0;
  // The break signal (SIGINT, SIGTERM or SIGHUP) that ended the input, so
  // the program can save what it must and end with that signal's status;
  // 0 when none did. InputLost is true from the moment one arrives.
  virtual int EndingSignal() const { return 0; }
};

}  // namespace klavonex
