// Reading the menu file: tokens, text widths, numbers, and what loading keeps.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "klavonex/menu/menu_script.h"
#include "tests/support/pty_terminal.h"

namespace klavonex {
namespace {

// Collects every token of a line by calling ReadToken from position 0 and feeding back each
// returned position; a zero return means no further token, so the loop stops without storing
// anything more.
std::vector<std::string> Tokens(std::string_view line) {
  std::vector<std::string> tokens;
  std::string_view token;
  for (std::uint16_t pos = 0; (pos = ReadToken(line, pos, token)) != 0;) {
    tokens.emplace_back(token);
  }
  return tokens;
}

struct TokenCase {
  const char* line;
  std::vector<std::string> tokens;
};

// Each case pairs a line with the exact tokens expected: a quote opens a quoted token only where a
// token begins, a quoted token left unclosed ends the walk, and ';' at the start of a token turns
// the rest of the line into a comment.
TEST(ReadToken, WalksALine) {
  const TokenCase cases[] = {
      {"TEXT 'a b' ; note\n", {"TEXT", "'a b'"}},
      {"TEXT 'abc\n", {"TEXT"}},             // never closed
      {"X \"ab' c\n", {"X", "\"ab'", "c"}},  // either quote closes
      {"X 'ab\" c\n", {"X", "'ab\"", "c"}},
      {"A;B ;C\n", {"A;B"}},  // ';' only where a token begins
      {"ab\tcd  ef\n", {"ab", "cd", "ef"}},
      {"it's x\n", {"it's", "x"}},  // quotes inside a word are plain
      {"'' x", {"''", "x"}},
      {"  \t\n", {}},
      {"; all comment\n", {}},
  };
  // Streaming the line into the failure message names the case that failed.
  for (const TokenCase& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;
}

TEST(ReadToken, ReturnsThePositionAfterTheTokenAndZeroAtTheEnd) {
  std::string_view token;
  // For "BOX start\n", the token BOX ends at 3 and start ends at 9; a call from 9 finds only the
  // newline, so it returns 0.
  EXPECT_EQ(ReadToken("BOX start\n", 0, token), 3);
  EXPECT_EQ(ReadToken("BOX start\n", 3, token), 9);
  EXPECT_EQ(token, "start");
  EXPECT_EQ(ReadToken("BOX start\n", 9, token), 0);
  EXPECT_EQ(ReadToken("BOX", 3, token), 0);
  // A start position past the end of the line returns 0 instead of reading beyond it.
  EXPECT_EQ(ReadToken("BOX", 200, token), 0);
  EXPECT_EQ(ReadToken("", 0, token), 0);
}

struct WidthCase {
  const char* text;
  std::uint16_t width;
};

TEST(TextWidth, CountsCharactersAndFieldCodes) {
  // A quoted text is measured between its quotes, an unquoted one in full; each field code after
  // '{' adds a width fixed by its letter, so 'Bank: {T' is 6 plain characters plus 10 for {T,
  // giving 16.
  const WidthCase cases[] = {
      {"'Load'", 4},  {"'a b'", 3},       {"\"ab\"", 4},  // a double quote counts
      {"'{A065'", 1}, {"'{B04Hi'", 2},    {"'{FX0'", 0},  {"'{C'", 12},
      {"'{N0 '", 13}, {"'{S1'", 10},      {"'{R00'", 10}, {"'{T'", 10},
      {"'{P'", 30},   {"'Bank: {T'", 16}, {"'a{Xb'", 0},  // unknown code: the whole text measures 0
      {"'{a'", 0},                                        // code letters are upper case
      {"'ab{'", 0},                                       // '{' then the closing quote
      {"'{R0'", 10},  // reaches the closing quote but stays in the token
      {"'{R0", 0},    // runs past the token
      {"{", 0},       {"abc", 3},
  };
  for (const WidthCase& c : cases) EXPECT_EQ(TextWidth(c.text), c.width) << c.text;
}

TEST(ParseNumber, ReadsLeadingDigits) {
  EXPECT_EQ(ParseNumber("12"), 12);
  EXPECT_EQ(ParseNumber("-3"), -3);
  EXPECT_EQ(ParseNumber("+7"), 7);
  // Reading stops at the first character that is not a digit, so trailing text is ignored.
  EXPECT_EQ(ParseNumber("5x"), 5);
  EXPECT_EQ(ParseNumber("abc"), 0);
  // Only one sign is taken; a second sign leaves no digits to read, which gives 0.
  EXPECT_EQ(ParseNumber("--1"), 0);
  EXPECT_EQ(ParseNumber(""), 0);
  EXPECT_EQ(ParseNumber("99999999999999999999"), 999999999);  // saturates, never overflows
}

TEST(SameWord, IgnoresLetterCaseOnly) {
  EXPECT_TRUE(SameWord("box", "BOX"));
  EXPECT_TRUE(SameWord("Center", "CENTER"));
  EXPECT_FALSE(SameWord("BOXES", "BOX"));
  // Quotes are part of the word, so a quoted name never matches the bare name.
  EXPECT_FALSE(SameWord("'start'", "start"));
}

class LoadMenuScriptTest : public ::testing::Test {
 protected:
  // Each call replaces script with a fresh MenuScript and rewrites the same file, so later loads
  // in one test never see lines from earlier ones.
  MenuLoadResult Load(const std::string& bytes) {
    script = std::make_unique<MenuScript>();
    dir.Write("KLAVONEX.MNU", bytes);
    return LoadMenuScript(*script, dir.File("KLAVONEX.MNU"));
  }
  // Copies the kept lines in order so a whole script can be compared with one vector.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (std::uint16_t i = 0; i < script->lineCount; ++i) lines.emplace_back(script->Line(i));
    return lines;
  }

  testsupport::TempDir dir;
  std::unique_ptr<MenuScript> script;
};

// Builds count identical significant lines, each closed by ending.
std::string ManyLines(int count, const char* ending = "\n") {
  std::string text;
  for (int i = 0; i < count; ++i) text += "TEXT 'x'" + std::string(ending);
  return text;
}

TEST_F(LoadMenuScriptTest, KeepsFewerThan2000SignificantLines) {
  // The comment, blank lines and the short IF line are dropped before counting, so 1999 TEXT lines
  // still load, while 2000 is already too big.
  EXPECT_EQ(Load(ManyLines(1999) + "; comment\n\n   \nIF\n"), MenuLoadResult::LOADED);
  EXPECT_EQ(script->lineCount, 1999);
  EXPECT_EQ(Load(ManyLines(2000)), MenuLoadResult::TOO_BIG);
  std::string exactlyAtTheLimit = ManyLines(2000);
  exactlyAtTheLimit.pop_back();  // nothing after the 2000th line
  // Without a final newline the last line still counts, so the limit is reached either way.
  EXPECT_EQ(Load(exactlyAtTheLimit), MenuLoadResult::TOO_BIG);
}

TEST_F(LoadMenuScriptTest, DropsShortBlankAndCommentLines) {
  ASSERT_EQ(Load("BOX a\n"
                 "   ; comment after blanks\n"
                 "\n"
                 "      \n"
                 "IF\n"
                 "LINE\n"
                 "\t  TITLE 'x'\n"
                 "abc"),
            MenuLoadResult::LOADED);
  // Kept lines lose their leading blanks and tabs but keep their newline; IF and the final abc are
  // dropped as short, while LINE stays.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"BOX a\n", "LINE\n", "TITLE 'x'\n"}));
}

TEST_F(LoadMenuScriptTest, ReadsCrLfAndLfAlikeAndStopsAtCtrlZ) {
  ASSERT_EQ(Load("BOX a\r\nTITLE 'x'\r\n"), MenuLoadResult::LOADED);
  std::vector<std::string> crlf = Lines();
  ASSERT_EQ(Load("BOX a\nTITLE 'x'\n"), MenuLoadResult::LOADED);
  // CRLF input gives the same stored lines as LF, so the carriage return is not kept.
  EXPECT_EQ(Lines(), crlf);
  ASSERT_EQ(Load("BOX a\nTITLE 'x'\n\x1A"
                 "TEXT 'never'\n"),
            MenuLoadResult::LOADED);
  // The Ctrl-Z byte ends the file, so the TEXT line after it is never stored.
  EXPECT_EQ(script->lineCount, 2);
}

TEST_F(LoadMenuScriptTest, CutsLongLines) {
  std::string long150 = "TEXT '" + std::string(143, 'a') + "'\n";
  ASSERT_EQ(Load("BOX a\n" + long150), MenuLoadResult::LOADED);
  // "TEXT '" is 6 characters, plus 143 letters, a quote and a newline; only the first
  // MENU_LINE_CHARS of it are stored.
  EXPECT_EQ(script->Line(1), long150.substr(0, MENU_LINE_CHARS));
  // A physical line past 198 characters is read as two lines.
  std::string long250 = "TEXT '" + std::string(243, 'b') + "'\n";
  ASSERT_EQ(Load("BOX a\n" + long250), MenuLoadResult::LOADED);
  // long250 yields two stored lines after BOX a, and the second holds whatever follows the first
  // PHYSICAL_LINE_CHARS characters.
  ASSERT_EQ(script->lineCount, 3);
  EXPECT_EQ(script->Line(2), long250.substr(PHYSICAL_LINE_CHARS));
}

TEST_F(LoadMenuScriptTest, RefusesMissingAndShortFiles) {
  script = std::make_unique<MenuScript>();
  EXPECT_EQ(LoadMenuScript(*script, dir.File("missing.mnu")), MenuLoadResult::CANNOT_OPEN);
  // Opening a directory fails just as a missing file does.
  EXPECT_EQ(LoadMenuScript(*script, dir.path()), MenuLoadResult::CANNOT_OPEN);  // a directory
  // A single significant line is too short to load, and so is an empty file.
  EXPECT_EQ(Load("BOX start\n; nothing else\n"), MenuLoadResult::TOO_SHORT);
  EXPECT_EQ(Load(""), MenuLoadResult::TOO_SHORT);
}

TEST_F(LoadMenuScriptTest, IndexesBoxLinesUpToTheLimit) {
  ASSERT_EQ(Load("box start\nBOXES no\nBOX START\n  Box other\nTITLE 'x'\n"),
            MenuLoadResult::LOADED);
  ASSERT_EQ(script->boxCount, 3);
  EXPECT_EQ(script->boxIndex[0], 0);
  EXPECT_EQ(script->boxIndex[1], 2);
  EXPECT_EQ(script->boxIndex[2], 3);

  std::string many;
  for (int i = 0; i < 300; ++i) many += "BOX b" + std::to_string(i) + "\nTITLE 'x'\n";
  ASSERT_EQ(Load(many), MenuLoadResult::LOADED);
  EXPECT_EQ(script->boxCount, BOX_LIMIT);
  EXPECT_EQ(script->boxIndex[255], 510);
}

// Views the characters of text as unsigned bytes without copying, for the byte-span
// LoadMenuScript; the view is valid only while text lives.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST_F(LoadMenuScriptTest, ReadsBytesAsTheFileAndKnowsWhereEachLineCameFrom) {
  const std::string menu = "; head\r\nBOX a\r\n\r\n  TITLE 'x'\nTEXT '" + std::string(150, 'c') +
                           "'\n" + std::string(250, 'd') + "\nLINE\n";
  ASSERT_EQ(Load(menu), MenuLoadResult::LOADED);
  const std::vector<std::string> fromFile = Lines();
  auto fromBytes = std::make_unique<MenuScript>();
  // Loading from bytes must give the same stored lines as loading the file.
  ASSERT_EQ(LoadMenuScript(*fromBytes, Bytes(menu)), MenuLoadResult::LOADED);
  ASSERT_EQ(fromBytes->lineCount, script->lineCount);
  for (std::uint16_t i = 0; i < script->lineCount; ++i) EXPECT_EQ(fromBytes->Line(i), fromFile[i]);

  // BOX, TITLE, TEXT (cut), the two pieces of the 250-character line, LINE.
  struct Origin {
    std::uint32_t fileLine;
    bool cut;
  };
  const Origin expected[] = {{2, false}, {4, false}, {5, true}, {6, true}, {6, false}, {7, false}};
  ASSERT_EQ(script->lineCount, std::size(expected));
  for (std::uint16_t i = 0; i < script->lineCount; ++i) {
    EXPECT_EQ(script->lines[i].fileLine, expected[i].fileLine) << i;
    EXPECT_EQ(script->lines[i].cut, expected[i].cut) << i;
  }
  // Loading again replaces what was there.
  ASSERT_EQ(LoadMenuScript(*fromBytes, Bytes("BOX b\nLINE\n")), MenuLoadResult::LOADED);
  EXPECT_EQ(fromBytes->lineCount, 2);
  // BoxName(0) reads the name from the new BOX line, so the box index is rebuilt as well.
  EXPECT_EQ(fromBytes->BoxName(0), "b");
}

TEST_F(LoadMenuScriptTest, ReadsEachLineIntoADirective) {
  ASSERT_EQ(Load("box Start\nTitle 'a b' ; note\nFRAME x\n'open\nhelp  h1 h2\n"),
            MenuLoadResult::LOADED);
  struct Expect {
    DirectiveKind kind;
    std::vector<std::string> tokens;
  };
  const Expect expected[] = {
      {DirectiveKind::BOX, {"box", "Start"}},
      {DirectiveKind::TITLE, {"Title", "'a b'"}},
      {DirectiveKind::UNKNOWN, {"FRAME", "x"}},
      {DirectiveKind::NONE, {}},  // a quote never closed: no token at all
      {DirectiveKind::HELP, {"help", "h1", "h2"}},
  };
  // Directive n comes from stored line n: its kind is taken from the first word in any letter
  // case, UNKNOWN for a word not recognized, NONE when the line yields no token.
  for (std::uint16_t n = 0; n < std::size(expected); ++n) {
    const Directive d = script->DirectiveAt(n);
    EXPECT_EQ(d.kind, expected[n].kind) << n;
    EXPECT_EQ(d.line, n);
    std::vector<std::string> tokens;
    // Token(i) is empty past the last token, which ends the collection; ArgumentCount leaves out
    // the directive word itself.
    for (std::size_t i = 0; !d.Token(i).empty(); ++i) tokens.emplace_back(d.Token(i));
    EXPECT_EQ(tokens, expected[n].tokens) << n;
    EXPECT_EQ(d.ArgumentCount(), tokens.empty() ? 0 : tokens.size() - 1);
  }
  // A line number past the last line gives a NONE directive rather than failing.
  EXPECT_EQ(script->DirectiveAt(5).kind, DirectiveKind::NONE);  // past the last line
  EXPECT_EQ(script->BoxName(0), "Start");
}

struct PlacementCase {
  const char* line;
  bool read;
  PlacementKind kind;
  const char* x;
  const char* y;
  const char* text;
};

TEST(ReadPlacement, ReadsEveryFormAndTellsMissingTokens) {
  const PlacementCase cases[] = {
      {"TEXT 'a'", true, PlacementKind::NEW_ROW, "", "", "'a'"},
      {"TEXT add 'a'", true, PlacementKind::ADD, "", "", "'a'"},
      {"TEXT CENTER 'a'", true, PlacementKind::CENTER, "", "", "'a'"},
      {"ENTRY RIGHT 'a'", true, PlacementKind::RIGHT, "", "", "'a'"},
      {"TEXT ADD center 'a'", true, PlacementKind::ADD_CENTER, "", "", "'a'"},
      {"TEXT ADD RIGHT 'a'", true, PlacementKind::ADD_RIGHT, "", "", "'a'"},
      {"TEXT AT 3 'a'", true, PlacementKind::AT, "3", "", "'a'"},
      {"TEXT AT 3 -1 'a'", true, PlacementKind::AT_ROW, "3", "-1", "'a'"},
      // Read as written; layout refuses the unquoted texts.
      {"TEXT ADD AT 'a'", true, PlacementKind::ADD, "", "", "AT"},
      {"TEXT AT 1 2 x", true, PlacementKind::AT_ROW, "1", "2", "x"},
      {"TEXT", false, PlacementKind::NEW_ROW, "", "", ""},
      {"TEXT ADD", false, PlacementKind::NEW_ROW, "", "", ""},
      {"TEXT CENTER", false, PlacementKind::NEW_ROW, "", "", ""},
      {"TEXT ADD RIGHT", false, PlacementKind::NEW_ROW, "", "", ""},
      {"TEXT AT 3", false, PlacementKind::NEW_ROW, "", "", ""},
      {"TEXT AT 3 4", false, PlacementKind::NEW_ROW, "", "", ""},
  };
  for (const PlacementCase& c : cases) {
    auto script = std::make_unique<MenuScript>();
    // LINE is appended so the script has two significant lines and is not refused as too short.
    const std::string menu = std::string(c.line) + "\nLINE\n";
    ASSERT_EQ(LoadMenuScript(*script, Bytes(menu)), MenuLoadResult::LOADED) << c.line;
    Placement placement;
    // ReadPlacement fails when the placement words leave no token for the text, as in "TEXT AT 3
    // 4", where 3 and 4 are taken as x and y.
    ASSERT_EQ(ReadPlacement(script->DirectiveAt(0), placement), c.read) << c.line;
    if (!c.read) continue;
    EXPECT_EQ(placement.kind, c.kind) << c.line;
    EXPECT_EQ(placement.x, c.x) << c.line;
    EXPECT_EQ(placement.y, c.y) << c.line;
    EXPECT_EQ(placement.text, c.text) << c.line;
  }
}

TEST(MenuLoadMessage, GivesTheConsoleMessages) {
  EXPECT_STREQ(MenuLoadMessage(MenuLoadResult::CANNOT_OPEN),
               "ERROR - Could not open menu file 'test.mnu'\n ");
  EXPECT_STREQ(MenuLoadMessage(MenuLoadResult::TOO_BIG),
               "ERROR - Menu file 'test.mnu' is to big\n");
  // Only the open and size failures carry a message; TOO_SHORT and LOADED give no text.
  EXPECT_STREQ(MenuLoadMessage(MenuLoadResult::TOO_SHORT), "");
  EXPECT_STREQ(MenuLoadMessage(MenuLoadResult::LOADED), "");
}

}  // namespace
}  // namespace klavonex
