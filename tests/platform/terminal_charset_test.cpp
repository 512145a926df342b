// The locale's character set as the terminal's: what is written for each
// glyph, which locale is taken, and typed text read in the locale's set.
#include "platform/terminal/terminal_charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace platform {
namespace {

// Sets the environment and LC_CTYPE for one test and puts both back after.
class LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : NAMES) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::string(value) : std::string(1, '\0'));
      unsetenv(name);
    }
    savedLocale_ = std::setlocale(LC_CTYPE, nullptr);
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(NAMES); ++i) {
      if (saved_[i] == std::string(1, '\0')) {
        unsetenv(NAMES[i]);
      } else {
        setenv(NAMES[i], saved_[i].c_str(), 1);
      }
    }
    std::setlocale(LC_CTYPE, savedLocale_.c_str());
  }

  static constexpr const char* NAMES[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::string> saved_;
  std::string savedLocale_;
};

TEST_F(LocaleTest, TakesTheEnvironmentsLocaleAndAMissingUtf8OneAsCUtf8) {
  struct Case {
    const char* name;
    const char* value;
    bool utf8;
  };
  const Case cases[] = {
      {"LANG", "C.UTF-8", true},           {"LANG", "C", false},
      {"LC_ALL", "POSIX", false},          {"LANG", "", false},
      {"LANG", "xx_XX.UTF-8", true},       {"LC_CTYPE", "xx_XX.utf8", true},
      {"LANG", "xx_XX.ISO-8859-1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    setenv(c.name, c.value, 1);
    EXPECT_EQ(UseTerminalLocale(), c.utf8);
    EXPECT_EQ(TypedTextOfLocale(), c.utf8 ? TypedText::UTF8 : TypedText::LOCALE);
    unsetenv(c.name);
  }
}

TEST(AsciiStandIn, LinesForFramesABlankForTheNoBreakSpaceAQuestionMarkElse) {
  const std::pair<char32_t, char> cases[] = {
      {U'─', '-'}, {U'═', '-'},      {U'│', '|'}, {U'║', '|'}, {U'┌', '+'}, {U'╬', '+'},
      {U'╒', '+'}, {U'\u00A0', ' '}, {U'α', '?'}, {U'▼', '?'}, {U'é', '?'},
  };
  for (const auto& [character, standIn] : cases) {
    EXPECT_EQ(AsciiStandIn(character), standIn) << static_cast<int>(character);
  }
}

TEST_F(LocaleTest, WritesCodePageTextInTheLocalesCharacterSet) {
  // A ─ │ ┌ ═ é, the no-break space, NUL, α and ø.
  const std::string all("A\xC4\xB3\xDA\xCD\x82\xFF\x00\xE0\x9B", 10);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(CodePageToTerminal(CodePage::CP865, all), CodePageToUtf8(CodePage::CP865, all));
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  EXPECT_EQ(CodePageToTerminal(CodePage::CP865, all), "A-|+-?  ??");
}

std::vector<KeyPress> KeysOf(KeyDecoder& decoder) {
  std::vector<KeyPress> keys;
  KeyPress key;
  while (decoder.NextKey(key)) keys.push_back(key);
  return keys;
}

std::vector<int> Codes(const std::vector<KeyPress>& keys) {
  std::vector<int> codes;
  for (const KeyPress& key : keys) {
    codes.push_back(key.code);
    if (key.extended()) codes.push_back(key.scan);
  }
  return codes;
}

// The C locale has no characters beyond ASCII: such bytes are dropped and
// keys around them stay whole.
TEST_F(LocaleTest, ReadsTypedTextInTheLocalesCharacterSet) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  KeyDecoder ascii(CodePage::CP865, {}, TypedText::LOCALE);
  ascii.Feed(
      "a\xE6"
      "b\x1b[A\xF8");
  ascii.Resolve();
  EXPECT_EQ(Codes(KeysOf(ascii)), (std::vector<int>{'a', 'b', 0, 72}));

  // A character of several bytes may come in pieces; an unfinished one is
  // dropped at a pause.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  KeyDecoder multibyte(CodePage::CP865, {}, TypedText::LOCALE);
  multibyte.Feed("\xC3");
  EXPECT_TRUE(multibyte.waiting());
  multibyte.Feed("\xB8z\xC3");  // ø, z, half of a character
  multibyte.Resolve();
  EXPECT_EQ(Codes(KeysOf(multibyte)), (std::vector<int>{0x9B, 'z'}));
  EXPECT_FALSE(multibyte.waiting());
}

}  // namespace
}  // namespace platform
