// The editor from the keyboard on the scripted console: the focus ring of a
// box, arrow moves, type-ahead in a file box, paging, and the keys that act
// through the click handler (Enter, Space, Esc, F1).
#include "klavonex/actions/keyboard_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

constexpr KeyPress TAB{platform::CODE_TAB, 0};
constexpr KeyPress SHIFT_TAB{0, platform::SCAN_SHIFT_TAB};
constexpr KeyPress ENTER{platform::CODE_ENTER, 0};
constexpr KeyPress SPACE{platform::CODE_SPACE, 0};
constexpr KeyPress ESCAPE{platform::CODE_ESCAPE, 0};
constexpr KeyPress F1{0, platform::SCAN_F1};
constexpr KeyPress QUESTION_MARK{'?', 0};
constexpr KeyPress LEFT{0, platform::SCAN_LEFT};
constexpr KeyPress RIGHT{0, platform::SCAN_RIGHT};
constexpr KeyPress UP{0, platform::SCAN_UP};
constexpr KeyPress DOWN{0, platform::SCAN_DOWN};
constexpr KeyPress PAGE_UP{0, platform::SCAN_PAGE_UP};
constexpr KeyPress PAGE_DOWN{0, platform::SCAN_PAGE_DOWN};
constexpr KeyPress HOME{0, platform::SCAN_HOME};
constexpr KeyPress END{0, platform::SCAN_END};

KeyPress Typed(char c) {
  return KeyPress{static_cast<std::uint8_t>(c), 0};
}

// Entries placed every way a box can place them: flowed, ADD, ADD RIGHT,
// AT with and without a row, out of reading order in the file, and one
// entry without cells, which no click can hit.
constexpr char IRREGULAR_BOX[] =
    "BOX start\nSIZE 40 12\nTITLE 'Irregular'\n"
    "ENTRY 'Alpha'\nACTION QUIT\n"
    "ENTRY ADD RIGHT 'Right'\nACTION QUIT\n"
    "ENTRY AT 10 5 'AtFive'\nACTION QUIT\n"
    "ENTRY AT 2 3 'AtThree'\nACTION QUIT\n"
    "ENTRY 'Beta'\nACTION QUIT\n"
    "ENTRY ADD 'Gamma'\nACTION QUIT\n"
    "ENTRY AT 20 3 'AtThreeB'\nACTION QUIT\n"
    "ENTRY AT 30 'Beside'\nACTION QUIT\n"
    "ENTRY ''\nACTION QUIT\n";

// Three list rows with buttons beside the first and the last.
constexpr char LIST_BOX[] =
    "BOX start\nPOSITION 0 0\nDIRECTORY *.RAW\nTITLE 'Files'\n"
    "ENTRY '{N0'\nACTION COPY 0\nENTRY '{N1'\nACTION COPY 1\nENTRY '{N2'\nACTION COPY 2\n"
    "ENTRY AT 14 1 'Top'\nACTION TOP\nENTRY AT 14 3 'Down'\nACTION DOWN 5\n";

class KeyTest : public testing::EditorFixture {
 protected:
  // Opens `box` alone, drawn as the event loop shows it.
  void Open(const std::string& menu, const std::string& box = "start") {
    LoadMenu(menu);
    ASSERT_TRUE(Push(box));
    ShowScreen(*editor);
  }
  // One key as the event loop hands it over: drawn screen first, and the
  // screen shown again after it.
  void Key(KeyPress key) {
    HandleKey(*editor, key);
    if (editor->stack.depth > 0) ShowScreen(*editor);
  }
  void Keys(std::initializer_list<KeyPress> keys) {
    for (KeyPress key : keys) Key(key);
  }
  // The text of an entry as its ENTRY line writes it.
  std::string EntryText(std::uint16_t zone) const {
    std::string_view line = editor->script.Line(editor->zones.entryZones[zone].line);
    std::string_view token;
    for (std::uint16_t pos = 0; (pos = ReadToken(line, pos, token)) != 0;) {
      if (token[0] == '\'') return std::string(token.substr(1, token.size() - 2));
    }
    return "";
  }
  std::uint16_t ZoneOf(const std::string& text) const {
    for (std::uint16_t i = 0; i < editor->zones.zoneCount; ++i) {
      if (EntryText(i) == text) return i;
    }
    ADD_FAILURE() << "no entry " << text;
    return 0;
  }
  std::string Focused() const {
    auto zone = FocusedEntry(*editor);
    return zone ? EntryText(*zone) : "(none)";
  }
  std::string BoxName(int slot) const {
    std::string_view line = editor->script.Line(editor->stack.boxes[slot].defLine);
    std::string_view keyword, name;
    ReadToken(line, ReadToken(line, 0, keyword), name);
    return std::string(name);
  }
  // Cells of the screen that carry the focus attribute, as "row,column".
  std::vector<std::string> FocusCells() const {
    std::vector<std::string> cells;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
      for (int c = 0; c < SCREEN_COLUMNS; ++c) {
        if (editor->screen.Attribute(r, c) == FOCUS_ATTR) {
          cells.push_back(std::to_string(r) + "," + std::to_string(c));
        }
      }
    }
    return cells;
  }
};

TEST_F(KeyTest, TheRingFollowsReadingOrderOfTheEntriesAClickCanHit) {
  struct Case {
    const char* menu;
    std::vector<std::string> ring;
  };
  const Case cases[] = {
      {IRREGULAR_BOX,
       {"Alpha", "Right", "Beta", "Gamma", "Beside", "AtThree", "AtThreeB", "AtFive"}},
      {LIST_BOX, {"{N0", "Top", "{N1", "{N2", "Down"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    editor = std::make_unique<Editor>(console);
    Open(c.menu);
    std::vector<std::string> ring;
    for (std::uint16_t zone : FocusRing(editor->zones)) ring.push_back(EntryText(zone));
    EXPECT_EQ(ring, c.ring);
  }
}

TEST_F(KeyTest, ArrowsMoveToTheNearestEntryAndStopAtTheEdges) {
  struct Case {
    const char* menu;
    const char* from;
    ArrowDirection direction;
    const char* to;  // "" at an edge
  };
  using enum ArrowDirection;
  const Case cases[] = {
      {IRREGULAR_BOX, "Alpha", RIGHT, "Right"},
      {IRREGULAR_BOX, "Alpha", LEFT, ""},
      {IRREGULAR_BOX, "Alpha", UP, ""},
      {IRREGULAR_BOX, "Alpha", DOWN, "Beta"},
      {IRREGULAR_BOX, "Right", RIGHT, ""},
      {IRREGULAR_BOX, "Right", DOWN, "Beside"},  // the closest column of the next row
      {IRREGULAR_BOX, "Gamma", DOWN, "AtThree"},
      {IRREGULAR_BOX, "Gamma", RIGHT, "Beside"},
      {IRREGULAR_BOX, "AtThreeB", RIGHT, "Beside"},  // none on its row: the nearest row
      {IRREGULAR_BOX, "AtThree", LEFT, "Beta"},      // the row above and the row below
      {IRREGULAR_BOX, "AtThreeB", UP, "Beside"},
      {IRREGULAR_BOX, "AtThreeB", LEFT, "AtThree"},
      {IRREGULAR_BOX, "AtFive", UP, "AtThree"},
      {IRREGULAR_BOX, "AtFive", DOWN, ""},
      {LIST_BOX, "{N0", DOWN, "{N1"},
      {LIST_BOX, "{N1", RIGHT, "Top"},  // two rows as near: the upper one
      {LIST_BOX, "Top", DOWN, "Down"},  // a button below a button, not the row beside
      {LIST_BOX, "Down", UP, "Top"},
      {LIST_BOX, "Top", LEFT, "{N0"},
      {LIST_BOX, "{N2", RIGHT, "Down"},
      {LIST_BOX, "{N2", DOWN, ""},
  };
  std::string opened;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + std::to_string(static_cast<int>(c.direction)));
    if (opened != c.menu) {
      editor = std::make_unique<Editor>(console);
      Open(c.menu);
      opened = c.menu;
    }
    auto to = ArrowTarget(editor->zones, FocusRing(editor->zones), ZoneOf(c.from), c.direction);
    EXPECT_EQ(to ? EntryText(*to) : "", c.to);
  }
}

TEST_F(KeyTest, TabWalksTheRingBothWaysAndShowsTheFocusFromTheFirstMove) {
  Open(IRREGULAR_BOX);
  EXPECT_EQ(Focused(), "Alpha");
  EXPECT_TRUE(FocusCells().empty()) << "the focus is not drawn before a key moves it";
  const std::vector<std::string> ring = {"Right",   "Beta",     "Gamma",  "Beside",
                                         "AtThree", "AtThreeB", "AtFive", "Alpha"};
  for (const std::string& next : ring) {
    Key(TAB);
    EXPECT_EQ(Focused(), next);
  }
  Key(SHIFT_TAB);
  EXPECT_EQ(Focused(), "AtFive");
  Key(TAB);
  Key(SHIFT_TAB);
  EXPECT_EQ(Focused(), "AtFive");
  // Only the focused entry's cells change: 'AtFive' at column 11 of row 6.
  const std::vector<std::string> cells = {"6,11", "6,12", "6,13", "6,14", "6,15", "6,16"};
  EXPECT_EQ(FocusCells(), cells);
}

TEST_F(KeyTest, AnArrowAtAnEdgeNeitherMovesNorShowsTheFocus) {
  Open(IRREGULAR_BOX);
  Keys({LEFT, UP});
  EXPECT_EQ(Focused(), "Alpha");
  EXPECT_TRUE(FocusCells().empty());
  Keys({DOWN, RIGHT});
  EXPECT_EQ(Focused(), "Gamma");
  EXPECT_EQ(FocusCells().size(), 5u);
}

constexpr char STACK_MENU[] =
    "BOX start\nSIZE 40 10\nTITLE 'Main'\n"
    "ENTRY 'One'\nACTION OPEN second\nHELP help\n"
    "ENTRY 'Two'\nACTION OPEN second\nHELP lasting\n"
    "IF FULL\nENTRY 'Save'\nACTION OPEN saved\n"
    "ENTRY 'Plain'\nHELP help\nACTION QUIT\n"
    "BOX second\nPOSITION 50 2\nTITLE 'Second'\nENTRY 'Inner'\nACTION CLOSE\n"
    "ENTRY 'Other'\nACTION CLOSE\nOUTSIDE CLOSE\n"
    "BOX help\nPOSITION 50 15\nAUTOCLOSE\nTEXT 'Help text'\n"
    "BOX lasting\nPOSITION 50 15\nTEXT 'Stays'\nENTRY 'Shut'\nACTION CLOSE\n"
    "BOX errorfull\nPOSITION 50 20\nTITLE 'Not full'\nENTRY 'OK'\nACTION CLOSE\n"
    "BOX saved\nPOSITION 50 20\nTITLE 'Saved'\n";

TEST_F(KeyTest, EnterAndSpacePressTheFocusedEntryAndTheFocusComesBackWhenItsBoxCloses) {
  Open(STACK_MENU);
  Key(TAB);
  const int clicks = console.clicks;
  const std::size_t flushes = console.flushes.size();
  Key(ENTER);
  ASSERT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(BoxName(1), "second");
  EXPECT_EQ(console.clicks, clicks + 1);
  // The press shows as a mouse press does, before the box opens.
  ASSERT_GT(console.flushes.size(), flushes);
  EXPECT_EQ(console.flushes[flushes].Attribute(3, 1), PRESSED_ENTRY_ATTR);
  EXPECT_EQ(editor->stack.boxes[0].clickRow, 3) << "POSITION OLD starts from it";
  EXPECT_EQ(Focused(), "Inner");
  Keys({TAB, SPACE});  // 'Other' closes the box
  ASSERT_EQ(editor->stack.depth, 1);
  EXPECT_EQ(Focused(), "Two");
  Keys({ENTER, ESCAPE});  // OUTSIDE CLOSE
  ASSERT_EQ(editor->stack.depth, 1);
  EXPECT_EQ(Focused(), "Two");
  Key(ENTER);
  EXPECT_EQ(Focused(), "Inner") << "a box opened again starts on its first entry";
}

TEST_F(KeyTest, EnterAtOnceActsOnTheFirstEntry) {
  Open(STACK_MENU);
  Key(ENTER);
  ASSERT_EQ(editor->stack.depth, 2);
  EXPECT_TRUE(FocusCells().empty()) << "Enter does not show the focus";
}

// The last box closed by a key while the focus is shown: the screen is
// still shown once more, with no box to take a focus from.
TEST_F(KeyTest, TheScreenIsShownWhenTheLastBoxClosedWithTheFocusShown) {
  Open("BOX start\nTITLE 'Only'\nENTRY 'Stay'\nACTION QUIT\nENTRY 'Close'\nACTION CLOSE\n");
  Key(TAB);
  Key(ENTER);
  ASSERT_EQ(editor->stack.depth, 0);
  ShowScreen(*editor);
  EXPECT_FALSE(FocusedEntry(*editor));
}

TEST_F(KeyTest, EscapeWithoutAnOutsideLineDoesNothing) {
  Open(STACK_MENU);
  const int clicks = console.clicks;
  Key(ESCAPE);
  EXPECT_EQ(editor->stack.depth, 1);
  EXPECT_EQ(console.clicks, clicks);
  EXPECT_EQ(Focused(), "One");
}

TEST_F(KeyTest, EnterOnAnEntryNeedingAFullBankOpensErrorFull) {
  Open(STACK_MENU);
  Keys({TAB, TAB});
  ASSERT_EQ(Focused(), "Save");
  Key(ENTER);
  ASSERT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(BoxName(1), "errorfull");
  Key(ENTER);  // its OK
  ASSERT_EQ(editor->stack.depth, 1);
  for (std::uint16_t slot = 0; slot < BANK_SLOTS; ++slot) {
    ASSERT_TRUE(FillPlaceholder(editor->bank, slot));
  }
  Key(ENTER);
  ASSERT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(BoxName(1), "saved");
}

TEST_F(KeyTest, EnterSkipsAHelpLineAsAClickDoes) {
  Open(STACK_MENU);
  Keys({TAB, TAB, TAB});
  ASSERT_EQ(Focused(), "Plain");
  Key(ENTER);
  EXPECT_EQ(editor->stack.depth, 1);
}

// '?' does what F1 does, for terminals that keep F1 for their own help.
TEST_F(KeyTest, F1AndQuestionMarkShowASelfClosingHelpBoxUntilTheNextKeyWhichDoesNothingElse) {
  for (KeyPress help : {F1, QUESTION_MARK}) {
    SCOPED_TRACE(help.extended() ? "F1" : "?");
    editor = std::make_unique<Editor>(console);  // a fresh start for each key
    editor->screen.Clear();
    Open(STACK_MENU);
    console.QueueMouse(0, 0, false, false);
    console.QueueKeysTypedAhead(std::string(1, static_cast<char>(platform::CODE_ENTER)));
    const std::size_t flushes = console.flushes.size();
    Key(help);
    // The help box was shown while the key was awaited, then closed; the
    // Enter that closed it opened nothing.
    ASSERT_GT(console.flushes.size(), flushes);
    EXPECT_EQ(console.flushes[flushes].Character(16, 51), 'H');
    EXPECT_EQ(editor->stack.depth, 1);
    EXPECT_EQ(Focused(), "One");
    EXPECT_EQ(console.clicks, 0);
  }
}

TEST_F(KeyTest, APressOfEitherButtonTakesAwayAHelpBoxShownByF1AndDoesNothingElse) {
  for (bool right : {false, true}) {
    SCOPED_TRACE(right ? "right" : "left");
    editor = std::make_unique<Editor>(console);
    Open(STACK_MENU);
    // A press on 'Two', which would open a box, held for a while.
    console.QueueMouse(0, 0, false, false);
    console.QueueMouse(3, 2, !right, right);
    console.QueueMouse(3, 2, !right, right);
    console.QueueMouse(3, 2, false, false);
    const int clicks = console.clicks;
    Key(F1);
    EXPECT_EQ(editor->stack.depth, 1);
    EXPECT_EQ(console.clicks, clicks);
    EXPECT_EQ(editor->mouse.left + editor->mouse.right, 0) << "the release is taken too";
    EXPECT_FALSE(console.InputLost()) << "nothing read past the release";
  }
}

TEST_F(KeyTest, F1OpensAHelpBoxThatStaysAndDoesNothingWithoutHelp) {
  Open(STACK_MENU);
  Key(TAB);
  Key(F1);
  ASSERT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(BoxName(1), "lasting");
  EXPECT_EQ(Focused(), "Shut");
  Key(ENTER);
  ASSERT_EQ(editor->stack.depth, 1);
  EXPECT_EQ(Focused(), "Two");
  Key(TAB);  // 'Save': no HELP line
  Key(F1);
  EXPECT_EQ(editor->stack.depth, 1);
  Key(ENTER);
  EXPECT_EQ(BoxName(1), "errorfull") << "the next key acts as usual";
}

TEST_F(KeyTest, AClickMovesTheFocusToTheClickedEntry) {
  Open(STACK_MENU);
  editor->mouse.row = 4;  // 'Save'
  editor->mouse.column = 2;
  editor->mouse.left = 1;
  FocusPressedEntry(*editor);
  EXPECT_EQ(Focused(), "Save");
  EXPECT_TRUE(FocusCells().empty());
  Key(TAB);
  EXPECT_EQ(Focused(), "Plain");
}

// A file box over a directory of its own.
class FileBoxKeyTest : public KeyTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(dir.File("data").c_str(), 0755), 0);
    for (const char* name :
         {"ALARM", "BASS", "BEEP",  "BELL", "CLAP", "DRUM", "GONG", "HAT", "HORN", "KICK", "KIT",
          "LASER", "RIM",  "SNARE", "TOM",  "WIND", "ZAP",  "ZIP",  "Z_1", "Z-2",  "Z.X"}) {
      dir.Write(std::string("data/") + name + ".RAW", "x");
    }
  }
  void OpenFiles() {
    std::string menu =
        "BOX start\nSIZE 80 25\nTITLE 'Main'\nENTRY 'Files'\nACTION OPEN files\n"
        "BOX files\nPOSITION 20 2\nDIRECTORY *.RAW\nTITLE 'Files'\n";
    for (int n = 0; n < 10; ++n) {
      menu += "ENTRY '{N" + std::to_string(n) + "'\nACTION COPY " + std::to_string(n) + "\n";
    }
    menu += "ENTRY AT 14 1 'Quit'\nACTION QUIT\nDOUBLE CLOSE\nOUTSIDE CLOSE\n";
    LoadMenu(menu);
    ASSERT_EQ(chdir(dir.File("data").c_str()), 0);
    ASSERT_TRUE(Push("start"));
    ShowScreen(*editor);
    Key(ENTER);
    ASSERT_EQ(editor->stack.depth, 2);
    editor->focus.clockMs = [this] { return now; };
  }
  void Type(const std::string& text, std::uint64_t step = 100) {
    for (char c : text) {
      Key(Typed(c));
      now += step;
    }
  }
  std::string Selected() const { return std::string(editor->browser.fileNameField.data(), 12); }
  std::string FocusedName() const {
    auto zone = FocusedEntry(*editor);
    if (!zone) return "(none)";
    const EntryZone& z = editor->zones.entryZones[*zone];
    std::string text;
    for (int i = 0; i < 12; ++i) {
      text += static_cast<char>(editor->screen.Character(z.row, z.column + i));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::uint16_t& Top() { return editor->browser.fileList.top; }

  std::uint64_t now = 5000;
};

TEST_F(FileBoxKeyTest, TypingFocusesTheFirstNameThatBeginsWithIt) {
  OpenFiles();
  ASSERT_EQ(editor->browser.fileList.count, 22);  // '..' and the files
  struct Case {
    const char* typed;
    std::uint64_t step;  // between the keys, in ms
    const char* focused;
    std::uint16_t top;
  };
  // In order: each row starts where the one before left the list.
  // clang-format off
  const Case cases[] = {
      {"b", 100, "BASS.RAW", 0},
      {"be", 100, "BEEP.RAW", 0},
      {"bel", 999, "BELL.RAW", 0},
      {"kt", 1000, "TOM.RAW", 6},  // a pause of a second starts afresh
      {"kit", 100, "KIT.RAW", 6},  // in view already: no scrolling
      {"z", 100, "Z-2.RAW", 8},    // scrolled down just far enough
      {"z-", 100, "Z-2.RAW", 8},
      {"z.", 100, "Z.X.RAW", 9},
      {"z_", 100, "Z_1.RAW", 12},
      {"za", 100, "ZAP.RAW", 12},
      {"a", 100, "ALARM.RAW", 1},  // scrolled up to it
      {"..", 100, "..", 0},
      {"q", 100, "..", 0},         // no name: the focus stays
  };
  // clang-format on

  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    now += 5000;
    Type(c.typed, c.step);
    EXPECT_EQ(FocusedName(), c.focused);
    EXPECT_EQ(Top(), c.top);
  }
  EXPECT_EQ(Selected(), std::string(12, ' ')) << "typing only moves the focus";
}

TEST_F(FileBoxKeyTest, AnotherKeyStartsTheNameAfresh) {
  OpenFiles();
  Type("k");
  ASSERT_EQ(FocusedName(), "KICK.RAW");
  Key(TAB);  // from the last row round to the first
  ASSERT_EQ(FocusedName(), "ALARM.RAW");
  Type("i");
  EXPECT_EQ(FocusedName(), "ALARM.RAW") << "'i' alone names nothing";
}

TEST_F(FileBoxKeyTest, EnterTwiceOnATypedNameSelectsThenPerformsTheDoubleLine) {
  OpenFiles();
  Type("ki");
  ASSERT_EQ(FocusedName(), "KICK.RAW");
  Key(ENTER);
  EXPECT_EQ(Selected(), "KICK.RAW    ");
  EXPECT_EQ(editor->stack.depth, 2);
  Key(ENTER);
  EXPECT_EQ(editor->stack.depth, 1) << "DOUBLE CLOSE";
}

TEST_F(FileBoxKeyTest, PagingKeysScrollWithinTheLimitsOfTheScrollVerbs) {
  OpenFiles();
  struct Case {
    KeyPress key;
    std::uint16_t top;
    // The focus stays on its row as the list pages under it; Home and End
    // also move it to the first or last name.
    const char* focused;
  };
  const Case cases[] = {
      {PAGE_DOWN, 10, "KICK.RAW"},
      {PAGE_DOWN, 12, "LASER.RAW"},
      {PAGE_UP, 2, "BASS.RAW"},
      {PAGE_UP, 0, ".."},
      {END, 12, "Z_1.RAW"},
      {PAGE_UP, 2, "KIT.RAW"},
      {HOME, 0, ".."},
      {PAGE_DOWN, 10, "KICK.RAW"},
      {PAGE_UP, 0, ".."},
  };
  for (const Case& c : cases) {
    Key(c.key);
    EXPECT_EQ(Top(), c.top) << static_cast<int>(c.key.scan);
    EXPECT_EQ(FocusedName(), c.focused) << static_cast<int>(c.key.scan);
  }
}

TEST_F(FileBoxKeyTest, UpAndDownPastTheVisibleRowsScrollTheListOneRowAtATime) {
  OpenFiles();
  Key(END);
  Key(HOME);
  ASSERT_EQ(FocusedName(), "..");
  Key(UP);
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(FocusedName(), "..") << "at the top of the list: nothing above";
  for (int i = 0; i < 9; ++i) Key(DOWN);
  ASSERT_EQ(FocusedName(), "HORN.RAW");  // the last visible row
  struct Case {
    KeyPress key;
    std::uint16_t top;
    const char* focused;
  };
  const Case cases[] = {
      {DOWN, 1, "KICK.RAW"}, {DOWN, 2, "KIT.RAW"},  {UP, 2, "KICK.RAW"}, {UP, 2, "HORN.RAW"},
      {END, 12, "Z_1.RAW"},  {DOWN, 12, "Z_1.RAW"}, {HOME, 0, ".."},     {DOWN, 0, "ALARM.RAW"},
  };
  for (const Case& c : cases) {
    Key(c.key);
    EXPECT_EQ(Top(), c.top) << static_cast<int>(c.key.scan);
    EXPECT_EQ(FocusedName(), c.focused) << static_cast<int>(c.key.scan);
  }
  // Up on the first visible row scrolls back one row at a time.
  Key(END);
  for (int i = 0; i < 9; ++i) Key(UP);
  ASSERT_EQ(FocusedName(), "LASER.RAW");
  Key(UP);
  EXPECT_EQ(Top(), 11);
  EXPECT_EQ(FocusedName(), "KIT.RAW");
}

// A folder with two samples: the list shows '..' and them, and the other
// seven rows of the box hold nothing.
class ShortListKeyTest : public FileBoxKeyTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(dir.File("data").c_str(), 0755), 0);
    dir.Write("data/ONE.RAW", "x");
    dir.Write("data/TWO.RAW", "x");
  }
};

TEST_F(ShortListKeyTest, RowsThatHoldNothingAreLeftOutOfTabAndTheArrows) {
  OpenFiles();
  ASSERT_EQ(editor->browser.fileList.count, 3);
  const std::vector<std::string> ring = {"Quit", "ONE.RAW", "TWO.RAW", ".."};
  for (const std::string& next : ring) {
    Key(TAB);
    EXPECT_EQ(FocusedName().substr(0, next.size()), next);
  }
  Key(SHIFT_TAB);
  EXPECT_EQ(FocusedName(), "TWO.RAW");
  Key(DOWN);
  EXPECT_EQ(FocusedName(), "TWO.RAW") << "nothing below the last name";
  Key(END);
  EXPECT_EQ(FocusedName(), "TWO.RAW");
  // A click on a row that holds nothing leaves the keyboard where it was.
  const EntryZone& empty = editor->zones.entryZones[9];  // COPY 9
  editor->mouse = MouseState{empty.column, empty.row, 1, 0};
  FocusPressedEntry(*editor);
  editor->mouse = MouseState{};
  Key(TAB);
  EXPECT_EQ(FocusedName(), "..");
}

// Eighteen entries as in a box of slots.
std::string SlotBox() {
  std::string menu = "BOX start\nTITLE 'Slots'\n";
  for (int slot = 36; slot < 54; ++slot) {
    menu += "ENTRY ' " + std::to_string(slot) + "  0 Kb '\nACTION QUIT\n";
  }
  return menu + "ENTRY 'Quit'\nACTION QUIT\n";
}

TEST_F(KeyTest, HomeEndPagingAndTypingReachAnyEntryOfABox) {
  Open(SlotBox());
  std::uint64_t now = 10000;
  editor->focus.clockMs = [&now] { return now; };
  struct Case {
    KeyPress key;
    std::uint64_t pause;  // before the key, in ms
    const char* focused;
  };
  const Case cases[] = {
      {END, 0, "Quit"},
      {HOME, 0, " 36  0 Kb "},
      {PAGE_DOWN, 0, "Quit"},
      {PAGE_UP, 0, " 36  0 Kb "},
      {Typed('5'), 0, " 50  0 Kb "},
      {Typed('3'), 999, " 53  0 Kb "},
      {Typed('4'), 1000, " 40  0 Kb "},  // a pause starts afresh
      {Typed('q'), 1000, "Quit"},        // in any letter case
      {Typed('7'), 1000, "Quit"},        // no entry begins so: the focus stays
  };
  for (const Case& c : cases) {
    now += c.pause;
    Key(c.key);
    EXPECT_EQ(Focused(), c.focused)
        << static_cast<int>(c.key.code) << " " << static_cast<int>(c.key.scan);
  }
  EXPECT_EQ(editor->stack.depth, 1) << "moving the focus presses nothing";
}

}  // namespace
}  // namespace klavonex
