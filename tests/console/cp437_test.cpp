// The code page 437 table: what each byte of a screen cell looks like on a
// terminal, and which typed characters become bytes.
#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cwchar>
#include <cwctype>

#include "klavonex/console/cp437.h"

namespace klavonex {
namespace {

// Each test runs under the C.UTF-8 locale. SetUp fails the test if that locale cannot be set.
class Cp437 : public ::testing::Test {
 protected:
  // wcwidth and iswprint answer for Unicode only in a UTF-8 locale.
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

TEST_F(Cp437, EveryByteIsOnePrintableCell) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    char32_t code = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    // Each byte must map to a character that occupies exactly one printable terminal cell, so a
    // screen row keeps its column positions.
    EXPECT_FALSE(code < 0x20 || (code >= 0x7F && code < 0xA0)) << "control character";
    EXPECT_TRUE(std::iswprint(static_cast<wint_t>(code)));
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(code)), 1);
  }
}

// The system's own converter knows the code page except for the bytes it
// passes through as control codes (0-31, 127), which the next test covers.
TEST_F(Cp437, AgreesWithTheSystemConverterOnPrintableBytes) {
  // iconv_open signals failure by returning (iconv_t)-1. Each converted byte becomes one four-byte
  // little-endian code point.
  iconv_t converter = iconv_open("UTF-32LE", "IBM437");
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
    // out[3] is widened before the shift because a promoted int shifted left by 24 would overflow
    // for values of 0x80 and above.
    char32_t expected = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(byte)), expected);
  }
  iconv_close(converter);
}

struct Glyph {
  std::uint8_t byte;
  char32_t code;
};

TEST_F(Cp437, ShowsThePcGlyphsAndFrameCharacters) {
  // Byte 0x00 is drawn as a plain space and 0xFF as a no-break space, so the two blanks stay
  // distinct.
  const Glyph glyphs[] = {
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
  for (const Glyph& g : glyphs) {
    EXPECT_EQ(Cp437ToUnicode(g.byte), g.code) << "byte " << int(g.byte);
  }
}

TEST_F(Cp437, TypedCharactersComeBackAsTheirBytes) {
  // Byte 0 is skipped because its glyph is the space, which maps back to 0x20 rather than 0, as
  // checked below.
  for (int byte = 1; byte < 256; ++byte) {
    std::uint8_t back = 0;
    ASSERT_TRUE(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(byte)), back)) << byte;
    EXPECT_EQ(back, byte);
  }
  std::uint8_t blank = 0;
  ASSERT_TRUE(UnicodeToCp437(U' ', blank));
  EXPECT_EQ(blank, 0x20);
}

TEST_F(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
  // NUL and ESC are rejected along with characters the code page lacks.
  for (char32_t code : {U'\u20AC', U'\u0100', U'\u00C0', U'\u4E2D', U'\0', U'\u001B'}) {
    std::uint8_t byte = 0;
    EXPECT_FALSE(UnicodeToCp437(code, byte)) << static_cast<unsigned>(code);
  }
}

}  // namespace
}  // namespace klavonex
