// The code page tables (437 for the editor's screen, 865 for the modem batch
// files): what each byte looks like on a terminal and which typed characters
// become bytes, checked against glibc's own converter.
#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cwchar>
#include <cwctype>

#include "platform/terminal/code_page.h"

namespace platform {
namespace {

struct Page {
  CodePage page;
  const char* iconvName;
};

class EachCodePage : public ::testing::TestWithParam<Page> {
 protected:
  // wcwidth and iswprint answer for Unicode only in a UTF-8 locale.
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
  char32_t Glyph(int byte) const {
    return CodePageGlyph(GetParam().page, static_cast<std::uint8_t>(byte));
  }
};

INSTANTIATE_TEST_SUITE_P(CodePages, EachCodePage,
                         ::testing::Values(Page{CodePage::CP437, "IBM437"},
                                           Page{CodePage::CP865, "IBM865"}),
                         [](const ::testing::TestParamInfo<Page>& p) {
                           return std::string(p.param.iconvName);
                         });

TEST_P(EachCodePage, EveryByteIsOnePrintableCell) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    char32_t code = Glyph(byte);
    EXPECT_FALSE(code < 0x20 || (code >= 0x7F && code < 0xA0)) << "control character";
    EXPECT_TRUE(std::iswprint(static_cast<wint_t>(code)));
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(code)), 1);
  }
}

// The system's own converter knows the code page except for the bytes it
// passes through as control codes (0-31, 127), which the next test covers.
TEST_P(EachCodePage, AgreesWithTheSystemConverterOnPrintableBytes) {
  iconv_t converter = iconv_open("UTF-32LE", GetParam().iconvName);
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
  for (int byte = 0x20; byte < 256; ++byte) {
    if (byte == 0x7F) continue;
    SCOPED_TRACE(byte);
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    ASSERT_NE(iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1));
    char32_t expected = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
    EXPECT_EQ(Glyph(byte), expected);
  }
  iconv_close(converter);
}

struct GlyphOf {
  std::uint8_t byte;
  char32_t code;
};

TEST_P(EachCodePage, ShowsThePcGlyphsAndFrameCharacters) {
  const GlyphOf glyphs[] = {
      {0x00, U' '},
      {0x01, U'\u263A'},
      {0x02, U'\u263B'},
      {0x03, U'\u2665'},
      {0x07, U'\u2022'},
      {0x08, U'\u25D8'},
      {0x0A, U'\u25D9'},
      {0x0D, U'\u266A'},
      {0x10, U'\u25BA'},
      {0x11, U'\u25C4'},
      {0x18, U'\u2191'},
      {0x19, U'\u2193'},
      {0x1A, U'\u2192'},
      {0x1B, U'\u2190'},
      {0x1E, U'\u25B2'},
      {0x1F, U'\u25BC'},
      {0x7F, U'\u2302'},
      {0xFF, U'\u00A0'},
      // Single and double frames.
      {0xB3, U'\u2502'},
      {0xC4, U'\u2500'},
      {0xDA, U'\u250C'},
      {0xBF, U'\u2510'},
      {0xC0, U'\u2514'},
      {0xD9, U'\u2518'},
      {0xC3, U'\u251C'},
      {0xB4, U'\u2524'},
      {0xBA, U'\u2551'},
      {0xCD, U'\u2550'},
      {0xC9, U'\u2554'},
      {0xBB, U'\u2557'},
      {0xC8, U'\u255A'},
      {0xBC, U'\u255D'},
      {0xCC, U'\u2560'},
      {0xB9, U'\u2563'},
      {0xDB, U'\u2588'},
      {0xB0, U'\u2591'},
      {0xB1, U'\u2592'},
      {0xB2, U'\u2593'},
  };
  for (const GlyphOf& g : glyphs) {
    EXPECT_EQ(Glyph(g.byte), g.code) << "byte " << int(g.byte);
  }
}

// Printable ASCII and the upper half are text; the glyphs of the control
// bytes are not typed as those bytes (they would read as control keys).
TEST_P(EachCodePage, TypedCharactersComeBackAsTheirBytes) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    std::uint8_t back = 0;
    const bool text = (byte >= 0x20 && byte < 0x7F) || byte >= 0x80;
    ASSERT_EQ(TypedCharacterToCodePage(GetParam().page, Glyph(byte), back), text || byte == 0);
    if (text) {
      EXPECT_EQ(back, byte);
    } else if (byte == 0) {
      EXPECT_EQ(back, 0x20);  // byte 0 shares the blank
    }
  }
}

TEST_P(EachCodePage, CharactersOutsideTheCodePageHaveNoByte) {
  for (char32_t code : {U'\u20AC', U'\u0100', U'\u00C0', U'\u4E2D', U'\0', U'\u001B', U'\r'}) {
    std::uint8_t byte = 0;
    EXPECT_FALSE(TypedCharacterToCodePage(GetParam().page, code, byte))
        << static_cast<unsigned>(code);
  }
}

// The Nordic code page differs from 437 in three bytes only.
TEST(CodePage, NordicLettersReplaceThreeSigns) {
  int differences = 0;
  for (int byte = 0; byte < 256; ++byte) {
    auto b = static_cast<std::uint8_t>(byte);
    if (CodePageGlyph(CodePage::CP437, b) != CodePageGlyph(CodePage::CP865, b)) ++differences;
  }
  EXPECT_EQ(differences, 3);
  EXPECT_EQ(CodePageGlyph(CodePage::CP865, 0x9B), U'\u00F8');
  EXPECT_EQ(CodePageGlyph(CodePage::CP865, 0x9D), U'\u00D8');
  EXPECT_EQ(CodePageGlyph(CodePage::CP865, 0xAF), U'\u00A4');
  EXPECT_EQ(CodePageToUtf8(CodePage::CP865, "\x91\x9B\x86"), "\u00E6\u00F8\u00E5");
}

}  // namespace
}  // namespace platform
