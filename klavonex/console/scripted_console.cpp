#include "klavonex/console/scripted_console.h"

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
  QueueMouse(row, column, false, false);
}

void ScriptedConsole::QueueKeys(const std::string& keys) {
  for (char k : keys) keys_.push_back(static_cast<std::uint8_t>(k));
}

void ScriptedConsole::FlushScreen(const ScreenBuffer& screen) {
  flushes.push_back(screen);
}

void ScriptedConsole::PollMouse(MouseState& mouse) {
  if (!mouse_.empty()) {
    last_ = mouse_.front();
    mouse_.pop_front();
    idlePolls_ = 0;
  } else if (++idlePolls_ > idlePollLimit) {
    throw ScriptExhausted();
  }
  mouse = last_;
}

void ScriptedConsole::QueueKeysTypedAhead(const std::string& keys) {
  for (char k : keys) typedAhead_.push_back(static_cast<std::uint8_t>(k));
}

std::uint8_t ScriptedConsole::ReadKey() {
  if (!typedAhead_.empty()) {
    std::uint8_t key = typedAhead_.front();
    typedAhead_.pop_front();
    return key;
  }
  if (keys_.empty()) throw ScriptExhausted();
  std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace klavonex
