// Clicks on the scripted console: which line acts, the verbs of the table,
// help boxes, full-bank entries, and picking from the file list.
#include "klavonex/actions/click_handler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "klavonex/actions/verb_table.h"
#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

// Drives HandleClick through the editor's mouse fields and the scripted console, so each test can
// set the stack, the bank and the file list directly and then check the depth, the sounds and the
// flushed screens.
class ClickTest : public testing::EditorFixture {
 protected:
  // A press at (row, column) handed to HandleClick after a full redraw; a
  // left press is released at (releaseRow, releaseColumn).
  void Press(int row, int column, bool right = false, int releaseRow = -1, int releaseColumn = -1) {
    // The redraw comes first so that, after a Push or a depth change made by the test, the press
    // lands on what the screen now shows.
    DrawAll();
    editor->mouse.row = static_cast<std::uint16_t>(row);
    editor->mouse.column = static_cast<std::uint16_t>(column);
    // Exactly one button is set per press: left unless `right` is asked for.
    editor->mouse.left = right ? 0 : 1;
    editor->mouse.right = right ? 1 : 0;
    // Only a left press gets a release queued on the console, at the press point unless another is
    // given; a right press is handed over with none queued.
    if (!right) {
      console.QueueMouse(releaseRow < 0 ? row : releaseRow,
                         releaseColumn < 0 ? column : releaseColumn, false, false);
    }
    HandleClick(*editor);
  }
  // The name of the box in slot `slot`.
  std::string BoxName(int slot) {
    // The first ReadToken takes the keyword BOX and returns the position after it; the second
    // reads the name from there, so "BOX second" gives "second".
    std::string_view line = editor->script.Line(editor->stack.boxes[slot].defLine);
    std::string_view keyword, name;
    ReadToken(line, ReadToken(line, 0, keyword), name);
    return std::string(name);
  }
  // The whole 12-character field, padding included, so a selection reads as "KICK.RAW    " and no
  // selection as twelve spaces.
  std::string Selected() const { return std::string(editor->browser.fileNameField.data(), 12); }
};

// What acts is the entry under the press, not the release point. ENTRY AT 4 5 is drawn one cell in
// from the frame, at row 6, column 5, so a press at column 6 hits its second letter.
TEST_F(ClickTest, ActsOnReleaseForTheEntryThatWasPressed) {
  LoadMenu(
      "BOX start\nSIZE 40 10\nTITLE 'Main'\nTEXT 'plain'\nENTRY AT 4 5 'Open'\n"
      "ACTION OPEN second\nBOX second\nPOSITION OLD OLD+1\nTITLE 'Second'\n");
  ASSERT_TRUE(Push("start"));
  Press(6, 6, false, 20, 70);  // released far away
  EXPECT_EQ(console.clicks, 1);
  // A single flush shows the entry in the pressed attribute before the release is read.
  ASSERT_EQ(console.flushes.size(), 1u);  // the pressed entry, shown before the release
  EXPECT_EQ(console.flushes[0].Attribute(6, 5), PRESSED_ENTRY_ATTR);
  EXPECT_EQ(console.flushes[0].Character(6, 5), 'O');
  // The recorded click is the entry's first cell (column 5), not the pressed column 6.
  EXPECT_EQ(editor->stack.boxes[0].clickColumn, 5);
  EXPECT_EQ(editor->stack.boxes[0].clickRow, 6);
  ASSERT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(BoxName(1), "second");
  // POSITION OLD OLD+1 starts from that click: column 5, row 6 + 1 = 7.
  EXPECT_EQ(Top().column, 5);
  EXPECT_EQ(Top().row, 7);
}

// Frame, plain text and the cell just past 'Quit' each still sound a click, yet nothing is flushed
// and no line runs.
TEST_F(ClickTest, APressOffTheEntriesOnlySounds) {
  LoadMenu("BOX start\nSIZE 40 10\nTITLE 'Main'\nTEXT 'plain'\nENTRY 'Quit'\nACTION QUIT\n");
  ASSERT_TRUE(Push("start"));
  Press(0, 0);  // frame
  Press(2, 2);  // plain text
  Press(3, 5);  // right after the entry
  EXPECT_EQ(console.clicks, 3);
  EXPECT_TRUE(console.flushes.empty());
  EXPECT_EQ(editor->stack.depth, 1);
}

// Once a box covers another, the lower box's entries are dead. Only the top box's OUTSIDE line can
// act on a press outside it, and 'plain' has none.
TEST_F(ClickTest, APressOutsideTheTopBoxPerformsItsOutsideLine) {
  LoadMenu(
      "BOX start\nSIZE 80 25\nTITLE 'Main'\nENTRY AT 60 20 'Quit'\nACTION QUIT\n"
      "BOX plain\nPOSITION 10 5\nTITLE 'No outside'\n"
      "BOX closing\nPOSITION 10 5\nTITLE 'Outside'\nIF FULL\nENTRY 'x'\nACTION QUIT\n"
      "OUTSIDE CLOSE\n");
  ASSERT_TRUE(Push("start"));
  ASSERT_TRUE(Push("plain"));
  Press(21, 61);  // on an entry of the box below: it never responds
  EXPECT_EQ(editor->stack.depth, 2);
  ASSERT_TRUE(Push("closing"));
  // The IF FULL line belongs to the entry 'x'; with the bank not full, OUTSIDE CLOSE still takes
  // 'closing' off.
  Press(21, 61);  // the full-bank test does not hold OUTSIDE back
  EXPECT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(BoxName(1), "plain");
}

// One menu shape for the help search, with the stack depth expected after each button.
struct HelpCase {
  const char* name;
  const char* entryLines;  // after "ENTRY 'e'"
  int leftDepth;           // after a left click
  int rightDepth;          // after a right click
};

// A left press performs the verb on the line right after the entry, whatever its keyword, and only
// that line. A right press skips ACTION lines to a HELP line that names a box; any other line
// stops the search. A right press never sounds a click.
TEST_F(ClickTest, FindsTheHelpBoxBehindTheActionLines) {
  const HelpCase cases[] = {
      {"after two actions", "ACTION OPEN other\nACTION QUIT\nHELP help\n", 2, 2},
      {"before the action", "HELP help\nACTION QUIT\n", 1, 2},
      {"outside word as action", "OUTSIDE OPEN other\nHELP help\n", 2, 1},
      {"no help", "ACTION OPEN other\nTEXT 'x'\nHELP help\n", 2, 1},
      {"help without a name", "ACTION OPEN other\nHELP\n", 2, 1},
      {"unknown verb", "ACTION FROBNICATE\nHELP nosuchbox\n", 1, 1},
      {"no verb", "ACTION\n", 1, 1},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool right : {false, true}) {
      // A fresh editor for each case and each button, so a box left open by one run does not
      // change the next.
      editor = std::make_unique<Editor>(console);
      LoadMenu("BOX start\nSIZE 30 5\nENTRY 'e'\n" + std::string(c.entryLines) +
               "BOX help\nPOSITION 40 0\nTITLE 'Help'\nBOX other\nPOSITION 40 10\nTITLE 'O'\n");
      ASSERT_TRUE(Push("start"));
      // Clicks are counted from here so the check covers this press alone.
      int clicks = console.clicks;
      Press(1, 1, right);
      EXPECT_EQ(editor->stack.depth, right ? c.rightDepth : c.leftDepth) << right;
      EXPECT_EQ(console.clicks - clicks, right ? 0 : 1);
    }
  }
}

// A right press that hits no entry, inside the box or outside it, opens nothing and does not run
// OUTSIDE CLOSE.
TEST_F(ClickTest, ARightPressOffEveryEntryDoesNothing) {
  LoadMenu(
      "BOX start\nSIZE 30 5\nENTRY 'e'\nHELP help\nOUTSIDE CLOSE\n"
      "BOX help\nTITLE 'Help'\n");
  ASSERT_TRUE(Push("start"));
  Press(3, 3, true);
  Press(20, 70, true);  // outside too: OUTSIDE is for the left button
  EXPECT_EQ(editor->stack.depth, 1);
}

// With one slot still empty the entry opens the box named errorfull instead of its action. Filling
// the last slot lets the same press run OPEN saved.
TEST_F(ClickTest, AnEntryNeedingAFullBankOpensErrorFullUntilEverySlotIsFilled) {
  LoadMenu(
      "BOX start\nSIZE 30 5\nIF FULL\nENTRY 'Save'\nACTION OPEN saved\n"
      "BOX errorfull\nPOSITION 40 0\nTITLE 'Fill every slot'\n"
      "BOX saved\nPOSITION 40 10\nTITLE 'Saved'\n");
  ASSERT_TRUE(Push("start"));
  for (std::uint16_t slot = 0; slot < BANK_SLOTS - 1; ++slot) {
    ASSERT_TRUE(FillPlaceholder(editor->bank, slot));
  }
  Press(1, 1);
  ASSERT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(BoxName(1), "errorfull");
  // Dropping the depth takes errorfull off without a click, leaving start on top again.
  editor->stack.depth = 1;
  ASSERT_TRUE(FillPlaceholder(editor->bank, BANK_SLOTS - 1));
  Press(1, 1);
  ASSERT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(BoxName(1), "saved");
}

// IF SAVED holds an entry back while the bank has changes no file holds.
// With IF FULL on the same entry, in either order, the full bank is asked
// for first: it is the entry's own precondition.
TEST_F(ClickTest, ConditionsOnOneEntryOpenTheBoxOfTheFirstUnmetInTableOrder) {
  // One case: the condition lines before the entry, the bank's state, and the box expected on top.
  struct Case {
    const char* ifLines;
    bool full;
    bool changed;
    const char* opened;
  };
  const Case cases[] = {
      {"IF SAVED\n", false, false, "done"},
      {"IF SAVED\n", false, true, "unsaved"},
      {"IF FULL\nIF SAVED\n", false, false, "errorfull"},
      {"IF FULL\nIF SAVED\n", false, true, "errorfull"},
      {"IF FULL\nIF SAVED\n", true, true, "unsaved"},
      {"IF FULL\nIF SAVED\n", true, false, "done"},
      {"IF SAVED\nIF FULL\n", false, true, "errorfull"},
      {"IF SAVED\nIF FULL\n", true, true, "unsaved"},
      {"if saved\n", true, true, "unsaved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ifLines) + (c.full ? "full" : "not full") +
                 (c.changed ? ", changed" : ", saved"));
    LoadMenu(std::string("BOX start\nSIZE 30 5\n") + c.ifLines +
             "ENTRY 'Quit'\nACTION OPEN done\n"
             "BOX errorfull\nPOSITION 40 0\nTITLE 'Fill every slot'\n"
             "BOX unsaved\nPOSITION 40 5\nTITLE 'Not saved'\n"
             "BOX done\nPOSITION 40 10\nTITLE 'Done'\n");
    // The editor is reused across cases, so the bank and the stack are emptied before each one.
    BankReset(editor->bank);
    editor->stack.depth = 0;
    ASSERT_TRUE(Push("start"));
    // `c.full` is part of the loop condition, so a case that is not full fills no slot.
    for (std::uint16_t slot = 0; c.full && slot < BANK_SLOTS; ++slot) {
      ASSERT_TRUE(FillPlaceholder(editor->bank, slot));
    }
    // The flag is set after the slots are filled, so the case's value is what the click sees.
    editor->bank.changed = c.changed;
    Press(1, 1);
    ASSERT_EQ(editor->stack.depth, 2);
    EXPECT_EQ(BoxName(1), c.opened);
  }
}

// IF SAVED may name the box it opens. Such a box says what would be lost;
// once the bank is saved from it, it closes with the save box, and the
// entry then acts at once.
TEST_F(ClickTest, ABoxOpenedByAnUnmetConditionClosesOnceItHolds) {
  // 'ask' is opened by the unmet IF SAVED; 'unsaved' exists but is not the box this entry names.
  LoadMenu(
      "BOX start\nSIZE 30 5\nIF SAVED ask\nENTRY 'Load'\nACTION OPEN done\n"
      "BOX ask\nPOSITION 40 0\nENTRY 'Save'\nACTION OPEN saving\n"
      "BOX saving\nPOSITION 40 10\nENTRY 'Write'\nACTION SAVEALL\n"
      "BOX unsaved\nPOSITION 40 5\nTITLE 'Not saved'\n"
      "BOX done\nPOSITION 40 15\nTITLE 'Done'\n");
  // SAVEALL writes into the current directory, so the test moves into its own.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  BankReset(editor->bank);
  for (std::uint16_t slot = 0; slot < BANK_SLOTS; ++slot) {
    ASSERT_TRUE(FillPlaceholder(editor->bank, slot));
  }
  editor->bank.changed = true;
  // The selection SAVEALL saves to, padded to the 12-character field.
  std::copy_n("KEPT.SFX    ", 12, editor->browser.fileNameField.begin());
  ASSERT_TRUE(Push("start"));
  Press(1, 1);
  ASSERT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(BoxName(1), "ask");
  // 'ask' sits at POSITION 40 0, so its first entry is drawn at row 1, column 41; 'saving' at 40
  // 10 puts 'Write' at row 11.
  Press(1, 41);
  ASSERT_EQ(editor->stack.depth, 3);
  Press(11, 41);  // Write: saved, so both boxes over start close
  EXPECT_FALSE(editor->bank.changed);
  ASSERT_EQ(editor->stack.depth, 1);
  Press(1, 1);
  ASSERT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(BoxName(1), "done");
}

// A menu without the box opens nothing: the click does nothing at all.
TEST_F(ClickTest, IfSavedWithoutAnUnsavedBoxDoesNothing) {
  // With no box named and no box called unsaved, a changed bank makes the press do nothing. Once
  // saved, QUIT runs and empties the stack.
  LoadMenu("BOX start\nSIZE 30 5\nIF SAVED\nENTRY 'Quit'\nACTION QUIT\n");
  ASSERT_TRUE(Push("start"));
  editor->bank.changed = true;
  Press(1, 1);
  EXPECT_EQ(editor->stack.depth, 1);
  editor->bank.changed = false;
  Press(1, 1);
  EXPECT_EQ(editor->stack.depth, 0);
}

// The entry is the script's last line, so neither button finds a line after it.
TEST_F(ClickTest, AnActionLinePastTheScriptDoesNothing) {
  LoadMenu("BOX start\nSIZE 30 5\nENTRY 'Last'\n");
  ASSERT_TRUE(Push("start"));
  Press(1, 1);
  Press(1, 1, true);
  EXPECT_EQ(editor->stack.depth, 1);
}

// An action text, the list's name count, its top before the press and the top expected after.
struct VerbCase {
  const char* action;
  std::uint16_t count;
  std::uint16_t top;
  std::uint16_t expectedTop;
};

// With 25 names the lowest top is 15, as BOTTOM and DOWN 3 from 14 both show. UP clamps at 0, and
// a count of -1 goes to either end. A verb with no count, or one the table lacks, leaves the top
// as it was.
TEST_F(ClickTest, ScrollsTheFileList) {
  const VerbCase cases[] = {
      {"BOTTOM", 25, 0, 15}, {"MIDDLE", 25, 0, 12},  {"DOWN 3", 25, 14, 15},
      {"down 3", 25, 2, 5},  {"UP 5", 25, 3, 0},     {"UP 2", 25, 3, 1},
      {"UP -1", 25, 3, 0},   {"DOWN -1", 25, 3, 15}, {"TOP", 25, 7, 0},
      {"BOTTOM", 10, 4, 0},  {"MIDDLE", 10, 3, 3},   {"DOWN 3", 10, 0, 0},
      {"DOWN", 25, 4, 4},    {"UP", 25, 4, 4},       {"SIDEWAYS 2", 25, 4, 4},
  };
  for (const VerbCase& c : cases) {
    SCOPED_TRACE(c.action);
    editor = std::make_unique<Editor>(console);
    LoadMenu("BOX start\nSIZE 30 5\nENTRY 'go'\nACTION " + std::string(c.action) + "\n");
    ASSERT_TRUE(Push("start"));
    editor->browser.fileList.count = c.count;
    editor->browser.fileList.top = c.top;
    Press(1, 1);
    EXPECT_EQ(editor->browser.fileList.top, c.expectedTop);
  }
}

// Verb words match in any case: "close" acts as CLOSE.
TEST_F(ClickTest, QuitEmptiesTheStackAndCloseTakesOffTheTop) {
  LoadMenu(
      "BOX start\nSIZE 30 5\nENTRY 'Quit'\nACTION QUIT\n"
      "BOX next\nPOSITION 40 0\nENTRY 'Close'\nACTION close\n");
  ASSERT_TRUE(Push("start"));
  ASSERT_TRUE(Push("next"));
  Press(1, 41);
  EXPECT_EQ(editor->stack.depth, 1);
  Press(1, 1);
  EXPECT_EQ(editor->stack.depth, 0);
}

// 'a' sets slot 7 even though nosuchbox cannot open. 'c' (row 3) has no name and changes nothing,
// while 'b' (row 2) opens other and sets slot 12.
TEST_F(ClickTest, OpenSetsTheCurrentSlotWhetherOrNotTheBoxOpens) {
  LoadMenu(
      "BOX start\nSIZE 30 5\nENTRY 'a'\nACTION OPEN nosuchbox 7\n"
      "ENTRY 'b'\nACTION OPEN other 12\nENTRY 'c'\nACTION OPEN\n"
      "BOX other\nPOSITION 40 0\nTITLE 'Other'\n");
  ASSERT_TRUE(Push("start"));
  Press(1, 1);
  EXPECT_EQ(editor->stack.depth, 1);
  EXPECT_EQ(editor->bank.currentSlot, 7);
  Press(3, 1);
  EXPECT_EQ(editor->stack.depth, 1);  // an OPEN without a name does nothing
  Press(2, 1);
  EXPECT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(editor->bank.currentSlot, 12);
}

// PushBox refuses both a stack already at STACK_SLOTS and an unknown box name, leaving the depth
// untouched each time.
TEST_F(ClickTest, PushBoxFailsOnAFullStack) {
  LoadMenu("BOX start\nTITLE 'x'\n");
  editor->stack.depth = STACK_SLOTS - 1;
  EXPECT_TRUE(PushBox(*editor, "start"));
  EXPECT_EQ(editor->stack.depth, STACK_SLOTS);
  EXPECT_FALSE(PushBox(*editor, "start"));
  EXPECT_EQ(editor->stack.depth, STACK_SLOTS);
  editor->stack.depth = 3;
  EXPECT_FALSE(PushBox(*editor, "nosuchbox"));
  EXPECT_EQ(editor->stack.depth, 3);
}

// A file box over a real directory.
class FileBoxTest : public ClickTest {
 protected:
  // The menu is written to disk and read by LoadMenuScript. Moving into data makes DIRECTORY *.RAW
  // list that folder. Pressing 'Files' at row 2 then opens the file box over start.
  void OpenFileBox(const std::string& doubleLine) {
    dir.Write("menu/KLAVONEX.MNU",
              "BOX start\nSIZE 80 25\nTITLE 'Main'\nENTRY 'Files'\nACTION OPEN files\n"
              "BOX files\nPOSITION 20 2\nDIRECTORY *.RAW\nTITLE 'Files {C'\n"
              "ENTRY '{N0'\nACTION COPY 0\nENTRY '{N1'\nACTION COPY 1\n"
              "ENTRY '{N2'\nACTION COPY 2\nENTRY '{N3'\nACTION COPY 3\n"
              "ENTRY 'Back'\nACTION BACK\nENTRY 'Row 9'\nACTION COPY 9\n" +
                  doubleLine + "OUTSIDE CLOSE\n");
    ASSERT_EQ(LoadMenuScript(editor->script, dir.File("menu/KLAVONEX.MNU")),
              MenuLoadResult::LOADED);
    ASSERT_EQ(chdir(dir.File("data").c_str()), 0);
    ASSERT_TRUE(Push("start"));
    Press(2, 1);
    ASSERT_EQ(editor->stack.depth, 2);
  }
  // Clicks list row `n` (the entry showing {Nn).
  void PickRow(int n) { Press(4 + n, 21); }
  // The name on list row `n` as scrolled, without trailing blanks, or "" past the last name.
  std::string Row(int n) {
    const FileList& list = editor->browser.fileList;
    if (list.top + n >= list.count) return "";
    std::string name(list.entries[list.top + n].name.data());
    return name.substr(0, name.find_last_not_of(' ') + 1);
  }

  // Lower-case files on disk are listed upper-case (kick.raw shows as KICK.RAW), and the Sub
  // folder is listed before them as SUB.
  void SetUp() override {
    ASSERT_EQ(mkdir(dir.File("menu").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("data/Sub").c_str(), 0755), 0);
    dir.Write("data/kick.raw", "k");
    dir.Write("data/snare.raw", "s");
    dir.Write("data/Sub/deep.raw", "d");
  }
};

// A pick selects its row. Only a second pick in a row on the same row performs the DOUBLE line, so
// KICK after SNARE merely selects again.
TEST_F(FileBoxTest, SelectsAFileAndPerformsTheDoubleLineOnASecondPick) {
  OpenFileBox("DOUBLE OPEN chosen\nBOX chosen\nPOSITION 50 20\nTITLE 'Chosen'\n");
  ASSERT_EQ(Row(2), "KICK.RAW");
  EXPECT_EQ(Selected(), std::string(12, ' '));
  PickRow(2);
  EXPECT_EQ(Selected(), "KICK.RAW    ");
  PickRow(3);
  EXPECT_EQ(Selected(), "SNARE.RAW   ");
  PickRow(2);
  EXPECT_EQ(Selected(), "KICK.RAW    ");
  EXPECT_EQ(editor->stack.depth, 2);
  PickRow(2);
  ASSERT_EQ(editor->stack.depth, 3);
  EXPECT_EQ(BoxName(2), "chosen");
}

// COPY on the DOUBLE line neither changes the selection nor opens anything.
TEST_F(FileBoxTest, ACopyOnTheDoubleLineDoesNothing) {
  OpenFileBox("DOUBLE COPY 3\n");
  PickRow(2);
  PickRow(2);
  EXPECT_EQ(Selected(), "KICK.RAW    ");
  EXPECT_EQ(editor->stack.depth, 2);
}

TEST_F(FileBoxTest, WithoutADoubleLineASecondPickSelectsAgain) {
  OpenFileBox("");
  PickRow(2);
  PickRow(2);
  EXPECT_EQ(Selected(), "KICK.RAW    ");
  EXPECT_EQ(editor->stack.depth, 2);
  // The list has fewer than ten names, so COPY 9 names no row.
  Press(13, 21);  // COPY 9 past the list: nothing
  EXPECT_EQ(Selected(), "KICK.RAW    ");
}

// Picking a directory enters it at once, even with a file selected, and clears the selection. BACK
// lists the parent again.
TEST_F(FileBoxTest, EntersADirectoryAndGoesBack) {
  OpenFileBox("");
  ASSERT_EQ(Row(1), "SUB");
  PickRow(2);
  PickRow(1);
  EXPECT_EQ(Row(0), "..");
  EXPECT_EQ(Row(1), "DEEP.RAW");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Selected(), std::string(12, ' '));  // a fresh listing
  EXPECT_EQ(editor->stack.depth, 2);
  Press(8, 21);  // BACK
  EXPECT_EQ(Row(1), "SUB");
  EXPECT_EQ(Row(2), "KICK.RAW");
  // A directory that went away since the listing: nothing changes.
  ASSERT_TRUE(std::filesystem::remove_all(dir.File("data/Sub")));
  PickRow(1);
  EXPECT_EQ(Row(1), "SUB");
}

// With top at 2, list row 1 shows the fourth name, SNARE.RAW.
TEST_F(FileBoxTest, PicksTheRowsShownAfterScrolling) {
  OpenFileBox("");
  editor->browser.fileList.top = 2;
  PickRow(1);
  EXPECT_EQ(Selected(), "SNARE.RAW   ");
}

// Every verb word is unique, whatever its letter case, and has a perform function. DOUBLE is a
// line keyword, not a verb, and the empty word finds no row.
TEST(VerbTable, HoldsEachWordOnceAndFindsItInAnyCase) {
  const VerbTable& table = TheVerbTable();
  std::set<std::string> words;
  for (const Verb& verb : table.Rows()) {
    std::string upper(verb.word);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(words.insert(upper).second) << verb.word;
    EXPECT_NE(verb.perform, nullptr) << verb.word;
  }
  for (const char* word :
       {"COPY", "QUIT", "CLOSE", "OPEN", "BACK", "TOP", "BOTTOM", "MIDDLE", "UP", "DOWN"}) {
    EXPECT_TRUE(words.count(word)) << word;
  }
  EXPECT_EQ(table.Find("middle"), table.Find("MIDDLE"));
  EXPECT_EQ(table.Find("DOUBLE"), nullptr);
  EXPECT_EQ(table.Find(""), nullptr);
}

}  // namespace
}  // namespace klavonex
