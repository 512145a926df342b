/*
 * Replays queued mouse states and keys in order and keeps every flushed screen for the test to
 * inspect. PollMouse and ReadKey each recompute InputLost from what is left when they read, so a
 * script refilled after running out counts as live again.
 */
#include "klavonex/console/scripted_console.h"

#include "platform/terminal/keys.h"

namespace klavonex {

void ScriptedConsole::QueueMouse(int row, int column, bool left, bool right) {
  MouseState state;
  state.row = static_cast<std::uint16_t>(row);
  state.column = static_cast<std::uint16_t>(column);
  state.left = left ? 1 : 0;
  state.right = right ? 1 : 0;
  mouse_.push_back(state);
}

void ScriptedConsole::QueueClick(int row, int column, bool right) {
  QueueMouse(row, column, !right, right);
  // The release at the same cell leaves both buttons up, so a click reads as a press followed by a
  // release.
  QueueMouse(row, column, false, false);
}

void ScriptedConsole::QueueKeys(const std::string& keys) {
  for (char k : keys) keys_.push_back(static_cast<std::uint8_t>(k));
}

void ScriptedConsole::QueueKeysTypedAhead(const std::string& keys) {
  for (char k : keys) typedAhead_.push_back(static_cast<std::uint8_t>(k));
}

void ScriptedConsole::FlushScreen(const ScreenBuffer& screen) {
  flushes.push_back(screen);
}

void ScriptedConsole::PollMouse(MouseState& mouse) {
  // Keys in the keyboard buffer are input still to come for a loop that
  // polls the mouse and asks KeyWaiting between polls.
  inputLost_ = mouse_.empty() && typedAhead_.empty();
  if (mouse_.empty()) {
    last_.left = 0;
    // With the script used up, the pointer stays on its last cell but both buttons go up.
    last_.right = 0;
  } else {
    last_ = mouse_.front();
    mouse_.pop_front();
  }
  mouse = last_;
}

std::uint8_t ScriptedConsole::ReadKey() {
  std::deque<std::uint8_t>& queue = typedAhead_.empty() ? keys_ : typedAhead_;
  inputLost_ = queue.empty();
  if (inputLost_) return platform::CODE_ENTER;
  std::uint8_t key = queue.front();
  queue.pop_front();
  return key;
}

}  // namespace klavonex
