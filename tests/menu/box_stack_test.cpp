// Opening boxes: finding a definition, laying it out, fitting it on screen.
#include <gtest/gtest.h>

#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

using testing::EditorFixture;

// One layout case: the definition lines after "BOX b", whether it opens, and the row, column,
// height and width expected in slot 1 when it does.
struct LayoutCase {
  const char* name;
  std::string lines;  // the definition after "BOX b"
  bool opens;
  int row, column, height, width;
};

// Its helper presets the click in slot 0, which OLD positions read, and then opens "b" into slot
// 1.
class OpenBoxByNameTest : public EditorFixture {
 protected:
  // Opens "b" in slot 1 above a box clicked at column 12, row 5.
  bool OpenAboveClick(const std::string& lines) {
    // The box "below" is never opened; only its slot's click fields are set, so slot 0 acts as the
    // box the click was made in.
    LoadMenu("BOX below\nTITLE 'x'\nBOX b\n" + lines);
    editor->stack.boxes[0].clickColumn = 12;
    editor->stack.boxes[0].clickRow = 5;
    return OpenBoxByName(*editor, "b", 1);
  }
};

TEST_F(OpenBoxByNameTest, LaysOutAndPlacesTheBox) {
  // Sizes include the frame: 'Menu' is 4 wide, so the box is 6 by 3. A box that would pass the 80
  // by 25 screen is moved back: POSITION 70 20 with SIZE 20 8 ends at column 60, row 17. OLD is
  // the click (column 12, row 5), case-blind, and may carry a signed offset, so OLD3 is 15.
  // Numbered positions add up, but an OLD one replaces what came before.
  const LayoutCase cases[] = {
      {"title only", "TITLE 'Menu'\n", true, 0, 0, 3, 6},
      {"full screen", "POSITION 9 9\nSIZE 80 25\nTITLE 'x'\n", true, 0, 0, 25, 80},
      {"pushed up and left", "POSITION 70 20\nSIZE 20 8\nTITLE 'x'\n", true, 17, 60, 8, 20},
      {"column out of range", "POSITION 100 5\nTITLE 'x'\n", true, 5, 0, 3, 3},
      {"negative row", "POSITION 3 -1\nTITLE 'x'\n", true, 0, 3, 3, 3},
      {"positions add up", "POSITION 3 4\nPOSITION 1 1\nTITLE 'x'\n", true, 5, 4, 3, 3},
      {"old position", "POSITION OLD OLD+1\nTITLE 'x'\n", true, 6, 12, 3, 3},
      {"old minus", "POSITION OLD-2 old\nTITLE 'x'\n", true, 5, 10, 3, 3},
      {"old replaces", "POSITION 30 30\nPOSITION OLD3 OLD\nTITLE 'x'\n", true, 5, 15, 3, 3},
      {"lines only", "LINE\nLINE\n", false, 0, 0, 0, 0},
      {"blank 0 only", "BLANK 0\nBLANK -2\n", false, 0, 0, 0, 0},
      {"empty text", "TEXT ''\n", false, 0, 0, 0, 0},
      {"add joins a row", "TEXT 'ab'\nTEXT ADD 'cd'\n", true, 0, 0, 3, 6},
      {"blank columns then add", "BLANK 3\nTEXT ADD 'x'\n", true, 0, 0, 3, 6},
      {"add on an empty row", "TITLE 'abc'\nTEXT ADD 'x'\n", true, 0, 0, 4, 5},
      {"add center", "TEXT 'abc'\nENTRY ADD CENTER 'de'\n", true, 0, 0, 3, 7},
      {"center and right rows", "TEXT CENTER 'abcd'\nTEXT RIGHT 'x'\n", true, 0, 0, 4, 6},
      {"blank row", "TITLE 'x'\nBLANK\nTEXT 'y'\n", true, 0, 0, 5, 3},
      {"at sets the minimum width", "TITLE 'Menu'\nENTRY AT 5 3 'OK'\n", true, 0, 0, 3, 7},
      {"at sets the minimum height", "TITLE 'Menu'\nTEXT AT 0 6 'x'\n", true, 0, 0, 6, 6},
      {"size is only a minimum", "SIZE 2 2\nTEXT 'abc'\n", true, 0, 0, 3, 5},
      {"later size replaces", "SIZE 40 10\nSIZE 4 4\nTEXT 'abc'\n", true, 0, 0, 4, 5},
      {"field codes measure", "TEXT 'Bank {T'\n", true, 0, 0, 3, 17},
      {"unknown lines ignored", "ACTION QUIT\nHELP x\nTITLE 'x'\n", true, 0, 0, 3, 3},
      {"position needs two", "POSITION 5\nTITLE 'x'\n", false, 0, 0, 0, 0},
      {"size needs two", "SIZE 5\nTITLE 'x'\n", false, 0, 0, 0, 0},
      {"directory needs a pattern", "DIRECTORY\nTITLE 'x'\n", false, 0, 0, 0, 0},
      {"title needs text", "TITLE\n", false, 0, 0, 0, 0},
      {"text needs quotes", "TEXT abc\n", false, 0, 0, 0, 0},
      {"text needs text", "TEXT ADD\n", false, 0, 0, 0, 0},
      {"center needs quotes", "TEXT CENTER x\n", false, 0, 0, 0, 0},
      {"add then at is no placement", "TEXT ADD AT 1 'x'\n", false, 0, 0, 0, 0},
      {"at needs text", "ENTRY AT 1 2\n", false, 0, 0, 0, 0},
  };
  // Each case gets a fresh editor, so nothing from one layout carries into the next.
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    editor = std::make_unique<Editor>(console);
    ASSERT_EQ(OpenAboveClick(c.lines), c.opens);
    if (!c.opens) continue;
    const OpenBox& box = editor->stack.boxes[1];
    EXPECT_EQ(box.row, c.row);
    EXPECT_EQ(box.column, c.column);
    EXPECT_EQ(box.height, c.height);
    EXPECT_EQ(box.width, c.width);
  }
  // None of these boxes is too big for the screen, so no size notice may appear.
  EXPECT_TRUE(console.notices.empty());
}

TEST_F(OpenBoxByNameTest, RefusesABoxTooBigForTheScreenAfterShowingItsSize) {
  console.QueueKeys("x");
  // 79 characters plus the two frame columns make a box 81 wide, one past the screen.
  LoadMenu("BOX start\nTITLE 'x'\nBOX wide\nTEXT '" + std::string(79, 'w') + "'\n");
  ASSERT_TRUE(Push("start"));
  EXPECT_FALSE(Push("wide"));
  EXPECT_EQ(editor->stack.depth, 1);
  EXPECT_EQ(console.notices, std::vector<std::string>{"x 81   y 3"});
  EXPECT_FALSE(console.KeyWaiting());  // the key was taken
}

// Opening into a slot lays out the box but keeps what the slot already held about clicks and the
// double-press line.
TEST_F(OpenBoxByNameTest, KeepsTheSlotsClickAndActionLines) {
  LoadMenu("BOX start\nAUTOCLOSE\nTITLE 'x'\n");
  OpenBox& box = editor->stack.boxes[0];
  box.clickColumn = 7;
  box.doubleLine = 3;
  ASSERT_TRUE(OpenBoxByName(*editor, "start", 0));
  EXPECT_EQ(box.clickColumn, 7);
  EXPECT_EQ(box.doubleLine, 3);
  EXPECT_EQ(box.autoClose, 1);
  EXPECT_EQ(box.defLine, 0);
  // The script has three lines, 0 to 2, and the last definition runs to its end.
  EXPECT_EQ(box.lastLine, 2);  // the last definition ends with the script
}

TEST_F(OpenBoxByNameTest, OpensTheLaterOfTwoDefinitionsNamedAlike) {
  LoadMenu("BOX start\nTITLE 'first'\nbox START\nTITLE 'second'\nBOX other\nTITLE 'x'\n");
  EXPECT_EQ(FindBox(editor->script, "Start"), 1);
  ASSERT_TRUE(OpenBoxByName(*editor, "start", 0));
  EXPECT_EQ(editor->stack.boxes[0].defLine, 2);
  EXPECT_EQ(editor->stack.boxes[0].lastLine, 3);
  EXPECT_EQ(editor->stack.boxes[0].width, 8);
}

// A BOX line without a name ends the index: the first "start" stays found, while the "start" and
// "other" defined after it are not.
TEST_F(OpenBoxByNameTest, ABoxWithoutANameHidesTheDefinitionsAfterIt) {
  LoadMenu("BOX start\nTITLE 'a'\nBOX\nTITLE 'b'\nBOX start\nTITLE 'c'\nBOX other\nTITLE 'd'\n");
  EXPECT_EQ(FindBox(editor->script, "start"), 0);
  EXPECT_EQ(FindBox(editor->script, "other"), -1);
}

// The 92-character name is one longer than names can match, so it is never found. A slot equal to
// STACK_SLOTS is past the stack and is refused.
TEST_F(OpenBoxByNameTest, FailsWithoutChangesForUnknownNamesAndSlots) {
  std::string longName(92, 'n');
  LoadMenu("BOX start\nTITLE 'x'\nBOX " + longName + "\nTITLE 'x'\nBOX 'q'\nTITLE 'q'\n");
  EXPECT_EQ(FindBox(editor->script, "nothere"), -1);
  EXPECT_EQ(FindBox(editor->script, longName), -1);
  EXPECT_EQ(FindBox(editor->script, "q"), -1);  // a quoted name keeps its quotes
  EXPECT_EQ(FindBox(editor->script, "'q'"), 2);
  EXPECT_FALSE(OpenBoxByName(*editor, "nothere", 0));
  // A failed open leaves slot 0 exactly as it was.
  EXPECT_EQ(editor->stack.boxes[0].defLine, 0);
  EXPECT_EQ(editor->stack.boxes[0].width, 0);
  EXPECT_FALSE(OpenBoxByName(*editor, "start", STACK_SLOTS));
}

// RefreshTopBox lays the top box out again from the current click below it. With POSITION OLD OLD,
// moving that click from column 4 to 9 moves the box, while the depth stays 2.
TEST_F(OpenBoxByNameTest, RefreshLaysTheTopBoxOutAgainInPlace) {
  LoadMenu("BOX start\nTITLE 'x'\nBOX top\nPOSITION OLD OLD\nTITLE 'top'\n");
  ASSERT_TRUE(Push("start"));
  editor->stack.boxes[0].clickColumn = 4;
  ASSERT_TRUE(Push("top"));
  EXPECT_EQ(Top().column, 4);
  editor->stack.boxes[0].clickColumn = 9;
  RefreshTopBox(*editor);
  EXPECT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(Top().column, 9);
}

}  // namespace
}  // namespace klavonex
