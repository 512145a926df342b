// Drawing boxes: frames, palettes, flowed and placed texts, entry zones and
// the field codes with their live values.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

using testing::EditorFixture;

class DrawBoxTest : public EditorFixture {
 protected:
  // Opens a single box "b" holding `lines` and draws it.
  void DrawOne(const std::string& lines) {
    LoadMenu("BOX b\n" + lines);
    ASSERT_TRUE(Push("b"));
    DrawAll();
  }
  std::uint8_t Attr(int row, int column) const { return editor->screen.Attribute(row, column); }
  std::uint8_t Char(int row, int column) const { return editor->screen.Character(row, column); }
};

TEST_F(DrawBoxTest, DrawsTheTopBoxBrightAndTheOthersDimmed) {
  LoadMenu(
      "BOX start\nSIZE 30 10\nTITLE 'Main'\nTEXT 'text'\nENTRY 'Go'\nACTION QUIT\n"
      "BOX top\nPOSITION 40 0\nTITLE 'Top'\nTEXT 'text'\nENTRY 'Go'\nACTION QUIT\n");
  ASSERT_TRUE(Push("start"));
  ASSERT_TRUE(Push("top"));
  DrawAll();
  struct Expect {
    int column;
    std::uint8_t frame, title, text, entry;
  };
  for (Expect e : {Expect{0, 0x78, 0x08, 0x07, 0x48}, Expect{40, 0x1F, 0x0F, 0x0E, 0x4E}}) {
    EXPECT_EQ(Attr(0, e.column), e.frame);
    EXPECT_EQ(Attr(1, e.column + 1), e.title);
    EXPECT_EQ(Attr(2, e.column + 1), e.text);
    EXPECT_EQ(Attr(3, e.column + 1), e.entry);
  }
  // Zones are left for the top box only.
  ASSERT_EQ(editor->zones.zoneCount, 1);
  EXPECT_EQ(editor->zones.entryZones[0].column, 41);
}

TEST_F(DrawBoxTest, DrawsTheFrameAndSeparators) {
  DrawOne("POSITION 5 2\nSIZE 10 4\nLINE\nTEXT 'x'\n");
  EXPECT_EQ(Char(2, 5), 0xDA);
  EXPECT_EQ(Char(2, 14), 0xBF);
  EXPECT_EQ(Char(5, 5), 0xC0);
  EXPECT_EQ(Char(5, 14), 0xD9);
  EXPECT_EQ(Char(2, 9), 0xC4);
  EXPECT_EQ(Char(4, 5), 0xB3);
  EXPECT_EQ(Char(3, 5), 0xC3);
  EXPECT_EQ(Char(3, 14), 0xB4);
  EXPECT_EQ(Char(3, 10), 0xC4);
  EXPECT_EQ(Attr(3, 14), 0x1F);
  EXPECT_EQ(Char(4, 6), 'x');
  EXPECT_EQ(Char(4, 7), ' ');
  EXPECT_EQ(Attr(4, 7), 0x0E);  // the interior is blanked in the text colour
  EXPECT_EQ(Char(6, 5), ' ');
  EXPECT_EQ(Attr(6, 5), 0x00);  // nothing outside the box
}

TEST_F(DrawBoxTest, FlowsTextsAndRecordsEntryZones) {
  DrawOne(
      "ENTRY 'Load'\nACTION QUIT\nENTRY ADD 'Save'\nACTION QUIT\n"
      "TEXT CENTER 'mid'\nBLANK 2\nENTRY ADD RIGHT 'R'\nTEXT AT 3 'x'\n");
  // Width 10: the widest row is "LoadSave".
  EXPECT_EQ(ScreenText(1, 1, 8), "LoadSave");
  EXPECT_EQ(ScreenText(2, 1, 8), "  mid   ");
  EXPECT_EQ(ScreenText(3, 1, 8), "   x   R");
  ASSERT_EQ(editor->zones.zoneCount, 3);
  const auto& z = editor->zones.entryZones;
  EXPECT_EQ((std::array<int, 4>{z[0].row, z[0].column, z[0].width, z[0].line}),
            (std::array<int, 4>{1, 1, 4, 1}));
  EXPECT_EQ((std::array<int, 4>{z[1].row, z[1].column, z[1].width, z[1].line}),
            (std::array<int, 4>{1, 5, 4, 3}));
  EXPECT_EQ((std::array<int, 3>{z[2].row, z[2].column, z[2].width}), (std::array<int, 3>{3, 8, 1}));
}

TEST_F(DrawBoxTest, PlacesTextsAtInnerCells) {
  DrawOne(
      "POSITION 10 5\nSIZE 12 6\nTEXT AT 3 'x'\nTITLE 'T'\nTEXT AT 1 2 'ab'\n"
      "TEXT AT 2 'c'\n");
  EXPECT_EQ(Char(5, 14), 'x');  // before any flowed row: the top frame line
  EXPECT_EQ(ScreenText(8, 12, 2), "ab");
  EXPECT_EQ(Char(6, 13), 'c');  // the row of the title
}

TEST_F(DrawBoxTest, CentresTheTitleOnItsRow) {
  DrawOne("TITLE 'Wide title'\nTEXT 'x'\nTEXT RIGHT 'r'\nTITLE 'ab'\n");
  EXPECT_EQ(ScreenText(1, 1, 10), "Wide title");
  EXPECT_EQ(ScreenText(4, 1, 10), "    ab    ");
  EXPECT_EQ(Attr(4, 1), 0x0F);
  EXPECT_EQ(Attr(4, 10), 0x0F);
  EXPECT_EQ(Char(3, 10), 'r');
}

TEST_F(DrawBoxTest, MarksEntriesThatNeedAFullBank) {
  DrawOne("ENTRY 'a'\nIF FULL\nTEXT 'x'\nENTRY 'y'\nIF EMPTY\nENTRY 'z'\nIF FULL\n");
  ASSERT_EQ(editor->zones.zoneCount, 3);
  EXPECT_EQ(editor->zones.entryZones[0].conditions, 0);
  EXPECT_EQ(editor->zones.entryZones[1].conditions, CONDITION_FULL_BIT);
  EXPECT_EQ(editor->zones.entryZones[2].conditions, 0);
  EXPECT_EQ(editor->zones.pendingConditions,
            CONDITION_FULL_BIT);  // after the last entry: no effect
}

TEST_F(DrawBoxTest, RecordsTheOutsideAndDoubleLines) {
  DrawOne("TITLE 'x'\nOUTSIDE CLOSE\nDOUBLE QUIT\nOUTSIDE QUIT\n");
  EXPECT_EQ(Top().outsideLine, 4);
  EXPECT_EQ(Top().doubleLine, 3);
}

TEST_F(DrawBoxTest, DrawsButDoesNotRecordEntriesPastTheZoneTable) {
  std::string lines;
  for (int i = 0; i < 51; ++i) lines += "ENTRY AT " + std::to_string(i) + " 0 'e'\n";
  DrawOne("SIZE 60 3\nTITLE 'x'\n" + lines);
  EXPECT_EQ(editor->zones.zoneCount, ZONE_LIMIT);
  EXPECT_EQ(Char(1, 51), 'e');
}

TEST_F(DrawBoxTest, DropsCellsOffTheScreen) {
  DrawOne("TITLE 'ttl'\nTEXT AT -3 0 'zyx'\nTEXT AT 0 24 'far'\n");
  ASSERT_EQ(Top().height, 24);
  EXPECT_EQ(Char(1, 0), 'x');  // 'z' and 'y' fell off the left edge
  EXPECT_EQ(Char(1, 1), 't');
  EXPECT_EQ(Char(23, 1), 0xC4);  // the text below the screen went nowhere
}

TEST_F(DrawBoxTest, StopsAtAMalformedLineKeepingWhatWasDrawn) {
  LoadMenu("BOX b\nTITLE 'x'\nENTRY 'ok'\nACTION QUIT\nTEXT ADD\nBOX c\nTITLE 'y'\n");
  ASSERT_FALSE(Push("b"));
  ASSERT_TRUE(Push("c"));
  // Drawing reads the lines again: make the open box reach b's lines, which
  // end in one it cannot draw.
  Top().defLine = 0;
  Top().lastLine = 4;
  EXPECT_FALSE(DrawBox(*editor, 0));
  EXPECT_EQ(editor->zones.zoneCount, 1);
}

struct TextCase {
  const char* text;
  std::uint8_t attribute;
  const char* shown;
  std::uint8_t shownAttribute;  // of the first cell
  int end;                      // column reached, from 10
};

TEST_F(DrawBoxTest, DrawsTextsWithColourAndCharacterCodes) {
  LoadMenu("BOX b\nTITLE 'x'\n");
  editor->zones.palette = TOP_BOX_PALETTE;
  const TextCase cases[] = {
      {"'plain'", 0x0E, "plain", 0x0E, 15},
      {"'a{Xb'", 0x0E, "aXb", 0x0E, 13},  // not a code: only '{' goes
      {"'{B04Hi'", 0x0E, "Hi", 0x4E, 12},
      {"'{F15x'", 0x0E, "x", 0x0F, 11},
      {"'{B16x'", 0x0E, "x", 0x0E, 11},  // above 15: unchanged
      {"'{B09x'", 0x0E, "x", 0x9E, 11},  // 8..15 set the blink bit
      {"'{BXyx'", 0x0E, "x", 0x1E, 11},  // frame background
      {"'{FBzx'", 0x07, "x", 0x0E, 11},  // entry foreground
      {"'{A065'", 0x0E, "A", 0x0E, 11},
      {"'{A321'", 0x0E, "A", 0x0E, 11},  // modulo 256
      {"'ab{'", 0x0E, "ab", 0x0E, 12},
      {"'a{A06'", 0x0E, "a", 0x0E, 11},   // cut short by the quote: the text ends
      {"'a{R0", 0x0E, "a", 0x0E, 11},     // cut short by the token's end
      {"'open", 0x0E, "open", 0x0E, 14},  // never closed: ends with the token
      {"'ab\"c'", 0x0E, "ab\"c", 0x0E, 14},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    editor->screen.Clear();
    EXPECT_EQ(DrawText(CanvasOf(*editor), c.text, 10, 3, c.attribute), c.end);
    EXPECT_EQ(ScreenText(3, 10, 5), (std::string(c.shown) + "     ").substr(0, 5));
    EXPECT_EQ(editor->screen.Attribute(3, 10), c.shownAttribute);
  }
}

// Every field code with the cells it writes and their attributes, drawn at
// column 10 of a row filled with '#' in attribute 00 beforehand, so that cells
// a code only colours keep their characters. The top box's palette is in
// force: text 0E, title 0F, entry 4E, frame 1F.
struct FieldCase {
  const char* text;
  std::uint8_t attribute;                          // passed to DrawText
  const char* shown;                               // the cells from column 10 on
  std::vector<std::pair<int, std::uint8_t>> runs;  // their attributes: count, value
  std::uint32_t total = 0;                         // the bank's, for {T
};

TEST_F(DrawBoxTest, EveryFieldCodeGivesItsCellsAndAttributes) {
  LoadMenu("BOX b\nTITLE 'x'\n");
  editor->zones.palette = TOP_BOX_PALETTE;
  FileList& list = editor->browser.fileList;
  for (auto [name, size, kind] :
       {std::tuple{"..", 0u, KIND_DIRECTORY}, std::tuple{"MORE", 0u, KIND_DIRECTORY},
        std::tuple{"KICK.RAW", 1025u, KIND_FILE}}) {
    FileListEntry& e = list.entries[list.count++];
    e.name.fill(' ');
    std::copy_n(name, std::strlen(name), e.name.begin());
    e.name[12] = '\0';
    e.size = size;
    e.kind = kind;
  }
  std::copy_n("KICK.RAW    ", 12, editor->browser.fileNameField.begin());
  ASSERT_TRUE(FillPlaceholder(editor->bank, 7));
  // {P shows the last 28 characters of a long path after "..".
  const std::string folder = dir.path() + "/a-folder-named-for-the-field";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(chdir(folder.c_str()), 0);

  const FieldCase cases[] = {
      {"'{A065'", 0x0E, "A#", {{1, 0x0E}, {1, 0x00}}},
      {"'{A321'", 0x0E, "A", {{1, 0x0E}}},  // modulo 256
      // {B: X, T, N and B take the background of frame, title, text, entry.
      {"'{BXyab'", 0x4E, "ab", {{2, 0x1E}}},
      {"'{BTyab'", 0x4E, "ab", {{2, 0x0E}}},
      {"'{BNyab'", 0x4E, "ab", {{2, 0x0E}}},
      {"'{BByab'", 0x0E, "ab", {{2, 0x4E}}},
      {"'{B04ab'", 0x0E, "ab", {{2, 0x4E}}},
      {"'{B15ab'", 0x0E, "ab", {{2, 0xFE}}},  // 8..15 set the blink bit
      {"'{B16ab'", 0x0E, "ab", {{2, 0x0E}}},  // 16 and above: unchanged
      {"'{B99ab'", 0x0E, "ab", {{2, 0x0E}}},
      // {F: the same for the foreground.
      {"'{FXyab'", 0x40, "ab", {{2, 0x4F}}},
      {"'{FTyab'", 0x40, "ab", {{2, 0x4F}}},
      {"'{FNyab'", 0x40, "ab", {{2, 0x4E}}},
      {"'{FByab'", 0x40, "ab", {{2, 0x4E}}},
      {"'{F07ab'", 0x40, "ab", {{2, 0x47}}},
      {"'{F15ab'", 0x40, "ab", {{2, 0x4F}}},
      {"'{F16ab'", 0x40, "ab", {{2, 0x40}}},
      {"'{C'", 0x0E, "KICK.RAW    #", {{12, 0x0E}, {1, 0x00}}},
      // {N: a folder in red on the current background, a file as it is,
      // past the list's end only the colour.
      {"'{N0'", 0x0E, "..          ", {{12, 0x04}}},
      {"'{N1'", 0x1E, "MORE        ", {{12, 0x14}}},
      {"'{N2'", 0x0E, "KICK.RAW    ", {{12, 0x0E}}},
      {"'{N3'", 0x0E, "#############", {{12, 0x0E}, {1, 0x00}}},
      // The file boxes' rows: entry colour, then the text's background.
      {"'{BNb {N1 {S1 '", 0x4E, " MORE         ########## ", {{1, 0x0E}, {12, 0x04}, {12, 0x0E}}},
      {"'{BNb {N2 {S2 '", 0x4E, " KICK.RAW           2 Kb ", {{25, 0x0E}}},
      // {S: a file's size in Kb, rounded up; nothing for a folder or past the end.
      {"'{S2'", 0x0E, "      2 Kb#", {{10, 0x0E}, {1, 0x00}}},
      {"'{S0'", 0x0E, "###########", {{10, 0x0E}, {1, 0x00}}},
      {"'{S9'", 0x0E, "##########", {{10, 0x0E}}},
      {"'{R07|{R00'", 0x07, "1 Kb|0 Kb#", {{9, 0x07}, {1, 0x00}}},
      // {T: blinking red on the current background above 758 Kb.
      {"'{T'", 0x1E, "758 Kb#", {{6, 0x1E}, {1, 0x00}}, 776192},
      {"'{T'", 0x1E, "759 Kb#", {{6, 0x94}, {1, 0x00}}, 776193},
      {"'{T'", 0x4E, "0 Kb", {{4, 0x4E}}, 0},
      {"'{P'", 0x0E, "..a-folder-named-for-the-field#", {{30, 0x0E}, {1, 0x00}}},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.text);
    editor->bank.total = c.total;
    for (int column = 0; column < SCREEN_COLUMNS; ++column) editor->screen.Put(3, column, '#', 0);
    const int end = DrawText(CanvasOf(*editor), c.text, 10, 3, c.attribute);
    const std::string shown = c.shown;
    EXPECT_EQ(ScreenText(3, 10, static_cast<int>(shown.size())), shown);
    int column = 10;
    for (auto [count, attribute] : c.runs) {
      for (int i = 0; i < count; ++i, ++column) {
        EXPECT_EQ(Attr(3, column), attribute) << "column " << column;
      }
    }
    // The text ends where the cells it did not touch (a last run of 00) begin.
    const bool untouchedAfter = c.runs.back().second == 0x00;
    EXPECT_EQ(end, column - (untouchedAfter ? c.runs.back().first : 0));
  }
}

TEST_F(DrawBoxTest, ShowsTheFileListRowsAndTheSelectedName) {
  LoadMenu("BOX b\nTITLE 'x'\n");
  FileList& list = editor->browser.fileList;
  auto add = [&](const char* name, std::uint32_t size, std::uint8_t kind) {
    FileListEntry& e = list.entries[list.count++];
    e.name.fill(' ');
    std::copy(name, name + std::strlen(name), e.name.begin());
    e.name[12] = '\0';
    e.size = size;
    e.kind = kind;
  };
  add("..", 0, KIND_DIRECTORY);
  add("KICK.RAW", 1025, KIND_FILE);
  add("SNARE.RAW", 0, KIND_FILE);
  std::copy_n("KICK.RAW    ", 12, editor->browser.fileNameField.begin());

  DrawText(CanvasOf(*editor), "'{N0|{S0|{N1|{S1|{C'", 0, 0, 0x17);
  EXPECT_EQ(ScreenText(0, 0, 60), "..          |          |KICK.RAW    |      2 Kb|KICK.RAW    ");
  EXPECT_EQ(editor->screen.Attribute(0, 0), 0x14);  // directory rows in red
  EXPECT_EQ(editor->screen.Attribute(0, 13), 0x17);
  EXPECT_EQ(editor->screen.Attribute(0, 24), 0x17);

  // Past the list the cells keep their characters and take the colour.
  editor->screen.Put(5, 3, '#', 0x00);
  DrawText(CanvasOf(*editor), "'{N5{S5'", 3, 5, 0x2F);
  EXPECT_EQ(Char(5, 3), '#');
  EXPECT_EQ(Attr(5, 3), 0x2F);
  EXPECT_EQ(Attr(5, 24), 0x2F);
  list.top = 2;
  EXPECT_EQ(DrawText(CanvasOf(*editor), "'{N0'", 0, 6, 0x07), 12);
  EXPECT_EQ(ScreenText(6, 0, 9), "SNARE.RAW");
}

TEST_F(DrawBoxTest, ShowsSlotSizesAndTheBankTotal) {
  LoadMenu("BOX b\nTITLE 'x'\n");
  SampleBank& bank = editor->bank;
  ASSERT_TRUE(FillPlaceholder(bank, 7));
  struct Case {
    std::uint32_t total;
    const char* shown;
    std::uint8_t attribute;
  };
  for (Case c :
       {Case{0, "0 Kb", 0x1E}, Case{776192, "758 Kb", 0x1E}, Case{776193, "759 Kb", 0x94}}) {
    bank.total = c.total;
    editor->screen.Clear();
    int end = DrawText(CanvasOf(*editor), "'{T'", 0, 0, 0x1E);
    EXPECT_EQ(end, static_cast<int>(std::strlen(c.shown)));
    EXPECT_EQ(ScreenText(0, 0, end), c.shown);
    EXPECT_EQ(Attr(0, 0), c.attribute);
  }
  EXPECT_EQ(DrawText(CanvasOf(*editor), "'{R07/{R00'", 0, 1, 0x07), 9);
  EXPECT_EQ(ScreenText(1, 0, 9), "1 Kb/0 Kb");
}

TEST_F(DrawBoxTest, ShowsTheCurrentDirectory) {
  LoadMenu("BOX b\nTITLE 'x'\n");
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  char* cwd = getcwd(nullptr, 0);
  std::string here(cwd);
  std::free(cwd);
  EXPECT_EQ(DrawText(CanvasOf(*editor), "'{P'", 0, 0, 0x07), 30);
  std::string expected = here.size() <= 30 ? here + std::string(30 - here.size(), ' ')
                                           : ".." + here.substr(here.size() - 28);
  EXPECT_EQ(ScreenText(0, 0, 30), expected);
}

}  // namespace
}  // namespace klavonex
