// The terminal's character set is the one of the program's locale
// (LC_CTYPE): nothing goes to the terminal that this set cannot show, and
// typed bytes beyond ASCII are read in it.
//
// Under a UTF-8 locale every glyph of the PC's code pages is written as it
// is. Under another one (C, POSIX, ISO-8859-1...) a glyph is written as the
// locale's own character where it has one, else as an ASCII stand-in.
#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/code_page.h"

namespace platform {

// How the terminal sends typed characters beyond ASCII.
enum class TypedText : std::uint8_t {
  UTF8,    // in UTF-8
  LOCALE,  // in the locale's character set, which is not UTF-8
};

// Sets LC_CTYPE from the environment (LC_ALL, LC_CTYPE, LANG). A UTF-8
// locale that is not installed here (say en_US.UTF-8 on a machine without
// it) is taken as C.UTF-8: the terminal still expects UTF-8; any other
// missing one as C. True when the character set in force is UTF-8.
bool UseTerminalLocale();

bool LocaleIsUtf8();
TypedText TypedTextOfLocale();

// Appends `character` in the locale's character set when the locale has it
// as a printable character one cell wide; false otherwise.
bool AppendInLocale(std::string& out, char32_t character);

// What a terminal that lacks `character` shows instead: '-', '|' or '+'
// for the lines and corners of frames, a blank for the no-break space, '?'
// for anything else.
char AsciiStandIn(char32_t character);

// Every byte of `text` as its glyph in the locale's character set: UTF-8
// under a UTF-8 locale, else each glyph the locale has and the ASCII
// stand-in for the others. One cell per byte either way.
std::string CodePageToTerminal(CodePage page, std::string_view text);

}  // namespace platform
