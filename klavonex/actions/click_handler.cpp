#include "klavonex/actions/click_handler.h"

#include <optional>

#include "klavonex/actions/verb_table.h"
#include "klavonex/menu/editor.h"

namespace klavonex {
namespace {

// The first zone of the top box's entries under the press.
std::optional<EntryZone> FindZone(const EntryZones& zones, const MouseState& press) {
  for (std::uint16_t i = 0; i < zones.zoneCount; ++i) {
    const EntryZone& zone = zones.entryZones[i];
    if (zone.row == press.row && zone.column <= press.column &&
        press.column < zone.column + zone.width) {
      return zone;
    }
  }
  return std::nullopt;
}

bool Outside(const OpenBox& box, const MouseState& press) {
  return press.column < box.column || press.column >= box.column + box.width ||
         press.row < box.row || press.row >= box.row + box.height;
}

// A right press: the HELP line after the entry, behind any ACTION lines.
void OpenHelp(Editor& editor, std::uint32_t line) {
  for (;; ++line) {
    const Directive directive = editor.script.DirectiveAt(line);
    if (directive.kind == DirectiveKind::HELP) {
      if (directive.ArgumentCount() > 0) PushBox(editor, directive.Argument(0));
      return;
    }
    if (directive.kind != DirectiveKind::ACTION) return;
  }
}

// The row of the first IF condition of a pressed entry that is not met, or
// -1. An entry with several opens the box of the first row it fails,
// whatever the order of its IF lines.
int UnmetCondition(const Editor& editor, std::uint16_t conditions) {
  for (std::size_t i = 0; i < CONDITION_COUNT; ++i) {
    const auto bit = static_cast<std::uint16_t>(1u << i);
    if ((conditions & bit) != 0 && !ConditionMet(editor, bit)) return static_cast<int>(i);
  }
  return -1;
}

// A box opened because a condition failed says what the user is about to
// lose or cannot yet do; once the condition holds (the bank was saved or
// loaded whole, or filled), its words are no longer true and it closes.
void CloseBoxesWhoseConditionHolds(Editor& editor) {
  BoxStack& stack = editor.stack;
  while (stack.depth > 0 && stack.Top().openedFor != 0 &&
         ConditionMet(editor, stack.Top().openedFor)) {
    --stack.depth;
  }
}

}  // namespace

void PerformVerbOfKey(Editor& editor, std::string_view word) {
  if (editor.stack.depth == 0) return;
  if (const Verb* verb = TheVerbTable().Find(word)) verb->perform(editor, 0, 0);
  CloseBoxesWhoseConditionHolds(editor);
}

bool PushBox(Editor& editor, std::string_view name) {
  BoxStack& stack = editor.stack;
  if (stack.depth >= STACK_SLOTS) return false;
  ++stack.depth;
  if (!OpenBoxByName(editor, name, static_cast<std::uint16_t>(stack.depth - 1))) {
    --stack.depth;
    return false;
  }
  stack.Top().openedFor = 0;
  return true;
}

void HandleClick(Editor& editor) {
  BoxStack& stack = editor.stack;
  if (stack.depth == 0) return;
  const MouseState press = editor.mouse;
  const bool leftPress = press.left == 1;
  std::optional<std::uint32_t> action;
  std::optional<EntryZone> zone;

  if (leftPress) {
    editor.console.ClickSound();
    zone = FindZone(editor.zones, press);
    if (zone) {
      // The entry's text: its first token that begins with a single quote.
      const Directive entry = editor.script.DirectiveAt(zone->line);
      std::string_view text;
      for (std::size_t i = 0;; ++i) {
        text = entry.Token(i);
        if (text.empty()) return;
        if (text[0] == '\'') break;
      }
      DrawText(CanvasOf(editor), text, zone->column, zone->row, PRESSED_ENTRY_ATTR);
      stack.Top().clickColumn = zone->column;
      stack.Top().clickRow = zone->row;
      action = zone->line + 1u;
      editor.console.FlushScreen(editor.screen);
    }
  }

  // The action comes with the release, for the place that was pressed.
  while (editor.mouse.left != 0) editor.console.PollMouse(editor.mouse);

  OpenBox& top = stack.Top();
  if (leftPress && Outside(top, press)) {
    action.reset();
    if (top.outsideLine >= 0) action = static_cast<std::uint32_t>(top.outsideLine);
    zone.reset();
  }
  if (!action) {
    zone = FindZone(editor.zones, press);
    if (zone) {
      top.clickColumn = zone->column;
      top.clickRow = zone->row;
      action = zone->line + 1u;
    }
  }
  if (!action) return;

  const Directive directive = editor.script.DirectiveAt(*action);
  if (directive.kind == DirectiveKind::NONE) return;
  if (!leftPress) {
    OpenHelp(editor, *action);
    return;
  }
  if (zone) {
    if (const int unmet = UnmetCondition(editor, zone->conditions); unmet >= 0) {
      const auto row = static_cast<std::size_t>(unmet);
      const Directive ifLine = editor.script.DirectiveAt(zone->conditionLines[row]);
      if (PushBox(editor, ConditionBox(ifLine))) {
        stack.Top().openedFor = static_cast<std::uint16_t>(1u << row);
      }
      return;
    }
  }
  // Either word is taken on either kind of line.
  if (directive.kind != DirectiveKind::OUTSIDE && directive.kind != DirectiveKind::ACTION) return;
  PerformVerb(editor, directive);
  CloseBoxesWhoseConditionHolds(editor);
}

}  // namespace klavonex
