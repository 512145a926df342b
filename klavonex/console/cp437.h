// Code page 437, the PC's character set, as Unicode: how a screen cell's
// character byte is shown on a terminal and how typed characters become bytes.
#pragma once

#include <cstdint>

namespace klavonex {

// The character shown for a code page 437 byte. Every result is printable
// and one cell wide: byte 0 shows as a blank, bytes 1-31 and 127 as the PC's
// glyphs (☺, ←, ⌂), so no byte ever reaches a terminal as a control code.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte showing `code`, for typed input; false when the code page has
// none. A blank gives 0x20, never 0x00.
bool UnicodeToCp437(char32_t code, std::uint8_t& byte);

}  // namespace klavonex
