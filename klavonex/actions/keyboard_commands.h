// The editor worked from the keyboard: what each key does in the event loop,
// outside the name input (which reads its own keys while it runs).
//
// Enter and Space press the focused entry, Esc presses outside the top box,
// F1 and ? hold the right button on the focused entry: all of them through the
// click handler, so they follow the same rules as the mouse. Alt-U and Alt-E
// perform UNDO and REDO.
#pragma once

#include <optional>

#include "klavonex/menu/keyboard_focus.h"

namespace klavonex {

struct Editor;

// Draws every open box from the bottom up, marks the focused entry of the
// top box once the keyboard has moved the focus, and flushes.
void ShowScreen(Editor& editor);

// The focused entry of the top box (an index into editor.zones.entryZones)
// among those the keyboard can reach, or none.
std::optional<std::uint16_t> FocusedEntry(const Editor& editor);

// Called with a left press in editor.mouse before it is handled: the focus
// follows the press to the entry it hits.
void FocusPressedEntry(Editor& editor);

// Acts on one key typed while the event loop waited for a button; the
// screen is as ShowScreen left it.
void HandleKey(Editor& editor, KeyPress key);

}  // namespace klavonex
