#include "klavonex/menu/box_stack.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "klavonex/menu/editor.h"

namespace klavonex {
namespace {

// What the scan of a definition has found so far. Signed and wide: menu
// numbers may be negative or far off the screen.
struct Flow {
  RowFlow rows;
  long contentWidth = 0;  // of the widest row
};

// POSITION x y: a number adds to the requested value; OLD[n] starts again
// from the entry clicked in the box below.
bool ScanPosition(const Directive& directive, const OpenBox* below, BoxLayout& layout) {
  for (std::size_t axis = 0; axis < 2; ++axis) {
    std::string_view argument = directive.Argument(axis);
    if (argument.empty()) return false;
    long& requested = axis == 0 ? layout.column : layout.row;
    if (argument.size() >= 3 && SameWord(argument.substr(0, 3), "OLD")) {
      if (below != nullptr) requested = axis == 0 ? below->clickColumn : below->clickRow;
      requested += ParseNumber(argument.substr(3));
    } else {
      requested += ParseNumber(argument);
    }
  }
  return true;
}

// The placement of a TEXT or ENTRY line.
bool ScanPlacement(const Directive& directive, Flow& flow, BoxLayout& layout) {
  Placement placement;
  if (!ReadPlacement(directive, placement) || !placement.TextQuoted()) return false;
  const long width = TextWidth(placement.text);
  if (placement.IsAt()) {
    if (placement.kind == PlacementKind::AT_ROW) {
      layout.height = std::max(layout.height, ParseNumber(placement.y));
    }
    layout.width = std::max(layout.width, ParseNumber(placement.x) + width);
    return true;
  }
  flow.rows.Place(placement);
  if (placement.Flows()) {
    flow.rows.column += width;
  } else {
    flow.contentWidth = std::max(flow.contentWidth, flow.rows.column + width);
    flow.rows.column = 0;
  }
  return true;
}

// Acts on one line of a definition; false for a malformed one.
bool ScanLine(const Directive& directive, const OpenBox* below, FileBrowser* browser, Flow& flow,
              BoxLayout& layout) {
  switch (directive.kind) {
    case DirectiveKind::POSITION:
      return ScanPosition(directive, below, layout);
    case DirectiveKind::SIZE:
      if (directive.ArgumentCount() < 2) return false;
      layout.width = ParseNumber(directive.Argument(0));
      layout.height = ParseNumber(directive.Argument(1));
      return true;
    case DirectiveKind::AUTOCLOSE:
      layout.autoClose = true;
      return true;
    case DirectiveKind::DIRECTORY:
      if (directive.ArgumentCount() < 1) return false;
      if (browser != nullptr) {
        for (std::size_t i = 0; i < directive.ArgumentCount(); ++i) {
          ListDirectory(*browser, directive.Argument(i), i > 0);
        }
        browser->fileList.top = 0;
      }
      return true;
    case DirectiveKind::BLANK:
      flow.rows.Blank(directive);
      return true;
    case DirectiveKind::LINE:
      flow.rows.WholeRow();
      return true;
    case DirectiveKind::TITLE:
      if (directive.ArgumentCount() < 1) return false;
      flow.contentWidth = std::max<long>(flow.contentWidth, TextWidth(directive.Argument(0)));
      flow.rows.WholeRow();
      return true;
    case DirectiveKind::TEXT:
    case DirectiveKind::ENTRY:
      return ScanPlacement(directive, flow, layout);
    default:
      return true;
  }
}

}  // namespace

int FindBox(const MenuScript& script, std::string_view name) {
  if (name.size() > BOX_NAME_LIMIT) return -1;
  // A later definition of the same name wins; one without a name ends the
  // search.
  int found = -1;
  for (std::uint16_t i = 0; i < script.boxCount; ++i) {
    const std::string_view boxName = script.BoxName(i);
    if (boxName.empty()) break;
    if (SameWord(boxName, name)) found = i;
  }
  return found;
}

BoxLayout LayOutBox(const MenuScript& script, std::uint16_t defLine, const OpenBox* below,
                    FileBrowser* browser) {
  // While scanning, width and height hold the minimum size from SIZE and AT.
  BoxLayout layout;
  Flow flow;
  std::size_t number = defLine + 1u;
  for (;; ++number) {
    const Directive directive = script.DirectiveAt(number);
    if (directive.kind == DirectiveKind::NONE || directive.kind == DirectiveKind::BOX) break;
    if (!ScanLine(directive, below, browser, flow, layout)) {
      layout.result = LayoutResult::MALFORMED_LINE;
      layout.malformedLine = directive.line;
      return layout;
    }
    flow.contentWidth = std::max(flow.contentWidth, flow.rows.column);
  }
  layout.lastLine = static_cast<std::uint16_t>(number - 1);
  layout.rows = flow.rows.row;
  layout.contentWidth = flow.contentWidth;

  if (flow.contentWidth <= 0 || flow.rows.row <= 0) {
    layout.result = LayoutResult::EMPTY;
    return layout;
  }
  layout.width = std::max(flow.contentWidth + 2, layout.width);
  layout.height = std::max(flow.rows.row + 2, layout.height);
  if (layout.row < 0 || layout.row > 24) layout.row = 0;
  if (layout.column < 0 || layout.column > 79) layout.column = 0;
  if (layout.width > SCREEN_COLUMNS || layout.height > SCREEN_ROWS) {
    layout.result = LayoutResult::TOO_BIG;
    return layout;
  }
  if (layout.column + layout.width > SCREEN_COLUMNS) layout.column = SCREEN_COLUMNS - layout.width;
  if (layout.row + layout.height > SCREEN_ROWS) layout.row = SCREEN_ROWS - layout.height;
  return layout;
}

std::string BoxSizeNotice(const BoxLayout& layout) {
  // The notice is one line of its own: no line end.
  char notice[64];
  std::snprintf(notice, sizeof notice, "x %ld   y %ld", layout.width, layout.height);
  return notice;
}

bool OpenBoxByName(Editor& editor, std::string_view name, std::uint16_t slot) {
  if (slot >= STACK_SLOTS) return false;
  const MenuScript& script = editor.script;
  int index = FindBox(script, name);
  if (index < 0) return false;

  OpenBox& box = editor.stack.boxes[slot];
  box.defLine = script.boxIndex[index];
  const OpenBox* below = slot > 0 ? &editor.stack.boxes[slot - 1] : nullptr;
  const BoxLayout layout = LayOutBox(script, box.defLine, below, &editor.browser);
  box.autoClose = layout.autoClose ? 1 : 0;
  if (layout.result == LayoutResult::TOO_BIG) {
    editor.console.ShowNotice(BoxSizeNotice(layout));
    editor.console.ReadKey();
  }
  if (layout.result != LayoutResult::OK) return false;

  box.row = static_cast<std::uint16_t>(layout.row);
  box.column = static_cast<std::uint16_t>(layout.column);
  box.height = static_cast<std::uint16_t>(layout.height);
  box.width = static_cast<std::uint16_t>(layout.width);
  box.lastLine = layout.lastLine;
  return true;
}

void RefreshTopBox(Editor& editor) {
  if (editor.stack.depth == 0) return;
  const std::string_view name = editor.script.DirectiveAt(editor.stack.Top().defLine).Argument(0);
  if (name.empty()) return;
  OpenBoxByName(editor, name, static_cast<std::uint16_t>(editor.stack.depth - 1));
}

}  // namespace klavonex
