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

// Performs the verb `word` (with no arguments) as an action line would, the
// boxes that close once their condition holds included: for keys that do
// what a verb does, whether or not the menu has a line with it.
void PerformVerbOfKey(Editor& editor, std::string_view word);

}  // namespace klavonex
