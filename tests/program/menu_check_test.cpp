// The menu-file checker: small broken menus, each with the diagnostics it
// must give (file line and kind), a clean one, and the command's output and
// exit status.
#include "klavonex/program/menu_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace klavonex {
namespace {

std::vector<std::pair<std::uint32_t, CheckKind>> Check(const std::string& menu) {
  std::vector<std::pair<std::uint32_t, CheckKind>> found;
  // CheckMenu takes a byte view, so the string's characters are read as unsigned bytes in place,
  // with its full size, so any embedded bytes such as Ctrl-Z reach the checker.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(menu.data());
  // Diagnostics are kept in the order CheckMenu reports them, and only their file line and kind,
  // so each case compares kinds and lines but not message wording.
  for (const MenuDiagnostic& d : CheckMenu({bytes, menu.size()})) {
    found.emplace_back(d.fileLine, d.kind);
  }
  return found;
}

// A start box that opens every message box, so that a case only shows what
// it is about.
const std::string MESSAGES =
    "BOX errorfull\nTITLE 'm'\nBOX tobig\nTITLE 'm'\nBOX savetobig\nTITLE 'm'\n"
    "BOX notthere\nTITLE 'm'\nBOX nomemory\nTITLE 'm'\nBOX tosmall\nTITLE 'm'\n"
    "BOX cannotcreate\nTITLE 'm'\nBOX unsaved\nTITLE 'm'\n";

// One checker case: `what` labels a failing case in the output; `expected` lists the (file line,
// kind) pairs in report order, and an empty list means the menu must pass with no diagnostic at
// all.
struct CheckCase {
  const char* what;
  std::string menu;
  std::vector<std::pair<std::uint32_t, CheckKind>> expected;
};

TEST(CheckMenu, FindsEachProblemOnItsLine) {
  const CheckCase cases[] = {
      {"clean",
       "BOX start\nTITLE 'x'\nENTRY 'Go'\nACTION OPEN b\nHELP h\nBOX b\nTITLE 'b'\n"
       "BOX h\nAUTOCLOSE\nTITLE 'h'\n" +
           MESSAGES,
       {}},
      {"no start box",
       "BOX other\nTITLE 'x'\n",
       {{1, CheckKind::NO_START_BOX}, {1, CheckKind::UNREACHABLE_BOX}}},
      {"too few lines", "BOX start\n", {{1, CheckKind::TOO_FEW_LINES}}},
      {"line numbers count comments, blank lines and CR LF",
       "; menu\r\n\r\nBOX start\r\n   ; note\r\nTITLE 'x'\r\n\r\nFRAME\r\n",
       {{7, CheckKind::UNKNOWN_KEYWORD}}},
      {"box without rows", "BOX start\nPOSITION 1 1\nSIZE 10 5\n", {{1, CheckKind::EMPTY_BOX}}},
      {"box without width", "BOX start\nLINE\nBLANK\n", {{1, CheckKind::EMPTY_BOX}}},
      {"box too big",
       "BOX start\nTITLE '" + std::string(79, 'w') + "'\n",
       {{1, CheckKind::BOX_TOO_BIG}}},
      // Too big because of an AT text: told on the AT line.
      {"AT text past the screen's right edge",
       "BOX start\nTITLE 'x'\nTEXT 'y'\nTEXT AT 75 0 'far out'\n" + MESSAGES,
       {{4, CheckKind::BOX_TOO_BIG}}},
      {"AT text below the screen",
       "BOX start\nTITLE 'x'\nTEXT AT 0 30 'low'\n" + MESSAGES,
       {{3, CheckKind::BOX_TOO_BIG}}},
      {"title without text", "BOX start\nTITLE 'x'\nTITLE\n", {{3, CheckKind::MALFORMED_LINE}}},
      {"unquoted text",
       "BOX start\nTITLE 'x'\nTEXT CENTER word\n",
       {{3, CheckKind::MALFORMED_LINE}}},
      {"POSITION with one number",
       "BOX start\nPOSITION 3\nTITLE 'x'\n",
       {{2, CheckKind::MALFORMED_LINE}}},
      {"quote never closed",
       "BOX start\nTITLE 'x'\nTEXT 'a' 'b\n",
       {{3, CheckKind::UNCLOSED_QUOTE}}},
      {"line of an unclosed quote ends the box",
       "BOX start\nTITLE 'x'\n'oops\nTEXT 'y'\n",
       {{3, CheckKind::UNCLOSED_QUOTE}, {4, CheckKind::OUTSIDE_ANY_BOX}}},
      {"IF SAVED names the box it opens",
       "BOX start\nTITLE 'x'\nIF SAVED ask\nENTRY 'a'\n"
       "ACTION QUIT\nBOX ask\nTITLE 'q'\n" +
           MESSAGES,
       {}},
      {"IF SAVED names a box that does not exist",
       "BOX start\nTITLE 'x'\nIF SAVED nothere\nENTRY 'a'\nACTION QUIT\n" + MESSAGES,
       {{3, CheckKind::UNKNOWN_BOX}}},
      {"OPEN of a box that does not exist",
       "BOX start\nTITLE 'x'\nENTRY 'a'\nACTION OPEN nothere 3\n",
       {{4, CheckKind::UNKNOWN_BOX}}},
      {"HELP of a box that does not exist",
       "BOX start\nTITLE 'x'\nENTRY 'a'\nACTION QUIT\nHELP nohelp\n",
       {{5, CheckKind::UNKNOWN_BOX}}},
      {"message boxes of a verb",
       "BOX start\nTITLE 'x'\nENTRY 'a'\nACTION SAVEALL\n",
       {{4, CheckKind::UNKNOWN_BOX}, {4, CheckKind::UNKNOWN_BOX}}},
      {"message box of a condition",
       "BOX start\nTITLE 'x'\nIF FULL\nENTRY 'a'\nACTION QUIT\n",
       {{3, CheckKind::UNKNOWN_BOX}}},
      {"the next condition is known",
       "BOX start\nTITLE 'x'\nIF SAVED\nENTRY 'a'\nACTION QUIT\n" + MESSAGES,
       {}},
      {"unknown condition",
       "BOX start\nTITLE 'x'\nIF EMPTY\nENTRY 'a'\nACTION QUIT\n",
       {{3, CheckKind::UNKNOWN_CONDITION}}},
      {"unknown verb",
       "BOX start\nTITLE 'x'\nENTRY 'a'\nACTION FLY\nOUTSIDE SWIM\n",
       {{4, CheckKind::UNKNOWN_VERB}, {5, CheckKind::UNKNOWN_VERB}}},
      {"verb without its number",
       "BOX start\nTITLE 'x'\nENTRY 'a'\nACTION DOWN\n",
       {{4, CheckKind::MISSING_ARGUMENT}}},
      {"ACTION after a TEXT",
       "BOX start\nTITLE 'x'\nTEXT 'a'\nACTION QUIT\n",
       {{4, CheckKind::BELONGS_TO_NOTHING}}},
      {"second ACTION of an entry",
       "BOX start\nTITLE 'x'\nENTRY 'a'\nACTION QUIT\nACTION CLOSE\n",
       {{5, CheckKind::NEVER_PERFORMED}}},
      {"HELP after ACTION lines, and after nothing",
       "BOX start\nTITLE 'x'\nENTRY 'a'\nACTION QUIT\nACTION CLOSE\nHELP start\nHELP start\n",
       {{5, CheckKind::NEVER_PERFORMED}, {7, CheckKind::BELONGS_TO_NOTHING}}},
      {"lines before the first box",
       "OUTSIDE QUIT\nTITLE 'x'\nBOX start\nTITLE 'x'\n",
       {{1, CheckKind::BELONGS_TO_NOTHING}, {2, CheckKind::OUTSIDE_ANY_BOX}}},
      {"COPY on a DOUBLE line",
       "BOX start\nTITLE 'x'\nDOUBLE COPY 1\n",
       {{3, CheckKind::NEVER_PERFORMED}}},
      {"unreachable and duplicate boxes",
       "BOX start\nTITLE 'x'\nBOX lost\nTITLE 'l'\nBOX START\nTITLE 'again'\n",
       {{3, CheckKind::UNREACHABLE_BOX}, {5, CheckKind::DUPLICATE_BOX}}},
      {"unknown keyword", "BOX start\nTITLE 'x'\nCOLOUR red\n", {{3, CheckKind::UNKNOWN_KEYWORD}}},
      {"field codes",
       "BOX start\nTITLE 'x{Qy'\nTEXT '{R1'\nTEXT 'a{T{P'\nTEXT '{u{U'\n",
       {{2, CheckKind::UNKNOWN_FIELD_CODE},
        {3, CheckKind::UNKNOWN_FIELD_CODE},
        {5, CheckKind::UNKNOWN_FIELD_CODE}}},
      {"undo and redo need no argument nor message box",
       "BOX start\nTITLE 'x'\nENTRY 'a'\nACTION UNDO\nENTRY 'b'\nACTION redo\nOUTSIDE UNDO\n",
       {}},
      {"the undo field code counts 28 wide",
       "BOX start\nSIZE 80 4\nTITLE 'x'\nTEXT AT 50 0 '{U'\nTEXT AT 51 1 '{U'\n",
       {{5, CheckKind::AT_OUTSIDE_BOX}}},
      {"AT outside the box",
       "BOX start\nSIZE 20 5\nTITLE 'x'\nTEXT AT 18 0 'ab'\nTEXT AT 2 3 'c'\n"
       "TEXT AT 0 2 'in'\nTEXT AT 1 'on the title row'\n",
       {{4, CheckKind::AT_OUTSIDE_BOX}, {5, CheckKind::AT_OUTSIDE_BOX}}},
      {"AT before any row",
       "BOX start\nTEXT AT 1 'x'\nTITLE 'wide'\n",
       {{2, CheckKind::AT_OUTSIDE_BOX}}},
      {"BOX without a name",
       "BOX start\nTITLE 'x'\nBOX\nTITLE 'y'\n",
       {{3, CheckKind::UNNAMED_BOX}}},
      // A Ctrl-Z ends the file for the editor: the boxes after it are
      // missing, and the line says why.
      {"Ctrl-Z before the end",
       "BOX start\nTITLE 'x'\nENTRY 'Go'\nACTION OPEN b\n\x1a\nBOX b\nTITLE 'b'\n" + MESSAGES,
       {{4, CheckKind::UNKNOWN_BOX}, {5, CheckKind::CTRL_Z_ENDS_FILE}}},
      {"Ctrl-Z at the end, as DOS editors write it",
       "BOX start\nTITLE 'x'\n" + MESSAGES + "\x1a",
       {}},
  };
  // EXPECT rather than ASSERT, so every case is checked even after one fails.
  for (const CheckCase& c : cases) EXPECT_EQ(Check(c.menu), c.expected) << c.what;
}

// Counts what follows the Ctrl-Z: two full lines after it, one last line without a newline, or
// text on the Ctrl-Z's own line; the wording switches between "lines are", "line is" and "the rest
// of its line is".
TEST(CheckMenu, SaysHowManyLinesACtrlZHides) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x1a\nBOX b\nTITLE 'b'\n", "2 lines after it are"},
      {"\x1a\nBOX b", "1 line after it is"},
      {"\x1a BOX b\n", "the rest of its line is"},
  };
  for (const auto& [tail, said] : cases) {
    // MESSAGES keeps the boxes before the Ctrl-Z clean, so the Ctrl-Z diagnostic is the last one
    // reported.
    const std::string menu = "BOX start\nTITLE 'x'\n" + MESSAGES + tail;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(menu.data());
    const std::vector<MenuDiagnostic> found = CheckMenu({bytes, menu.size()});
    // ASSERT, since back() on an empty vector would be undefined.
    ASSERT_FALSE(found.empty()) << tail;
    EXPECT_EQ(found.back().message,
              "Ctrl-Z: the file ends here for the editor: " + said + " ignored");
  }
}

// The editor draws each byte of a text as a code page 437 character: text
// saved by a UTF-8 editor shows as other characters. One warning a line, at
// the column a UTF-8 editor shows; bytes that are no UTF-8 (code page 437
// written on purpose) and text outside quotes or in comments are left alone.
TEST(CheckMenu, WarnsOfUtf8TextWithItsLineAndColumn) {
  const struct {
    std::string lines;
    std::vector<std::pair<std::uint32_t, std::string>> expected;
  } cases[] = {
      {"TEXT 'Caf\xc3\xa9'\n",
       {{3,
         "column 10: '\xc3\xa9' is UTF-8 and is drawn as '\u251c\u2310': the editor reads "
         "the file as code page 437"}}},
      {"  TEXT '\xe2\x86\x92 \xc3\xa9'\nTEXT 'plain'\nENTRY 'a\xc3\xa9'\nACTION CLOSE\n",
       {{3,
         "column 9: '\xe2\x86\x92' is UTF-8 and is drawn as '\u0393\u00e5\u00c6': the "
         "editor reads the file as code page 437"},
        {5,
         "column 9: '\xc3\xa9' is UTF-8 and is drawn as '\u251c\u2310': the editor reads "
         "the file as code page 437"}}},
      {"TEXT '\xc4\xc4 \xb3 \x82t\xe9'\n", {}},  // code page 437 bytes, no UTF-8
      {"; caf\xc3\xa9\nTITLE Caf\xc3\xa9 'x'\n", {}},
      {"TEXT 'x'\n\x1a\nTEXT 'Caf\xc3\xa9'\n", {}},  // past the end for the editor
  };
  // Only UTF8_TEXT diagnostics are kept, so other warnings the menus raise do not disturb the
  // comparison.
  for (const auto& c : cases) {
    const std::string menu = "BOX start\nTITLE 'x'\n" + c.lines + MESSAGES;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(menu.data());
    std::vector<std::pair<std::uint32_t, std::string>> found;
    for (const MenuDiagnostic& d : CheckMenu({bytes, menu.size()})) {
      if (d.kind == CheckKind::UTF8_TEXT) found.emplace_back(d.fileLine, d.message);
    }
    EXPECT_EQ(found, c.expected) << c.lines;
  }
}

TEST(CheckMenu, CountsEntriesLinesAndBoxesAgainstTheEditorsLimits) {
  std::string entries = "BOX start\nSIZE 80 25\nTITLE 'x'\n";
  for (int i = 0; i < 51; ++i) entries += "ENTRY AT " + std::to_string(i) + " 1 'e'\nACTION QUIT\n";
  EXPECT_EQ(Check(entries),
            (std::vector<std::pair<std::uint32_t, CheckKind>>{{104, CheckKind::TOO_MANY_ENTRIES}}));

  std::string lines = "BOX start\n";
  // The BOX line plus 1999 comment and TEXT pairs makes 1 + 2 × 1999 = 3999 file lines, 2000 of
  // them not comments; the diagnostic falls on the last one.
  for (int i = 1; i < 2000; ++i) lines += "; comment\nTEXT 'x'\n";
  EXPECT_EQ(Check(lines),
            (std::vector<std::pair<std::uint32_t, CheckKind>>{{3999, CheckKind::TOO_MANY_LINES}}));

  // "TITLE '" plus 130 characters plus the closing quote makes a 138-character line. Other
  // diagnostics may follow the cut, so only the first one is checked, after making sure there is
  // one.
  const std::string cut = "BOX start\nTITLE '" + std::string(130, 'x') + "'\n";
  const auto found = Check(cut);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0], (std::pair<std::uint32_t, CheckKind>{2, CheckKind::LINE_CUT}));

  std::string boxes = "BOX start\nTITLE 'x'\n";
  for (int i = 0; i < 256; ++i) {
    boxes += "BOX b" + std::to_string(i) + "\nTITLE 'x'\nENTRY 'e'\nACTION QUIT\n";
  }
  std::vector<std::pair<std::uint32_t, CheckKind>> tooMany;
  for (const auto& d : Check(boxes)) {
    if (d.second == CheckKind::TOO_MANY_BOXES) tooMany.push_back(d);
  }
  EXPECT_EQ(
      tooMany,
      (std::vector<std::pair<std::uint32_t, CheckKind>>{{3 + 255 * 4, CheckKind::TOO_MANY_BOXES}}));
}

class RunMenuCheckTest : public ::testing::Test {
 protected:
  // Runs the check of `file`; gives its exit status and fills the output.
  int Run(const std::string& file) {
    // Two temporary files stand in for the command's output and error streams; Read closes each
    // one, so every Run takes fresh files.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = RunMenuCheck(file.c_str(), out, err);
    output = Read(out);
    errors = Read(err);
    return status;
  }
  static std::string Read(std::FILE* file) {
    std::string text;
    // The writes left the position at the end; rewinding lets the whole text be read back.
    std::rewind(file);
    // fgetc returns an int, so EOF stays distinct from a 0xff byte.
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
  }

  testsupport::TempDir dir;
  std::string output;
  std::string errors;
};

TEST_F(RunMenuCheckTest, PrintsCompilerStyleLinesAndASummary) {
  dir.Write("M.MNU", "BOX start\nTITLE 'x'\nTEXT '{Q'\nENTRY 'a'\nACTION FLY\n");
  const std::string file = dir.File("M.MNU");
  // Status 1 because one error is reported; the summary uses singular forms for counts of one and
  // plural forms for zero.
  EXPECT_EQ(Run(file), 1);
  // Each diagnostic is "path:line: severity: message", in file-line order, followed by a "path:
  // summary" line.
  EXPECT_EQ(output, file + ":3: warning: unknown field code '{Q': the text measures 0 wide\n" +
                        file + ":5: error: unknown verb 'FLY'\n" + file + ": 1 error, 1 warning\n");
  EXPECT_EQ(errors, "");

  dir.Write("W.MNU", "BOX start\nTITLE 'x'\nLOOK here\n");
  // LOOK is an unknown keyword, reported as a warning; warnings alone leave the status at 0.
  EXPECT_EQ(Run(dir.File("W.MNU")), 0);  // warnings alone pass
  dir.Write("C.MNU", "BOX start\nTITLE 'x'\n");
  EXPECT_EQ(Run(dir.File("C.MNU")), 0);
  EXPECT_EQ(output, dir.File("C.MNU") + ": 0 errors, 0 warnings\n");
}

TEST_F(RunMenuCheckTest, TellsAFileThatCannotBeReadAndWhy) {
  dir.Write("locked.mnu", "BOX start\nTITLE 'x'\n");
  // Mode 0 takes every permission away from the file.
  chmod(dir.File("locked.mnu").c_str(), 0);
  struct Case {
    std::string path;
    const char* reason;
  };
  // A path that does not exist and a directory both fail to read, each with the system's reason
  // text.
  std::vector<Case> cases = {{dir.File("none.mnu"), "No such file or directory"},
                             {dir.path(), "Is a directory"}};
  // Root reads whatever the modes say.
  if (geteuid() != 0) cases.push_back({dir.File("locked.mnu"), "Permission denied"});
  for (const Case& c : cases) {
    // Status 2 for a file that cannot be read: nothing goes to the output stream, and one line
    // with the path and the reason goes to the error stream.
    EXPECT_EQ(Run(c.path), 2);
    EXPECT_EQ(output, "");
    EXPECT_EQ(errors, c.path + ": error: cannot read the menu file: " + c.reason + "\n");
  }
}

}  // namespace
}  // namespace klavonex
