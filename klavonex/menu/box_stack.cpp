#include "klavonex/menu/box_stack.h"

#include <algorithm>
#include <cstdio>

#include "klavonex/menu/editor.h"

namespace klavonex {
namespace {

bool BeginsWithQuote(std::string_view token) {
  return !token.empty() && token[0] == '\'';
}

// What the scan of a definition has found so far. Signed and wide: menu
// numbers may be negative or far off the screen.
struct Layout {
  long rows = 0;
  long rowWidth = 0;  // of the row being filled
  long contentWidth = 0;
  long minimumWidth = 0;
  long minimumHeight = 0;
  long column = 0;  // requested
  long row = 0;     // requested
};

// POSITION x y: a number adds to the requested value; OLD[n] starts again
// from the entry clicked in the box below.
bool ScanPosition(const Editor& editor, std::string_view line, std::uint16_t pos,
                  std::uint16_t slot, Layout& layout) {
  for (int axis = 0; axis < 2; ++axis) {
    std::string_view argument;
    pos = ReadToken(line, pos, argument);
    if (pos == 0) return false;
    long& requested = axis == 0 ? layout.column : layout.row;
    if (argument.size() >= 3 && SameWord(argument.substr(0, 3), "OLD")) {
      if (slot > 0) {
        const OpenBox& below = editor.stack.boxes[slot - 1];
        requested = axis == 0 ? below.clickColumn : below.clickRow;
      }
      requested += ParseNumber(argument.substr(3));
    } else {
      requested += ParseNumber(argument);
    }
  }
  return true;
}

// The placement of a TEXT or ENTRY line.
bool ScanPlacement(std::string_view line, std::uint16_t pos, Layout& layout) {
  std::string_view token;
  pos = ReadToken(line, pos, token);
  if (pos == 0) return false;

  if (SameWord(token, "AT")) {
    std::string_view x, next, text;
    if ((pos = ReadToken(line, pos, x)) == 0) return false;
    if ((pos = ReadToken(line, pos, next)) == 0) return false;
    bool hasRow = !BeginsWithQuote(next);
    if (hasRow) {
      if (ReadToken(line, pos, text) == 0) return false;
    } else {
      text = next;
    }
    if (!BeginsWithQuote(text)) return false;
    layout.minimumWidth = std::max(layout.minimumWidth, ParseNumber(x) + TextWidth(text));
    if (hasRow) layout.minimumHeight = std::max(layout.minimumHeight, ParseNumber(next));
    return true;
  }

  bool add = SameWord(token, "ADD");
  if (add && (pos = ReadToken(line, pos, token)) == 0) return false;

  if (SameWord(token, "CENTER") || SameWord(token, "RIGHT")) {
    std::string_view text;
    if (ReadToken(line, pos, text) == 0 || !BeginsWithQuote(text)) return false;
    long width = TextWidth(text);
    if (add) {
      if (layout.rowWidth != 0) --layout.rows;
      layout.contentWidth = std::max(layout.contentWidth, layout.rowWidth + width);
    } else {
      layout.contentWidth = std::max(layout.contentWidth, width);
    }
    ++layout.rows;
    layout.rowWidth = 0;
    return true;
  }

  if (!BeginsWithQuote(token)) return false;
  long width = TextWidth(token);
  if (add) {
    if (layout.rowWidth != 0) --layout.rows;
    ++layout.rows;
    layout.rowWidth += width;
  } else {
    ++layout.rows;
    layout.rowWidth = width;
  }
  return true;
}

}  // namespace

int FindBox(const MenuScript& script, std::string_view name) {
  if (name.size() > BOX_NAME_LIMIT) return -1;
  int found = -1;
  for (std::uint16_t i = 0; i < script.boxCount; ++i) {
    std::string_view boxName;
    // Right after the three letters of BOX.
    if (ReadToken(script.Line(script.boxIndex[i]), 3, boxName) == 0) break;
    if (SameWord(boxName, name)) found = i;
  }
  return found;
}

bool OpenBoxByName(Editor& editor, std::string_view name, std::uint16_t slot) {
  if (slot >= STACK_SLOTS) return false;
  const MenuScript& script = editor.script;
  int index = FindBox(script, name);
  if (index < 0) return false;

  OpenBox& box = editor.stack.boxes[slot];
  box.defLine = script.boxIndex[index];
  box.autoClose = 0;

  Layout layout;
  std::size_t number = box.defLine + 1;
  for (;; ++number) {
    std::string_view line = script.Line(number);
    std::string_view keyword;
    std::uint16_t pos = ReadToken(line, 0, keyword);
    if (pos == 0 || SameWord(keyword, "BOX")) break;

    if (SameWord(keyword, "POSITION")) {
      if (!ScanPosition(editor, line, pos, slot, layout)) return false;
    } else if (SameWord(keyword, "SIZE")) {
      std::string_view w, h;
      if ((pos = ReadToken(line, pos, w)) == 0 || ReadToken(line, pos, h) == 0) return false;
      layout.minimumWidth = ParseNumber(w);
      layout.minimumHeight = ParseNumber(h);
    } else if (SameWord(keyword, "AUTOCLOSE")) {
      box.autoClose = 1;
    } else if (SameWord(keyword, "DIRECTORY")) {
      std::string_view pattern;
      if ((pos = ReadToken(line, pos, pattern)) == 0) return false;
      ListDirectory(editor.browser, pattern, false);
      while ((pos = ReadToken(line, pos, pattern)) != 0) {
        ListDirectory(editor.browser, pattern, true);
      }
      editor.browser.fileList.top = 0;
    } else if (SameWord(keyword, "BLANK")) {
      std::string_view count;
      if (ReadToken(line, pos, count) == 0) {
        ++layout.rows;
        layout.rowWidth = 0;
      } else if (long n = ParseNumber(count); n > 0) {
        if (layout.rowWidth == 0) ++layout.rows;
        layout.rowWidth += n;
      }
    } else if (SameWord(keyword, "LINE")) {
      ++layout.rows;
      layout.rowWidth = 0;
    } else if (SameWord(keyword, "TITLE")) {
      std::string_view text;
      if (ReadToken(line, pos, text) == 0) return false;
      layout.contentWidth = std::max<long>(layout.contentWidth, TextWidth(text));
      ++layout.rows;
      layout.rowWidth = 0;
    } else if (SameWord(keyword, "TEXT") || SameWord(keyword, "ENTRY")) {
      if (!ScanPlacement(line, pos, layout)) return false;
    }
    layout.contentWidth = std::max(layout.contentWidth, layout.rowWidth);
  }

  if (layout.contentWidth <= 0 || layout.rows <= 0) return false;
  long width = std::max(layout.contentWidth + 2, layout.minimumWidth);
  long height = std::max(layout.rows + 2, layout.minimumHeight);
  long row = layout.row < 0 || layout.row > 24 ? 0 : layout.row;
  long column = layout.column < 0 || layout.column > 79 ? 0 : layout.column;
  if (width > SCREEN_COLUMNS || height > SCREEN_ROWS) {
    // The notice is one line of its own: no line end.
    char notice[64];
    std::snprintf(notice, sizeof notice, "x %ld   y %ld", width, height);
    editor.console.ShowNotice(notice);
    editor.console.ReadKey();
    return false;
  }
  if (column + width > SCREEN_COLUMNS) column = SCREEN_COLUMNS - width;
  if (row + height > SCREEN_ROWS) row = SCREEN_ROWS - height;

  box.row = static_cast<std::uint16_t>(row);
  box.column = static_cast<std::uint16_t>(column);
  box.height = static_cast<std::uint16_t>(height);
  box.width = static_cast<std::uint16_t>(width);
  box.lastLine = static_cast<std::uint16_t>(number - 1);
  return true;
}

void RefreshTopBox(Editor& editor) {
  if (editor.stack.depth == 0) return;
  std::string_view line = editor.script.Line(editor.stack.Top().defLine);
  std::string_view keyword, name;
  std::uint16_t pos = ReadToken(line, 0, keyword);
  if (pos == 0 || ReadToken(line, pos, name) == 0) return;
  OpenBoxByName(editor, name, static_cast<std::uint16_t>(editor.stack.depth - 1));
}

}  // namespace klavonex
