#include "klavonex/menu/box_stack.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "klavonex/menu/box_lines.h"
#include "klavonex/menu/editor.h"

namespace klavonex {
namespace {

// Measures a definition as the walk goes: the size SIZE and AT texts ask
// for, the corner POSITION asks for, and the file list of DIRECTORY lines.
class Measure : public BoxLineVisitor {
 public:
  Measure(BoxLayout& layout, const OpenBox* below, FileBrowser* browser,
          std::vector<AtText>* atTexts)
      : layout_(layout), below_(below), browser_(browser), atTexts_(atTexts) {}

  void Other(const Directive& directive) override {
    switch (directive.kind) {
      case DirectiveKind::POSITION:
        Position(directive);
        break;
      case DirectiveKind::SIZE:
        layout_.width = ParseNumber(directive.Argument(0));
        layout_.height = ParseNumber(directive.Argument(1));
        break;
      case DirectiveKind::AUTOCLOSE:
        layout_.autoClose = true;
        break;
      case DirectiveKind::DIRECTORY:
        if (browser_ == nullptr) break;
        for (std::size_t i = 0; i < directive.ArgumentCount(); ++i) {
          ListDirectory(*browser_, directive.Argument(i), i > 0);
        }
        browser_->fileList.top = 0;
        break;
      default:
        break;
    }
  }

  long Text(const Directive& directive, const Placement& placement,
            const TextPlace& place) override {
    if (placement.IsAt()) {
      if (placement.kind == PlacementKind::AT_ROW)
        layout_.height = std::max(layout_.height, place.row);
      layout_.width = std::max(layout_.width, place.column + place.width);
      if (atTexts_ != nullptr) {
        atTexts_->push_back(AtText{directive.line, place.column, place.row, place.width,
                                   placement.kind == PlacementKind::AT_ROW});
      }
    }
    return place.column + place.width;
  }

 private:
  // POSITION x y: a number adds to the requested value; OLD[n] starts again
  // from the entry clicked in the box below.
  void Position(const Directive& directive) {
    for (std::size_t axis = 0; axis < 2; ++axis) {
      std::string_view argument = directive.Argument(axis);
      long& requested = axis == 0 ? layout_.column : layout_.row;
      if (argument.size() >= 3 && SameWord(argument.substr(0, 3), "OLD")) {
        if (below_ != nullptr) requested = axis == 0 ? below_->clickColumn : below_->clickRow;
        requested += ParseNumber(argument.substr(3));
      } else {
        requested += ParseNumber(argument);
      }
    }
  }

  BoxLayout& layout_;
  const OpenBox* below_;
  FileBrowser* browser_;
  std::vector<AtText>* atTexts_;
};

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
                    FileBrowser* browser, std::vector<AtText>* strays) {
  // While walking, width and height hold the minimum size from SIZE and AT.
  BoxLayout layout;
  std::vector<AtText> atTexts;
  Measure measure(layout, below, browser, strays != nullptr ? &atTexts : nullptr);
  const BoxWalk walk = WalkBoxLines(script, defLine, 0, measure);
  if (!walk.complete) {
    layout.result = LayoutResult::MALFORMED_LINE;
    layout.malformedLine = walk.stoppedAt;
    return layout;
  }
  layout.lastLine = walk.lastLine;
  layout.rows = walk.rows;
  layout.contentWidth = walk.contentWidth;

  if (walk.contentWidth <= 0 || walk.rows <= 0) {
    layout.result = LayoutResult::EMPTY;
    return layout;
  }
  layout.width = std::max(walk.contentWidth + 2, layout.width);
  layout.height = std::max(walk.rows + 2, layout.height);
  if (layout.row < 0 || layout.row > 24) layout.row = 0;
  if (layout.column < 0 || layout.column > 79) layout.column = 0;
  if (layout.width > SCREEN_COLUMNS || layout.height > SCREEN_ROWS) {
    layout.result = LayoutResult::TOO_BIG;
    // The AT texts that made it so: an AT text asks for its column plus its
    // width, and for its row, as the box's outer size.
    for (const AtText& text : atTexts) {
      if (text.column + text.width > SCREEN_COLUMNS || (text.ownRow && text.row > SCREEN_ROWS)) {
        if (strays != nullptr) strays->push_back(text);
      }
    }
    return layout;
  }
  if (layout.column + layout.width > SCREEN_COLUMNS) layout.column = SCREEN_COLUMNS - layout.width;
  if (layout.row + layout.height > SCREEN_ROWS) layout.row = SCREEN_ROWS - layout.height;
  if (strays != nullptr) {
    // Texts placed AT a cell should lie inside the frame; the checker reports the others.
    for (const AtText& text : atTexts) {
      if (text.column < 0 || text.column + text.width > layout.width - 2 || text.row < 0 ||
          text.row >= layout.height - 2) {
        strays->push_back(text);
      }
    }
  }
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
