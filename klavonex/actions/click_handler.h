// What a mouse press does: the entry of the top box under the pointer, the
// top box's OUTSIDE line, or an entry's help box for the right button. The
// verbs themselves are rows of the VerbTable (verb_table.h).
#pragma once

#include <string_view>

namespace klavonex {

struct Editor;

// Handles the press in editor.mouse: a left press is sounded, shows the
// pressed entry and acts once the button is up; a right press opens the
// entry's HELP box. Called with the pointer hidden.
void HandleClick(Editor& editor);

// Opens the named box on top of the stack. False, with the stack as it was,
// when the box cannot be opened or the stack is full.
bool PushBox(Editor& editor, std::string_view name);

}  // namespace klavonex
