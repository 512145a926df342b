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
    std::string_view text = editor.script.Line(line);
    std::string_view keyword;
    std::uint16_t pos = ReadToken(text, 0, keyword);
    if (pos == 0) return;
    if (SameWord(keyword, "HELP")) {
      std::string_view name;
      if (ReadToken(text, pos, name) != 0) PushBox(editor, name);
      return;
    }
    if (!SameWord(keyword, "ACTION")) return;
  }
}

}  // namespace

bool PushBox(Editor& editor, std::string_view name) {
  BoxStack& stack = editor.stack;
  if (stack.depth >= STACK_SLOTS) return false;
  ++stack.depth;
  if (!OpenBoxByName(editor, name, static_cast<std::uint16_t>(stack.depth - 1))) {
    --stack.depth;
    return false;
  }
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
      std::string_view line = editor.script.Line(zone->line);
      std::string_view text;
      std::uint16_t pos = 0;
      do {
        if ((pos = ReadToken(line, pos, text)) == 0) return;
      } while (text[0] != '\'');
      DrawText(editor, text, zone->column, zone->row, PRESSED_ENTRY_ATTR);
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

  std::string_view line = editor.script.Line(*action);
  std::string_view keyword;
  std::uint16_t pos = ReadToken(line, 0, keyword);
  if (pos == 0) return;
  if (!leftPress) {
    OpenHelp(editor, *action);
    return;
  }
  if (zone && zone->needsFullBank == 1 && !BankIsFull(editor.bank)) {
    PushBox(editor, "errorfull");
    return;
  }
  if (!SameWord(keyword, "OUTSIDE") && !SameWord(keyword, "ACTION")) return;
  std::string_view word;
  if ((pos = ReadToken(line, pos, word)) == 0) return;
  if (const Verb* verb = TheVerbTable().Find(word)) {
    verb->perform(editor, static_cast<std::uint16_t>(*action), pos);
  }
}

}  // namespace klavonex
