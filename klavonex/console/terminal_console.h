// The console on a real terminal, through ncursesw.
//
// Cells are drawn as their code page 437 characters in UTF-8 with the 16
// text-mode colours; only changed cells are sent. Keys and the mouse (the
// terminal's xterm mouse reports) are read and decoded by the terminal
// layer. Ctrl-L and a resize repaint the whole screen; while the terminal is
// smaller than 80x25 a notice asks for more room and every press and key is
// dropped. On every way out (RestoreVideo, destruction, exit, SIGINT,
// SIGTERM, SIGHUP, a crash or quit signal) the terminal is given back as it
// was: normal screen, cursor shown, mouse reporting off. A terminal that
// hangs up ends the input for good (InputLost).
#pragma once

#include <memory>

#include "klavonex/console/console.h"

namespace klavonex {

class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void FlushScreen(const ScreenBuffer& screen) override;
  // MOUSE when standard input and output are a terminal whose terminfo
  // entry can address the cursor and reports the mouse; KEYBOARD_ONLY when
  // it only lacks the mouse. Works before EnterTextMode and draws nothing.
  MouseCheck ResetMouse() override;
  void PollMouse(MouseState& mouse) override;
  void ShowMouseCursor() override;
  void HideMouseCursor() override;
  bool EnterTextMode() override;
  void RestoreVideo() override;
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  void ClickSound() override;
  void ShowNotice(std::string_view text) override;
  bool InputLost() const override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace klavonex
