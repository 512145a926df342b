// veldrin in a terminal whose locale is not UTF-8: its texts in the
// locale's characters with ASCII stand-ins for the rest, nothing written
// that the locale cannot show, and Nordic letters typed in ISO-8859-1 read
// as those letters.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/veldrin/test_config.h"

namespace veldrin {
namespace {

struct LocaleCase {
  const char* name;
  std::vector<std::string> environment;
  bool latin1;  // the locale is ISO-8859-1, made at test time
};

void PrintTo(const LocaleCase& row, std::ostream* out) {
  *out << row.name;
}

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The first bytes written that the locale cannot show, or "".
std::string ForeignBytes(const std::string& output, bool latin1) {
  for (unsigned char byte : output) {
    // ISO-8859-1 has printable characters in A0-FF only.
    if (latin1 ? byte >= 0x80 && byte < 0xA0 : byte >= 0x80) return std::to_string(byte);
  }
  return "";
}

class VeldrinInLocale : public ::testing::TestWithParam<LocaleCase> {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.File("BATCH"));
    // The modem's name holds ø and Å, bytes 9B and 8F of code page 865.
    dir.Write("BATCH/MODEMRX.BAT", "REM MODEMNAME N\x9BRD \x8F\r\n");
    dir.Write("BATCH/MODEMTX.BAT", BatchText(TypicalValues(), false));
  }

  ::testing::AssertionResult Start() {
    const LocaleCase& c = GetParam();
    testsupport::LaunchOptions options;
    options.argv = {VELDRIN_BINARY};
    options.workingDirectory = dir.path();
    options.extraEnvironment = c.environment;
    if (c.latin1) {
      const std::string name = testsupport::MakeLatin1Locale(locales.path());
      if (name.empty()) return ::testing::AssertionFailure() << "no Latin-1 locale";
      options.extraEnvironment = {"LOCPATH=" + locales.path(), "LANG=" + name};
      options.utf8 = false;
    }
    if (!term.Start(options)) return ::testing::AssertionFailure() << "cannot start";
    if (!term.WaitForText("(y/N) ?")) {
      return ::testing::AssertionFailure() << "no question on:\n" << term.ScreenText();
    }
    return ::testing::AssertionSuccess();
  }

  testsupport::TempDir dir;
  testsupport::TempDir locales;
  testsupport::PtyTerminal term;
};

TEST_P(VeldrinInLocale, ShowsTheDialogueInTheLocalesCharacters) {
  const LocaleCase& c = GetParam();
  if (c.latin1 && testsupport::MakeLatin1Locale(locales.path()).empty()) {
    GTEST_SKIP() << "localedef cannot make en_US.ISO-8859-1 here";
  }
  ASSERT_TRUE(Start());
  // α is in no such locale; the rule is the ASCII stand-in of its line.
  EXPECT_EQ(Trimmed(term.RowText(0)), "Tarvo Modem Setup Utility v.0.1? (Linux edition)");
  EXPECT_EQ(Trimmed(term.RowText(1)), std::string(79, '-'));
  EXPECT_EQ(Trimmed(term.RowText(3)), std::string(25, '-'));
  EXPECT_EQ(Trimmed(term.RowText(4)),
            c.latin1 ? "Modemname...............: NøRD Å" : "Modemname...............: N?RD ?");
  EXPECT_EQ(Trimmed(term.RowText(13)), "Do you wish to change these settings (y/N) ?");
  int row = 0;
  int column = 0;
  term.CursorPosition(row, column);
  EXPECT_EQ(column, 45);  // one cell for each character
  term.SendBytes("n");
  int status = -1;
  ASSERT_TRUE(term.WaitForExit(status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ForeignBytes(term.RawOutput(), c.latin1), "");
}

INSTANTIATE_TEST_SUITE_P(Veldrin, VeldrinInLocale,
                         ::testing::Values(LocaleCase{"LangC", {"LANG=C"}, false},
                                           LocaleCase{"LcAllPosix", {"LC_ALL=POSIX"}, false},
                                           LocaleCase{"Latin1", {}, true}),
                         [](const ::testing::TestParamInfo<LocaleCase>& p) {
                           return std::string(p.param.name);
                         });

class VeldrinInLatin1 : public VeldrinInLocale {};

// xterm, st and mlterm in a Latin-1 locale send æ ø å as the bytes e6 f8 e5.
TEST_P(VeldrinInLatin1, ReadsTypedNordicLettersInTheLocalesCharacterSet) {
  if (testsupport::MakeLatin1Locale(locales.path()).empty()) {
    GTEST_SKIP() << "localedef cannot make en_US.ISO-8859-1 here";
  }
  ASSERT_TRUE(Start());
  term.SendBytes("y");
  ASSERT_TRUE(term.WaitForText("press Q to end editing")) << term.ScreenText();
  term.SendBytes("4");
  ASSERT_TRUE(term.WaitForText("Enter new Telephone number..: ")) << term.ScreenText();
  // A C1 control and UTF-8's æ (here Ã and ¦, which code page 865 lacks)
  // are dropped.
  term.SendBytes("555\xe6\xf8\xe5\x85\xc3\xa6\r");
  ASSERT_TRUE(term.WaitForText("4) Telephone number........: 555ÆØÅ")) << term.ScreenText();
  term.SendBytes("q");
  int status = -1;
  ASSERT_TRUE(term.WaitForExit(status));
  EXPECT_EQ(status, 0);
  // Upper-cased as the batch files keep numbers, in code page 865.
  EXPECT_NE(dir.Read("BATCH/MODEMTX.BAT").find("NUMBER 555\x92\x9D\x8F\r\n"), std::string::npos);
  EXPECT_EQ(ForeignBytes(term.RawOutput(), true), "");
}

INSTANTIATE_TEST_SUITE_P(Veldrin, VeldrinInLatin1,
                         ::testing::Values(LocaleCase{"Latin1", {}, true}),
                         [](const ::testing::TestParamInfo<LocaleCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace veldrin
