// The PC's code pages as Unicode: how a byte of screen text is shown on a
// UTF-8 terminal, and which typed characters become bytes.
//
// Code page 437 is the editor's screen; code page 865, the Nordic one the
// modem batch files are written in, differs from it in three bytes only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class CodePage : std::uint8_t { CP437, CP865 };

// The character the PC's display drew for `byte`. Every result is printable
// and one cell wide: byte 0 shows as a blank, bytes 1-31 and 127 as the PC's
// glyphs (☺, ←, ⌂), so no byte ever reaches a terminal as a control code.
char32_t CodePageGlyph(CodePage page, std::uint8_t byte);

// The byte of a typed character: printable ASCII as itself, the upper half
// (æ, ø, box lines...) as its byte. False for characters the code page lacks
// and for control characters, which are keys, not text.
bool TypedCharacterToCodePage(CodePage page, char32_t character, std::uint8_t& byte);

// Appends `character` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t character);

// Every byte of `text` as its glyph, in UTF-8.
std::string CodePageToUtf8(CodePage page, std::string_view text);

}  // namespace platform
