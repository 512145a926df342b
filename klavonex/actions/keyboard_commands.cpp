#include "klavonex/actions/keyboard_commands.h"

#include <algorithm>

#include "klavonex/actions/click_handler.h"
#include "klavonex/actions/verb_table.h"
#include "klavonex/menu/editor.h"

namespace klavonex {
namespace {

// A press no cell can be under: outside every box and every entry.
constexpr std::uint16_t OFF_SCREEN = 0xFFFF;

// Hands a press at (row, column) to the click handler as if the mouse made
// it; the state last polled is back afterwards.
void Press(Editor& editor, std::uint16_t row, std::uint16_t column, bool right) {
  const MouseState polled = editor.mouse;
  editor.mouse.row = row;
  editor.mouse.column = column;
  editor.mouse.left = right ? 0 : 1;
  editor.mouse.right = right ? 1 : 0;
  HandleClick(editor);
  editor.mouse = polled;
}

// A file box is a box with a DIRECTORY line.
bool TopIsFileBox(const Editor& editor) {
  if (editor.stack.depth == 0) return false;
  const OpenBox& top = editor.stack.Top();
  for (std::uint32_t line = top.defLine + 1u; line <= top.lastLine; ++line) {
    if (editor.script.DirectiveAt(line).kind == DirectiveKind::DIRECTORY) return true;
  }
  return false;
}

// The visible list row an entry picks (its action is COPY n), or none.
std::optional<std::uint16_t> ListRowOf(const Editor& editor, const EntryZone& zone) {
  const Directive action = editor.script.DirectiveAt(zone.line + 1u);
  if ((action.kind != DirectiveKind::ACTION && action.kind != DirectiveKind::OUTSIDE) ||
      !SameWord(action.Argument(0), "COPY") || action.ArgumentCount() < 2) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(ParseNumber(action.Argument(1)));
}

void MoveFocus(Editor& editor, std::uint16_t zone) {
  editor.focus.shown = true;
  FocusEntry(editor.focus, editor.stack, editor.zones.entryZones[zone]);
}

// The list rows of a file box that hold nothing cannot take the focus: a
// press there does nothing.
std::vector<std::uint16_t> Ring(const Editor& editor) {
  if (!TopIsFileBox(editor)) return FocusRing(editor.zones);
  return FocusRing(editor.zones, [&editor](const EntryZone& zone) {
    const std::optional<std::uint16_t> row = ListRowOf(editor, zone);
    return !row || ListedIndexOfRow(editor.browser.fileList, *row).has_value();
  });
}

void StepInRing(Editor& editor, const std::vector<std::uint16_t>& ring,
                std::optional<std::uint16_t> focused, bool forward) {
  if (ring.empty() || !focused) return;
  std::size_t at = 0;
  while (ring[at] != *focused) ++at;
  at = forward ? (at + 1) % ring.size() : (at + ring.size() - 1) % ring.size();
  MoveFocus(editor, ring[at]);
}

// The entry of the ring that picks visible list row `row`, if any.
std::optional<std::uint16_t> ZoneOfListRow(const Editor& editor,
                                           const std::vector<std::uint16_t>& ring,
                                           std::uint16_t row) {
  for (std::uint16_t zone : ring) {
    if (ListRowOf(editor, editor.zones.entryZones[zone]) == row) return zone;
  }
  return std::nullopt;
}

// In a file box, what was typed finds a listed name, scrolled into view;
// in any other box, the first entry whose text begins with it.
void TypeTowards(Editor& editor, std::uint8_t code) {
  const std::string& typed = editor.focus.typeAhead.Add(code, editor.focus.clockMs());
  if (!TopIsFileBox(editor)) {
    const std::optional<std::uint16_t> zone =
        FindEntryText(editor.screen, editor.zones, Ring(editor), typed);
    if (zone) MoveFocus(editor, *zone);
    return;
  }
  FileList& list = editor.browser.fileList;
  const std::optional<std::uint16_t> index = FindListedName(list, typed);
  if (!index) return;
  ScrollListToShow(list, *index);
  const auto row = static_cast<std::uint16_t>(*index - list.top);
  if (std::optional<std::uint16_t> zone = ZoneOfListRow(editor, Ring(editor), row)) {
    MoveFocus(editor, *zone);
  }
}

// F1 and ?: the focused entry's HELP box, as a held right button opens it.
// A box that closes itself when the button comes up stays until the next
// key or press of a button, which does nothing else.
void ShowHelp(Editor& editor, const EntryZone& zone) {
  BoxStack& stack = editor.stack;
  const std::uint16_t depth = stack.depth;
  Press(editor, zone.row, zone.column, true);
  if (stack.depth <= depth || stack.Top().autoClose != 1) return;
  ShowScreen(editor);
  Console& console = editor.console;
  MouseState& mouse = editor.mouse;
  console.ShowMouseCursor();
  for (;;) {
    console.PollMouse(mouse);
    if (console.InputLost()) break;
    if (mouse.left != 0 || mouse.right != 0) {
      // The press only takes the help away: its release must not count as
      // the next click either.
      while ((mouse.left != 0 || mouse.right != 0) && !console.InputLost()) {
        console.PollMouse(mouse);
      }
      break;
    }
    if (console.KeyWaiting()) {
      ReadKeyPress(console);
      break;
    }
  }
  console.HideMouseCursor();
  if (stack.depth > 0 && stack.Top().autoClose == 1) --stack.depth;
}

// Home and End, and the paging keys in a box without a list: the first or
// the last entry. In a file box Home and End scroll the list to its top or
// bottom and focus its first or last row that holds a name.
void FocusEnd(Editor& editor, bool last) {
  if (TopIsFileBox(editor)) {
    FileList& list = editor.browser.fileList;
    last ? ScrollListToBottom(list) : ScrollListToTop(list);
    const std::vector<std::uint16_t> ring = Ring(editor);
    std::optional<std::uint16_t> found;
    for (std::uint16_t zone : ring) {
      if (!ListRowOf(editor, editor.zones.entryZones[zone])) continue;
      if (!found || last) found = zone;
    }
    if (found) {
      MoveFocus(editor, *found);
      return;
    }
  }
  const std::vector<std::uint16_t> ring = Ring(editor);
  if (!ring.empty()) MoveFocus(editor, last ? ring.back() : ring.front());
}

void Page(Editor& editor, std::uint8_t scan) {
  if (!TopIsFileBox(editor)) {
    FocusEnd(editor, scan == platform::SCAN_PAGE_DOWN);
    return;
  }
  FileList& list = editor.browser.fileList;
  if (scan == platform::SCAN_PAGE_UP) {
    ScrollListUp(list, LIST_ROWS);
  } else {
    ScrollListDown(list, LIST_ROWS);
  }
}

// Up on the first row of a file box's list and Down on its last scroll the
// list by one row, the focus staying on that row; false when the key is an
// ordinary move (another row beside it, or the list's end reached).
bool ScrollPastListEdge(Editor& editor, const std::vector<std::uint16_t>& ring,
                        const EntryZone& zone, ArrowDirection direction) {
  if (!TopIsFileBox(editor)) return false;
  const std::optional<std::uint16_t> row = ListRowOf(editor, zone);
  if (!row) return false;
  FileList& list = editor.browser.fileList;
  const std::uint16_t top = list.top;
  if (direction == ArrowDirection::DOWN) {
    if (ZoneOfListRow(editor, ring, static_cast<std::uint16_t>(*row + 1))) return false;
    ScrollListDown(list, 1);
  } else {
    if (*row > 0 && ZoneOfListRow(editor, ring, static_cast<std::uint16_t>(*row - 1))) {
      return false;
    }
    ScrollListUp(list, 1);
  }
  if (list.top == top) return false;
  editor.focus.shown = true;
  return true;
}

}  // namespace

void ShowScreen(Editor& editor) {
  SyncFocus(editor.focus, editor.stack);
  for (std::uint16_t i = 0; i < editor.stack.depth; ++i) DrawBox(editor, i);
  if (editor.focus.shown) {
    if (std::optional<std::uint16_t> index = FocusedEntry(editor)) {
      const EntryZone& zone = editor.zones.entryZones[*index];
      for (int i = 0; i < zone.width; ++i) {
        editor.screen.SetAttribute(zone.row, zone.column + i, FOCUS_ATTR);
      }
    }
  }
  editor.console.FlushScreen(editor.screen);
}

std::optional<std::uint16_t> FocusedEntry(const Editor& editor) {
  return FocusedZone(editor.focus, editor.stack, editor.zones, Ring(editor));
}

void FocusPressedEntry(Editor& editor) {
  if (editor.stack.depth == 0 || editor.mouse.left == 0) return;
  editor.focus.typeAhead.Reset();
  const std::optional<std::uint16_t> zone =
      ZoneAt(editor.zones, editor.mouse.row, editor.mouse.column);
  if (!zone) return;
  // A press on a list row that holds nothing leaves the focus where it was.
  const std::vector<std::uint16_t> ring = Ring(editor);
  if (std::find(ring.begin(), ring.end(), *zone) == ring.end()) return;
  FocusEntry(editor.focus, editor.stack, editor.zones.entryZones[*zone]);
}

void HandleKey(Editor& editor, KeyPress key) {
  if (editor.stack.depth == 0) return;
  KeyboardFocus& focus = editor.focus;
  const bool typing = key.code != 0 && IsTypeAheadCharacter(key.code);
  if (!typing) focus.typeAhead.Reset();
  const std::vector<std::uint16_t> ring = Ring(editor);
  const std::optional<std::uint16_t> focused = FocusedZone(focus, editor.stack, editor.zones, ring);
  // A copy: the click handler may draw and so rebuild the zones.
  const EntryZone zone = focused ? editor.zones.entryZones[*focused] : EntryZone{};

  if (typing) {
    TypeTowards(editor, key.code);
    return;
  }
  switch (key.code) {
    case platform::CODE_TAB:
      StepInRing(editor, ring, focused, true);
      return;
    case platform::CODE_ENTER:
    case platform::CODE_SPACE:
      if (focused) Press(editor, zone.row, zone.column, false);
      return;
    case platform::CODE_ESCAPE:
      // Only the top box's OUTSIDE line acts on a press outside it.
      if (editor.stack.Top().outsideLine >= 0) Press(editor, OFF_SCREEN, OFF_SCREEN, false);
      return;
    case '?':
      // F1 by a key every terminal passes on: some keep F1 for their own
      // help. Never part of a file name, so it cannot cut a type-ahead short.
      if (focused) ShowHelp(editor, zone);
      return;
    case 0:
      break;
    default:
      return;
  }

  std::optional<ArrowDirection> direction;
  switch (key.scan) {
    case platform::SCAN_SHIFT_TAB:
      StepInRing(editor, ring, focused, false);
      return;
    case platform::SCAN_F1:
      if (focused) ShowHelp(editor, zone);
      return;
    // Undo and redo in every box, as the verbs do, menu or not; Ctrl-Z is
    // left to suspend the editor.
    case platform::SCAN_ALT_U:
      PerformVerbOfKey(editor, "UNDO");
      return;
    case platform::SCAN_ALT_E:
      PerformVerbOfKey(editor, "REDO");
      return;
    case platform::SCAN_PAGE_UP:
    case platform::SCAN_PAGE_DOWN:
      Page(editor, key.scan);
      return;
    case platform::SCAN_HOME:
    case platform::SCAN_END:
      FocusEnd(editor, key.scan == platform::SCAN_END);
      return;
    case platform::SCAN_LEFT:
      direction = ArrowDirection::LEFT;
      break;
    case platform::SCAN_RIGHT:
      direction = ArrowDirection::RIGHT;
      break;
    case platform::SCAN_UP:
      direction = ArrowDirection::UP;
      break;
    case platform::SCAN_DOWN:
      direction = ArrowDirection::DOWN;
      break;
    default:
      return;
  }
  if (!focused) return;
  const bool vertical = *direction == ArrowDirection::UP || *direction == ArrowDirection::DOWN;
  if (vertical && ScrollPastListEdge(editor, ring, zone, *direction)) return;
  if (std::optional<std::uint16_t> target = ArrowTarget(editor.zones, ring, *focused, *direction)) {
    MoveFocus(editor, *target);
  }
}

}  // namespace klavonex
