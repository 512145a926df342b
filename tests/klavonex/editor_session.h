// A running editor in a pseudo-terminal for end-to-end tests: starts the
// real klavonex in a temporary directory and works it with mouse presses
// and releases as a terminal sends them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_terminal.h"

namespace testsupport {

class EditorSession : public ::testing::Test {
 protected:
  static constexpr int LEFT = 1;
  static constexpr int RIGHT = 3;
  static constexpr int DARK_GREY = 8;  // the letters of a pressed entry

  // Starts the editor in the temporary directory and waits for `text`.
  ::testing::AssertionResult Start(const std::string& text) {
    if (!terminal.Start({KLAVONEX_BINARY}, dir.path())) {
      return ::testing::AssertionFailure() << "cannot start";
    }
    if (!terminal.WaitForText(text)) {
      return ::testing::AssertionFailure() << "no \"" << text << "\" on:\n"
                                           << terminal.ScreenText();
    }
    terminal.Settle(60);  // the rest of the first picture may still be on its way
    return ::testing::AssertionSuccess();
  }

  // A left press on an entry, held until the entry shows pressed (dark grey
  // letters), then let go.
  ::testing::AssertionResult ClickEntry(int row, int column) {
    // A box below the top one shows its entries in the same dark grey: wait
    // until the entry is drawn in a top box before pressing it.
    terminal.WaitUntil([&] { return terminal.Cell(row, column).fg != DARK_GREY; });
    terminal.MouseMove(row, column);
    terminal.MouseButton(LEFT, true);
    bool pressed = terminal.WaitUntil([&] { return terminal.Cell(row, column).fg == DARK_GREY; });
    terminal.MouseButton(LEFT, false);
    if (!pressed) {
      return ::testing::AssertionFailure()
             << "entry at " << row << "," << column << " not pressed:\n"
             << terminal.ScreenText();
    }
    terminal.Settle(60);
    return ::testing::AssertionSuccess();
  }

  // A left press where nothing shows it (off the entries, or a red row); the
  // editor reads input every 50 ms.
  void ClickElsewhere(int row, int column) {
    terminal.MouseMove(row, column);
    terminal.MouseButton(LEFT, true);
    terminal.Pump(150);
    terminal.MouseButton(LEFT, false);
    terminal.Settle(60);
  }

  bool WaitWithout(const std::string& text) {
    return terminal.WaitUntil([&] { return !terminal.ScreenContains(text); });
  }

  // Cells of a row as text; anything outside ASCII shows as '?'.
  std::string Text(int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      char32_t ch = terminal.Cell(row, column + i).ch;
      text += ch == 0 ? ' ' : ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    return text;
  }

  TempDir dir;
  PtyTerminal terminal;
};

}  // namespace testsupport
