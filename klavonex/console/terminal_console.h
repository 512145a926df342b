// The console on a real terminal, through ncursesw.
//
// Cells are drawn as their code page 437 characters in UTF-8 with the 16
// text-mode colours; only changed cells are sent. The mouse comes through
// the terminal's xterm mouse reporting. On every way out (RestoreVideo,
// destruction, SIGINT, SIGTERM, SIGHUP, a crash signal) the terminal is
// given back as it was: normal screen, cursor shown, mouse reporting off.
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
  // True when standard input and output are a terminal whose terminfo entry
  // supports mouse reporting. Works before EnterTextMode.
  bool ResetMouse() override;
  void PollMouse(MouseState& mouse) override;
  void ShowMouseCursor() override;
  void HideMouseCursor() override;
  bool EnterTextMode() override;
  void RestoreVideo() override;
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;
  void ClickSound() override;
  void ShowNotice(std::string_view text) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace klavonex
