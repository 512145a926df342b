// A console for tests: mouse states and keys are queued in, each flush is
// recorded. Drives the editor deterministically without a terminal.
//
// A plain queue: a read that finds the script used up sees the end of input,
// as on a terminal that closed (InputLost, buttons up, Enter), so every
// waiting loop ends.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "klavonex/console/console.h"

namespace klavonex {

class ScriptedConsole : public Console {
 public:
  // Queues one mouse state; PollMouse returns them in order.
  void QueueMouse(int row, int column, bool left, bool right);
  // A left or right press at a cell followed by its release.
  void QueueClick(int row, int column, bool right = false);
  // Keys typed while the program waits for them: ReadKey returns them in
  // order, but they are not "waiting" before the program starts to read.
  void QueueKeys(const std::string& keys);
  // Keys already in the keyboard buffer: KeyWaiting is true while any is
  // left, and ReadKey returns them before the queued ones.
  void QueueKeysTypedAhead(const std::string& keys);

  void FlushScreen(const ScreenBuffer& screen) override;
  MouseCheck ResetMouse() override { return {mouseSupport, terminalType}; }
  void PollMouse(MouseState& mouse) override;
  void ShowMouseCursor() override { ++pointerShown; }
  void HideMouseCursor() override { ++pointerHidden; }
  bool EnterTextMode() override {
    inTextMode = true;
    return true;
  }
  void RestoreVideo() override { inTextMode = false; }
  bool KeyWaiting() override { return !typedAhead_.empty(); }
  std::uint8_t ReadKey() override;
  void ClickSound() override { ++clicks; }
  void ShowNotice(std::string_view text) override { notices.emplace_back(text); }
  bool InputLost() const override { return inputLost_; }

  // What the test reads back.
  // What ResetMouse reports, one value for each kind of display.
  MouseSupport mouseSupport = MouseSupport::MOUSE;
  std::string terminalType = "scripted";
  bool inTextMode = false;
  std::vector<ScreenBuffer> flushes;  // every flushed picture, in order
  std::vector<std::string> notices;
  int clicks = 0;
  int pointerShown = 0;
  int pointerHidden = 0;

 private:
  std::deque<MouseState> mouse_;
  MouseState last_;
  std::deque<std::uint8_t> typedAhead_;
  std::deque<std::uint8_t> keys_;
  bool inputLost_ = false;
};

}  // namespace klavonex
