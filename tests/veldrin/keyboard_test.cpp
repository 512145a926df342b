// Typed lines follow their editing rules, and their echo stays on the
// screen.
#include "veldrin/keyboard.h"

#include "veldrin/scripted_console.h"

#include <gtest/gtest.h>

#include <vector>

namespace veldrin {
namespace {

std::vector<KeyPress> Keys(std::string_view codes) {
  std::vector<KeyPress> keys;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    auto code = static_cast<std::uint8_t>(codes[i]);
    if (code == 0 && i + 1 < codes.size()) {
      keys.push_back({0, static_cast<std::uint8_t>(codes[++i])});
    } else {
      keys.push_back({code, 0});
    }
  }
  return keys;
}

TEST(LineEditor, EditingKeys) {
  struct Case {
    const char* name;
    std::string previous;
    std::string keys;
    std::string typed;
  };
  const Case cases[] = {
      {"plain text", "", "atdt", "atdt"},
      {"Backspace, DEL and Ctrl-S delete the last character", "",
       "abcd\x08\x7f\x13"
       "x",
       "ax"},
      {"deleting from nothing", "",
       "\x08\x13"
       "a",
       "a"},
      {"Esc and Ctrl-A delete all", "",
       "abc\x1b"
       "de\x01"
       "f",
       "f"},
      {"Ctrl-D copies one character of the previous line", "ATDT", "\x04\x04", "AT"},
      {"Ctrl-D continues from the position reached", "ATDT", "xy\x04", "xyD"},
      {"Ctrl-F copies the rest", "ATDT555", "AT\x06", "ATDT555"},
      {"nothing left to copy", "AB", "abc\x04\x06", "abc"},
      {"keys without a character do nothing", "", std::string("a\0H\0;b", 6), "ab"},
      {"other control keys do nothing", "",
       "a\t\x1a\x02\x05\x0c"
       "b",
       "ab"},
      {"code page characters are typed", "", "\x91\x9B\x86", "\x91\x9B\x86"},
  };
  for (const Case& c : cases) {
    LineEditor editor(c.previous, 126);
    for (KeyPress key : Keys(c.keys)) editor.Apply(key);
    EXPECT_EQ(editor.typed(), c.typed) << c.name;
  }
}

TEST(LineEditor, AtMostTheLimitIsTyped) {
  const std::string previous(200, 'p');
  LineEditor editor(previous, 126);
  for (int i = 0; i < 130; ++i) editor.Apply({'x', 0});
  EXPECT_EQ(editor.typed(), std::string(126, 'x'));

  LineEditor copying(previous, 126);
  copying.Apply({'a', 0});
  LineEdit edit = copying.Apply({platform::CODE_CTRL_F, 0});
  EXPECT_EQ(edit.appended.size(), 125u);
  EXPECT_EQ(copying.typed().size(), 126u);
}

TEST(LineEditor, ReportsWhatTheEchoMustShow) {
  LineEditor editor("", 126);
  EXPECT_EQ(editor.Apply({'a', 0}).appended, "a");
  editor.Apply({'b', 0});
  EXPECT_EQ(editor.Apply({platform::CODE_BACKSPACE, 0}).erased, 1u);
  editor.Apply({'c', 0});
  EXPECT_EQ(editor.Apply({platform::CODE_ESCAPE, 0}).erased, 2u);
  EXPECT_TRUE(editor.Apply({platform::CODE_ENTER, 0}).finished);
  EXPECT_EQ(editor.typed(), "");
}

TEST(EchoPlacement, ALineRunningPastTheBottomRowMovesItsStartUp) {
  EchoPlacement echo{25, 80, 25, 70};
  EXPECT_EQ(echo.Place(10), (std::pair<int, int>{80, 25}));
  echo.Echoed(12);  // the 12th character wrapped: the screen scrolled once
  EXPECT_EQ(echo.startRow, 24);
  EXPECT_EQ(echo.Place(11), (std::pair<int, int>{1, 25}));
  EXPECT_EQ(echo.Cursor(12), (std::pair<int, int>{2, 25}));
  // A full row keeps the cursor on it until the next character.
  EchoPlacement full{25, 80, 25, 71};
  full.Echoed(10);
  EXPECT_EQ(full.startRow, 25);
  EXPECT_EQ(full.Cursor(10), (std::pair<int, int>{81, 25}));
}

// The scripted console echoes a typed line by the same placement as the
// terminal: a line that wraps on the last row scrolls, and deleting back
// over the wrap stays inside the 25 rows.
TEST(ScriptedEcho, WrapsOnTheLastRowAndDeletesBackOverTheWrap) {
  ScriptedConsole console;
  console.MoveCursor(70, 25);
  console.WriteText("> ");
  console.QueueKeys("abcdefghijklmn\x08\x08\x08\x08\x08xy\r");
  std::string line;
  ASSERT_TRUE(console.ReadLine(line));
  EXPECT_EQ(line, "abcdefghixy");
  // Enter at the bottom scrolled once more.
  EXPECT_EQ(console.RowText(23).substr(69), "> abcdefghi");
  EXPECT_EQ(console.RowText(24), "xy");
  EXPECT_EQ(console.cursorRow(), 25);
  EXPECT_EQ(console.cursorColumn(), 1);
}

}  // namespace
}  // namespace veldrin
