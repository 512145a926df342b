#include "klavonex/actions/keyboard_commands.h"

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

void StepInRing(Editor& editor, std::optional<std::uint16_t> focused, bool forward) {
  const std::vector<std::uint16_t> ring = FocusRing(editor.zones);
  if (ring.empty() || !focused) return;
  std::size_t at = 0;
  while (ring[at] != *focused) ++at;
  at = forward ? (at + 1) % ring.size() : (at + ring.size() - 1) % ring.size();
  MoveFocus(editor, ring[at]);
}

// Focuses the first listed row whose name begins with what was typed,
// scrolling it into view.
void TypeTowardsName(Editor& editor, std::uint8_t code) {
  if (!TopIsFileBox(editor)) return;
  const std::string& typed = editor.focus.typeAhead.Add(code, editor.focus.clockMs());
  FileList& list = editor.browser.fileList;
  const std::optional<std::uint16_t> index = FindListedName(list, typed);
  if (!index) return;
  ScrollListToShow(list, *index);
  const auto row = static_cast<std::uint16_t>(*index - list.top);
  for (std::uint16_t zone : FocusRing(editor.zones)) {
    if (ListRowOf(editor, editor.zones.entryZones[zone]) == row) {
      MoveFocus(editor, zone);
      return;
    }
  }
}

// F1: the focused entry's HELP box, as a held right button opens it. A box
// that closes itself when the button comes up stays until the next key,
// which does nothing else.
void ShowHelp(Editor& editor, const EntryZone& zone) {
  BoxStack& stack = editor.stack;
  const std::uint16_t depth = stack.depth;
  Press(editor, zone.row, zone.column, true);
  if (stack.depth <= depth || stack.Top().autoClose != 1) return;
  ShowScreen(editor);
  ReadKeyPress(editor.console);
  if (stack.depth > 0 && stack.Top().autoClose == 1) --stack.depth;
}

void Scroll(Editor& editor, std::uint8_t scan) {
  if (!TopIsFileBox(editor)) return;
  FileList& list = editor.browser.fileList;
  switch (scan) {
    case platform::SCAN_PAGE_UP:
      ScrollListUp(list, LIST_ROWS);
      break;
    case platform::SCAN_PAGE_DOWN:
      ScrollListDown(list, LIST_ROWS);
      break;
    case platform::SCAN_HOME:
      ScrollListToTop(list);
      break;
    case platform::SCAN_END:
      ScrollListToBottom(list);
      break;
    default:
      break;
  }
}

}  // namespace

void ShowScreen(Editor& editor) {
  SyncFocus(editor.focus, editor.stack);
  for (std::uint16_t i = 0; i < editor.stack.depth; ++i) DrawBox(editor, i);
  if (editor.focus.shown) {
    if (std::optional<std::uint16_t> index =
            FocusedZone(editor.focus, editor.stack, editor.zones)) {
      const EntryZone& zone = editor.zones.entryZones[*index];
      for (int i = 0; i < zone.width; ++i) {
        editor.screen.SetAttribute(zone.row, zone.column + i, FOCUS_ATTR);
      }
    }
  }
  editor.console.FlushScreen(editor.screen);
}

void FocusPressedEntry(Editor& editor) {
  if (editor.stack.depth == 0 || editor.mouse.left == 0) return;
  editor.focus.typeAhead.Reset();
  if (std::optional<std::uint16_t> zone =
          ZoneAt(editor.zones, editor.mouse.row, editor.mouse.column)) {
    FocusEntry(editor.focus, editor.stack, editor.zones.entryZones[*zone]);
  }
}

void HandleKey(Editor& editor, KeyPress key) {
  if (editor.stack.depth == 0) return;
  KeyboardFocus& focus = editor.focus;
  const bool typing = key.code != 0 && IsTypeAheadCharacter(key.code);
  if (!typing) focus.typeAhead.Reset();
  const std::optional<std::uint16_t> focused = FocusedZone(focus, editor.stack, editor.zones);
  // A copy: the click handler may draw and so rebuild the zones.
  const EntryZone zone = focused ? editor.zones.entryZones[*focused] : EntryZone{};

  if (typing) {
    TypeTowardsName(editor, key.code);
    return;
  }
  switch (key.code) {
    case platform::CODE_TAB:
      StepInRing(editor, focused, true);
      return;
    case platform::CODE_ENTER:
    case platform::CODE_SPACE:
      if (focused) Press(editor, zone.row, zone.column, false);
      return;
    case platform::CODE_ESCAPE:
      // Only the top box's OUTSIDE line acts on a press outside it.
      if (editor.stack.Top().outsideLine >= 0) Press(editor, OFF_SCREEN, OFF_SCREEN, false);
      return;
    case 0:
      break;
    default:
      return;
  }

  std::optional<ArrowDirection> direction;
  switch (key.scan) {
    case platform::SCAN_SHIFT_TAB:
      StepInRing(editor, focused, false);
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
    case platform::SCAN_HOME:
    case platform::SCAN_END:
      Scroll(editor, key.scan);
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
  if (std::optional<std::uint16_t> target = ArrowTarget(editor.zones, *focused, *direction)) {
    MoveFocus(editor, *target);
  }
}

}  // namespace klavonex
