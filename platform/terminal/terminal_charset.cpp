#include "platform/terminal/terminal_charset.h"

#include <langinfo.h>

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>

namespace platform {
namespace {

// The locale name the environment asks for LC_CTYPE, as setlocale reads it.
std::string_view RequestedLocale() {
  // Checked in setlocale's order of precedence; an empty variable counts as unset.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

bool NamesUtf8(std::string_view locale) {
  std::string lower;
  for (char c : locale) {
    // Hyphens are dropped and case folded, so "en_US.UTF-8" and "en_US.utf8" both contain ".utf8".
    if (c != '-') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lower.find(".utf8") != std::string::npos;
}

}  // namespace

bool UseTerminalLocale() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    std::setlocale(LC_CTYPE, NamesUtf8(RequestedLocale()) ? "C.UTF-8" : "C");
  }
  return LocaleIsUtf8();
}

bool LocaleIsUtf8() {
  const std::string_view codeset = nl_langinfo(CODESET);
  return codeset == "UTF-8";
}

TypedText TypedTextOfLocale() {
  return LocaleIsUtf8() ? TypedText::UTF8 : TypedText::LOCALE;
}

bool AppendInLocale(std::string& out, char32_t character) {
  const auto wide = static_cast<wchar_t>(character);
  // A glyph the locale cannot print, or that takes other than one cell, is refused, so each code
  // page byte stays one cell wide.
  if (wcwidth(wide) != 1) return false;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t length = std::wcrtomb(bytes, wide, &state);
  if (length == static_cast<std::size_t>(-1)) return false;
  out.append(bytes, length);
  return true;
}

char AsciiStandIn(char32_t character) {
  switch (character) {
    case U'\u2500':  // ─
    case U'\u2501':  // ━
    case U'\u2550':  // ═
      return '-';
    case U'\u2502':  // │
    case U'\u2503':  // ┃
    case U'\u2551':  // ║
      return '|';
    case U'\u00A0':  // no-break space
      return ' ';
    default:
      // Corners, tees and crossings of the box-drawing block.
      return character >= U'\u2500' && character <= U'\u257F' ? '+' : '?';
  }
}

std::string CodePageToTerminal(CodePage page, std::string_view text) {
  if (LocaleIsUtf8()) return CodePageToUtf8(page, text);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const char32_t glyph = CodePageGlyph(page, static_cast<std::uint8_t>(c));
    if (!AppendInLocale(out, glyph)) out += AsciiStandIn(glyph);
  }
  return out;
}

}  // namespace platform
