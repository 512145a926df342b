// The key strings a terminal type's terminfo entry lists, for the key
// decoder: the one place that reads them, for both interactive programs.
#pragma once

#include <vector>

#include "platform/terminal/key_decoder.h"

namespace platform {

// Every key capability (a string whose name starts with "k") of the entry
// of `terminalType`, the standard ones in terminfo's order, then ncurses'
// extended ones (kUP5, kLFT3 ...). Empty when the type is empty or unknown,
// or its entry cannot be read: the decoder then knows the xterm forms only.
// Leaves the terminfo library's current terminal as it was.
std::vector<KeyString> TerminfoKeyStrings(const char* terminalType);

}  // namespace platform
