// Keys in the event loop on the scripted console: keys typed while the loop
// waits for a button are acted on between clicks, the focus is drawn only
// once a key has moved it, and a click moves it.
#include <gtest/gtest.h>

#include <string>

#include "klavonex/program/program.h"
#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

using testing::EditorFixture;

class KeyboardLoopTest : public EditorFixture {
 protected:
  static int FocusCells(const ScreenBuffer& screen) {
    int cells = 0;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
      for (int c = 0; c < SCREEN_COLUMNS; ++c) cells += screen.Attribute(r, c) == FOCUS_ATTR;
    }
    return cells;
  }
};

// The start box covers the screen; the popup closes on a press outside it.
constexpr char MENU[] =
    "BOX start\nSIZE 80 25\nTITLE 'Main'\n"
    "ENTRY 'First'\nACTION TOP\n"
    "ENTRY 'Open'\nACTION OPEN popup\n"
    "ENTRY 'Quit'\nACTION QUIT\n"
    "BOX popup\nPOSITION 30 10\nTITLE 'Popup'\nENTRY 'Shut'\nACTION CLOSE\nOUTSIDE CLOSE\n";

const std::string ENTER = "\r";
const std::string ESCAPE = "\x1b";
const std::string TAB = "\t";
const std::string SHIFT_TAB = std::string("\0\x0f", 2);
const std::string DOWN = std::string("\0\x50", 2);

TEST_F(KeyboardLoopTest, KeysWorkTheMenuAndTheFocusShowsFromTheFirstMove) {
  LoadMenu(MENU);
  // Open the popup from 'Open', leave it with Esc: the focus is back on
  // 'Open', so Down reaches 'Quit'.
  console.QueueKeysTypedAhead(TAB + ENTER + ESCAPE + DOWN + ENTER);
  ASSERT_TRUE(RunEventLoop(*editor));
  EXPECT_EQ(editor->stack.depth, 0);
  // Frames: start; after Tab; 'Open' pressed; popup; after Esc; after Down;
  // 'Quit' pressed.
  ASSERT_EQ(console.flushes.size(), 7u);
  EXPECT_EQ(FocusCells(console.flushes[0]), 0);
  EXPECT_EQ(console.flushes[1].Attribute(3, 1), FOCUS_ATTR);  // 'Open'
  EXPECT_EQ(FocusCells(console.flushes[1]), 4);
  EXPECT_EQ(console.flushes[2].Attribute(3, 1), PRESSED_ENTRY_ATTR);
  EXPECT_EQ(console.flushes[3].Character(11, 31), 'P');
  EXPECT_EQ(console.flushes[3].Attribute(12, 31), FOCUS_ATTR);  // 'Shut'
  EXPECT_EQ(console.flushes[4].Attribute(3, 1), FOCUS_ATTR);
  EXPECT_EQ(console.flushes[5].Attribute(4, 1), FOCUS_ATTR);  // 'Quit'
  EXPECT_EQ(FocusCells(console.flushes[5]), 4);
  EXPECT_EQ(console.clicks, 3);  // Enter, Esc and Enter sound as presses
}

TEST_F(KeyboardLoopTest, AMouseUserNeverSeesTheFocusAndAClickMovesIt) {
  LoadMenu(MENU);
  console.QueueClick(3, 1);    // 'Open'
  console.QueueClick(0, 0);    // outside the popup
  console.QueueClick(20, 60);  // off every entry: the focus stays
  // From 'Open', Tab reaches 'Quit'; from 'First' it would open the popup
  // again and the script would run out.
  console.QueueKeysTypedAhead(TAB + ENTER);
  ASSERT_TRUE(RunEventLoop(*editor));
  EXPECT_EQ(editor->stack.depth, 0);
  const std::size_t beforeTab = console.flushes.size() - 2;
  for (std::size_t i = 0; i < beforeTab; ++i) {
    EXPECT_EQ(FocusCells(console.flushes[i]), 0) << i;
  }
  EXPECT_EQ(console.flushes[beforeTab].Attribute(4, 1), FOCUS_ATTR);
}

TEST_F(KeyboardLoopTest, ShiftTabFromTheFirstEntryWrapsToTheLast) {
  LoadMenu(MENU);
  console.QueueKeysTypedAhead(SHIFT_TAB + " ");  // Space presses as Enter does
  ASSERT_TRUE(RunEventLoop(*editor));
  EXPECT_EQ(editor->stack.depth, 0);
}

}  // namespace
}  // namespace klavonex
