// The editor at the limits of its tables: the longest menu file, more box
// definitions than the index holds, lines longer than a line cell, more
// entries than the zone table, texts placed off the screen, a stack pushed
// past its slots and a directory longer than the file list. Each limit
// behaves as the code decides and nothing is written past a table (run
// under AddressSanitizer to see the latter).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "klavonex/actions/click_handler.h"
#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

std::string Repeat(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// Two digits, as the entries and boxes of these menus are numbered.
std::string Number(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

class LimitsTest : public testing::EditorFixture {
 protected:
  // A press at a cell after a full redraw, as the event loop hands it over;
  // a left press is released where it was made.
  void Press(int row, int column, bool right = false) {
    DrawAll();
    editor->mouse = MouseState{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row),
                               static_cast<std::uint16_t>(right ? 0 : 1),
                               static_cast<std::uint16_t>(right ? 1 : 0)};
    if (!right) console.QueueMouse(row, column, false, false);
    HandleClick(*editor);
  }
};

// 1999 significant lines, all of them the box `start`: its last entry is the
// script's last line, so the action line it would read is past the script.
// (Loading 1999 and refusing 2000 lines are tests of menu_script_test.cpp
// and program_test.cpp.)
TEST_F(LimitsTest, ABoxSpanningA1999LineMenuOpensDrawsAndTakesPresses) {
  LoadMenu("BOX start\nSIZE 80 25\nTITLE 'Long'\n" + Repeat("TEXT AT 1 1 'x'\n", 1995) +
           "ENTRY AT 2 2 'last'\n");
  ASSERT_EQ(editor->script.lineCount, MENU_LINE_LIMIT - 1);
  ASSERT_TRUE(Push("start"));
  EXPECT_EQ(Top().lastLine, MENU_LINE_LIMIT - 2);
  DrawAll();
  EXPECT_EQ(ScreenText(3, 3, 4), "last");
  ASSERT_EQ(editor->zones.zoneCount, 1);
  Press(3, 4);
  Press(3, 4, true);
  EXPECT_EQ(editor->stack.depth, 1);
}

// 300 definitions: the first 256 are indexed and open; the rest never do,
// not even under a name an indexed box has, and the last indexed box ends
// where the next BOX line stands.
TEST_F(LimitsTest, BoxesPastTheIndexNeverOpen) {
  std::string menu;
  for (int i = 0; i < 300; ++i) {
    const std::string name = i == 280 ? "b10" : "b" + std::to_string(i);
    menu += "BOX " + name + "\nTITLE '" + (i == 280 ? std::string("late") : Number(i)) + "'\n";
  }
  LoadMenu(menu);
  ASSERT_EQ(editor->script.boxCount, BOX_LIMIT);

  ASSERT_TRUE(Push("b255"));
  EXPECT_EQ(Top().lastLine, 2 * 255 + 1);
  EXPECT_EQ(Top().height, 3);
  EXPECT_FALSE(Push("b256"));
  EXPECT_FALSE(Push("b299"));
  ASSERT_TRUE(Push("b10"));
  EXPECT_EQ(Top().defLine, 20);  // the early definition
  EXPECT_EQ(Top().width, 4);
  EXPECT_EQ(editor->stack.depth, 2);
}

struct LongLineCase {
  const char* name;
  std::string line;  // the line after "BOX start"
  bool opens;
  const char* shown;  // on the box's first inner row
};

// A physical line is read in pieces of 198 characters and each piece is cut
// to 119: a text that does not close within that is no text, and a piece
// that begins a new directive is a line of its own.
TEST_F(LimitsTest, LinesOf500CharactersAreCutAndSplit) {
  const std::string quoted = "TEXT '" + std::string(493, 'a') + "'";
  std::string padded = "TEXT 'short'";
  padded.resize(500, ' ');
  std::string comment = "; " + std::string(196, '-') + "TEXT 'hidden'";
  comment.resize(500, ' ');
  const LongLineCase cases[] = {
      {"a text longer than the cell", quoted, false, ""},
      {"a short text, then blanks", padded, true, "short"},
      {"a comment whose second piece is a directive", comment, true, "hidden"},
  };
  for (const LongLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.line.size(), 500u);
    editor = std::make_unique<Editor>(console);
    editor->screen.Clear();
    LoadMenu("BOX start\n" + c.line + "\n");
    for (std::uint16_t i = 0; i < editor->script.lineCount; ++i) {
      EXPECT_LE(editor->script.Line(i).size(), MENU_LINE_CHARS);
    }
    ASSERT_EQ(Push("start"), c.opens);
    if (!c.opens) continue;
    DrawAll();
    EXPECT_EQ(ScreenText(1, 1, static_cast<int>(std::string(c.shown).size())), c.shown);
  }
}

TEST_F(LimitsTest, BoxNamesMatchUpTo91Characters) {
  const std::string longest(BOX_NAME_LIMIT, 'n');
  const std::string tooLong(BOX_NAME_LIMIT + 1, 'm');
  const std::string cut(500, 'c');  // the line keeps 115 of them
  LoadMenu("BOX " + longest + "\nTITLE 'a'\nBOX " + tooLong + "\nTITLE 'b'\nBOX " + cut +
           "\nTITLE 'c'\n");
  EXPECT_TRUE(Push(longest));
  EXPECT_FALSE(Push(tooLong));
  EXPECT_FALSE(Push(cut.substr(0, MENU_LINE_CHARS - 4)));
  EXPECT_FALSE(Push(cut));
  EXPECT_EQ(editor->stack.depth, 1);
}

// Sixty entries, three to a row: all are drawn, the first 50 act.
TEST_F(LimitsTest, EntriesPastTheZoneTableAreDrawnButDoNotAct) {
  std::string menu = "BOX start\nTITLE 'Sixty'\n";
  for (int i = 0; i < 60; ++i) {
    menu += std::string("ENTRY ") + (i % 3 != 0 ? "ADD " : "") + "' e" + Number(i) + "'\n" +
            "ACTION OPEN nosuchbox " + std::to_string(i) + "\n";
  }
  LoadMenu(menu);
  ASSERT_TRUE(Push("start"));
  ASSERT_EQ(Top().height, 23);
  DrawAll();
  EXPECT_EQ(editor->zones.zoneCount, ZONE_LIMIT);
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    const int row = 2 + i / 3, column = 1 + 4 * (i % 3);
    EXPECT_EQ(ScreenText(row, column, 4), " e" + Number(i));
    editor->bank.currentSlot = 999;
    Press(row, column + 2);
    EXPECT_EQ(editor->bank.currentSlot, i < ZONE_LIMIT ? i : 999);
  }
}

struct OffScreenCase {
  const char* name;
  const char* line;
  // The cells the line changes, all on one row, from `column` on.
  int row;
  int column;
  const char* shown;
  bool pressable;  // its visible cells open the box "mark"
};

// Texts and entries placed past each screen edge in a full-screen box: only
// their cells on the screen change, and an entry can be pressed only where
// its zone, which starts where its text starts and is as wide as the text
// measures, covers a visible cell.
TEST_F(LimitsTest, TextsPlacedPastTheScreenEdgesKeepToTheScreen) {
  const OffScreenCase cases[] = {
      {"left", "TEXT AT -3 5 'abcd'", 6, 0, "cd", false},
      {"right, through a text measured 0", "TEXT AT 77 5 '{Xabcd'", 6, 78, "Xa", false},
      {"top", "TEXT AT 5 -3 'abcd'", 0, 0, "", false},
      {"top, far", "TEXT AT 5 -99999 'abcd'", 0, 0, "", false},
      {"bottom", "TEXT AT 5 24 'abcd'", 0, 0, "", false},
      {"left, far", "TEXT AT -99999 3 'abcd'", 0, 0, "", false},
      // The zone starts off the screen, at column 65535 in 16 bits.
      {"an entry over the left edge", "ENTRY AT -2 7 'abcd'\nACTION OPEN mark", 8, 0, "bcd", false},
      {"an entry over the right edge", "ENTRY AT 76 7 'abcd'\nACTION OPEN mark", 8, 77, "abc",
       true},
      {"an entry measured 0 at the edge", "ENTRY AT 77 7 '{Xabc'\nACTION OPEN mark", 8, 78, "Xa",
       false},
  };
  const std::string base = "BOX start\nSIZE 80 25\nTITLE 'Edges'\n";
  const std::string mark = "BOX mark\nPOSITION 30 10\nTITLE 'pressed'\n";
  LoadMenu(base + mark);
  ASSERT_TRUE(Push("start"));
  DrawAll();
  const ScreenBuffer plain = editor->screen;

  for (const OffScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    editor = std::make_unique<Editor>(console);
    editor->screen.Clear();
    LoadMenu(base + c.line + "\n" + mark);
    ASSERT_TRUE(Push("start"));
    DrawAll();
    const std::string shown = c.shown;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
      for (int column = 0; column < SCREEN_COLUMNS; ++column) {
        const bool changed = row == c.row && column >= c.column &&
                             column < c.column + static_cast<int>(shown.size());
        if (changed) {
          EXPECT_EQ(editor->screen.Character(row, column), shown[column - c.column]) << column;
        } else {
          EXPECT_EQ(editor->screen.Character(row, column), plain.Character(row, column))
              << row << "," << column;
        }
      }
    }
    for (int column = c.column; column < c.column + static_cast<int>(shown.size()); ++column) {
      editor->stack.depth = 1;
      Press(c.row, column);
      EXPECT_EQ(editor->stack.depth, c.pressable ? 2 : 1) << column;
    }
  }
}

// A box that opens itself, pressed 300 times: the stack fills its 256
// slots, further pushes change nothing, and the full stack still closes
// and quits.
TEST_F(LimitsTest, ABoxOpeningItselfFillsTheStackAndNoMore) {
  LoadMenu(
      "BOX start\nTITLE 'Self'\nENTRY 'again'\nACTION OPEN start 7\nHELP start\n"
      "ENTRY 'close'\nACTION CLOSE\nENTRY 'quit'\nACTION QUIT\n");
  ASSERT_TRUE(Push("start"));
  for (int i = 1; i <= 300; ++i) {
    Press(2, 1);
    ASSERT_EQ(editor->stack.depth, std::min(1 + i, static_cast<int>(STACK_SLOTS))) << i;
  }
  EXPECT_EQ(editor->bank.currentSlot, 7);  // OPEN still takes its slot number
  Press(2, 1, true);                       // the help box cannot be pushed either
  EXPECT_EQ(editor->stack.depth, STACK_SLOTS);
  Press(3, 1);
  EXPECT_EQ(editor->stack.depth, STACK_SLOTS - 1);
  Press(4, 1);
  EXPECT_EQ(editor->stack.depth, 0);
}

// 1500 files for a list of 1000: the list is full, its file rows are sorted
// among themselves, and the box scrolls to the last of them and picks it.
TEST_F(LimitsTest, AFileBoxListsTheFirst1000EntriesAndScrollsToTheBottom) {
  ASSERT_EQ(mkdir(dir.File("data").c_str(), 0755), 0);
  for (int i = 0; i < 1500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "data/F%04d.RAW", i);
    dir.Write(name, "");
  }
  std::string rows;
  for (int n = 0; n < LIST_ROWS; ++n) {
    rows += "ENTRY '{N" + std::to_string(n) + "'\nACTION COPY " + std::to_string(n) + "\n";
  }
  LoadMenu("BOX files\nDIRECTORY *.RAW\nTITLE 'Files {C'\n" + rows +
           "ENTRY 'Bottom'\nACTION BOTTOM\nENTRY ADD ' Down'\nACTION DOWN 5\n"
           "ENTRY ADD ' Middle'\nACTION MIDDLE\nENTRY ADD ' Up'\nACTION UP 1000\n");
  ASSERT_EQ(chdir(dir.File("data").c_str()), 0);
  ASSERT_TRUE(Push("files"));
  const FileList& list = editor->browser.fileList;
  ASSERT_EQ(list.count, LIST_CAPACITY);
  EXPECT_EQ(list.entries[0].kind, KIND_DIRECTORY);  // ".."
  std::set<std::string> names;
  for (std::uint16_t i = 1; i < list.count; ++i) {
    ASSERT_EQ(list.entries[i].kind, KIND_FILE);
    names.insert(list.entries[i].name.data());
    if (i > 1) {
      EXPECT_LT(std::string(list.entries[i - 1].name.data()), list.entries[i].name.data());
    }
  }
  EXPECT_EQ(names.size(), LIST_CAPACITY - 1u);

  const int buttons = 2 + LIST_ROWS;  // the row of the scroll entries
  Press(buttons, 1);                  // Bottom
  EXPECT_EQ(list.top, LIST_CAPACITY - LIST_ROWS);
  DrawAll();
  for (int n = 0; n < LIST_ROWS; ++n) {
    EXPECT_EQ(ScreenText(2 + n, 1, 12), list.entries[list.top + n].name.data()) << n;
  }
  Press(2 + LIST_ROWS - 1, 1);  // the last row
  EXPECT_EQ(std::string(editor->browser.fileNameField.data()),
            list.entries[LIST_CAPACITY - 1].name.data());
  Press(buttons, 8);  // Down 5 from the bottom
  EXPECT_EQ(list.top, LIST_CAPACITY - LIST_ROWS);
  Press(buttons, 14);  // Middle
  EXPECT_EQ(list.top, LIST_CAPACITY / 2);
  Press(buttons, 20);  // Up 1000
  EXPECT_EQ(list.top, 0);
}

}  // namespace
}  // namespace klavonex
