// Typing the name of a bank file to be written.
#pragma once

#include <cstdint>

namespace klavonex {

struct Editor;

// Lets the user type a base name of up to 8 characters over the 12 cells at
// (column, row); ".SFX" is always shown after it and becomes part of the
// name. Enter ends the input; the 12-character result goes into the
// browser's fileNameField. Lower-case letters become upper case; characters
// a DOS name cannot hold are ignored.
void InputFileName(Editor& editor, std::uint16_t column, std::uint16_t row);

}  // namespace klavonex
