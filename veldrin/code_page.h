// Code page 865, the DOS code page the batch files are written in, and the
// terminal's UTF-8.
//
// Every byte this program shows goes through CodePageToUtf8, so no byte read
// from a file can reach the terminal as a control character: control bytes
// are shown as the glyphs the PC's display drew for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veldrin {

// The Unicode character the PC showed for `byte`.
char32_t CodePageGlyph(std::uint8_t byte);

// Every byte of `text` as its glyph, in UTF-8.
std::string CodePageToUtf8(std::string_view text);

// The code page byte of a typed character: printable ASCII as itself, the
// upper half (æ, ø, å, box lines...) as its byte. False for characters the
// code page lacks and for control characters, which are not typed text.
bool TypedCharacterToCodePage(char32_t character, std::uint8_t& byte);

// Appends `character` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t character);

}  // namespace veldrin
