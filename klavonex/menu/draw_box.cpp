/*
 * Draws an open box into the screen buffer: DrawBox blanks the box's rectangle, paints its frame,
 * then runs the shared line walk with a Painter visitor that writes titles, separators and texts
 * where the walk places them. While painting, each ENTRY is recorded as a zone carrying the IF
 * conditions met since the previous entry, and the box's OUTSIDE and DOUBLE lines are noted.
 * DrawText expands the brace field codes inside a text from the browser, bank and history that
 * CanvasOf gathers. DrawBox resets the zones and palette on every call, so they describe the last
 * box drawn.
 */
#include "klavonex/menu/draw_box.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "klavonex/menu/box_lines.h"
#include "klavonex/menu/editor.h"

namespace klavonex {
namespace {

constexpr std::uint8_t FRAME_TOP_LEFT = 0xDA;
constexpr std::uint8_t FRAME_TOP_RIGHT = 0xBF;
constexpr std::uint8_t FRAME_BOTTOM_LEFT = 0xC0;
constexpr std::uint8_t FRAME_BOTTOM_RIGHT = 0xD9;
constexpr std::uint8_t FRAME_HORIZONTAL = 0xC4;
constexpr std::uint8_t FRAME_VERTICAL = 0xB3;
constexpr std::uint8_t SEPARATOR_LEFT = 0xC3;
constexpr std::uint8_t SEPARATOR_RIGHT = 0xB4;
constexpr std::uint8_t DIRECTORY_FOREGROUND = 4;  // red: directory and drive rows
// Name and size fields always take exactly this many cells, so the columns after them line up from
// row to row.
constexpr int NAME_CELLS = 12;
constexpr int SIZE_CELLS = 10;

// The value of a character taken as a decimal digit (its code minus '0').
int DigitValue(char c) {
  return static_cast<unsigned char>(c) - '0';
}

// Rounds up: 0 gives 0, 1 and 1024 give 1, 1025 gives 2. Widening to 64 bits keeps a size near the
// 32-bit limit from wrapping when 1023 is added.
unsigned long Kilobytes(std::uint32_t bytes) {
  return static_cast<unsigned long>((static_cast<std::uint64_t>(bytes) + 1023) / 1024);
}

// The palette attribute that X, T, N or B names; false for anything else.
bool PaletteAttribute(const BoxPalette& palette, char name, std::uint8_t& attribute) {
  switch (name) {
    case 'X':
      attribute = palette.frameAttr;
      return true;
    case 'T':
      attribute = palette.titleAttr;
      return true;
    case 'N':
      attribute = palette.textAttr;
      return true;
    case 'B':
      attribute = palette.entryAttr;
      return true;
    default:
      return false;
  }
}

// {B and {F: replaces the background (bits 4-7) or foreground (bits 0-3).
std::uint8_t ChangeColour(std::uint8_t attribute, const BoxPalette& palette, bool background,
                          char c1, char c2) {
  // A letter takes that half from a palette attribute and ignores c2; two digits give a colour
  // number. With attribute 0x1E, {F05 gives 0x15 and {B07 gives 0x7E. A number of 16 or more
  // leaves the attribute as it was.
  const std::uint8_t mask = background ? 0xF0 : 0x0F;
  std::uint8_t named;
  if (PaletteAttribute(palette, c1, named)) {
    return static_cast<std::uint8_t>((attribute & ~mask) | (named & mask));
  }
  auto value = static_cast<std::uint8_t>(10 * DigitValue(c1) + DigitValue(c2));
  if (value >= 16) return attribute;
  return static_cast<std::uint8_t>((attribute & ~mask) | (background ? value << 4 : value));
}

// Writes exactly `count` bytes without stopping at a terminator, and returns the column just past
// the last one.
int PutText(ScreenBuffer& screen, int row, int column, const char* text, std::size_t count,
            std::uint8_t attribute) {
  for (std::size_t i = 0; i < count; ++i) {
    screen.Put(row, column++, static_cast<std::uint8_t>(text[i]), attribute);
  }
  return column;
}

// Recolours cells without touching their characters, so whatever the box or a LINE drew there
// stays visible; used where a list row has nothing to show.
int KeepCharacters(ScreenBuffer& screen, int row, int column, int count, std::uint8_t attribute) {
  for (int i = 0; i < count; ++i) screen.SetAttribute(row, column++, attribute);
  return column;
}

// The file list entry a row digit shows, or null past the list.
const FileListEntry* ListRow(const FileList& list, char digit) {
  // The digit is an offset from the list's scroll position: with top 10, digit '3' shows entry 13.
  int index = list.top + DigitValue(digit);
  if (index < 0 || index >= list.count) return nullptr;
  return &list.entries[index];
}

// The zone of an entry drawn at (row, column), with the IF lines before it.
void RecordZone(EntryZones& zones, int row, int column, std::uint16_t width, std::uint16_t line) {
  // Entries past ZONE_LIMIT are still drawn, but no zone is recorded for them.
  if (zones.zoneCount >= ZONE_LIMIT) return;
  EntryZone& zone = zones.entryZones[zones.zoneCount++];
  zone.row = static_cast<std::uint16_t>(row);
  zone.column = static_cast<std::uint16_t>(column);
  zone.width = width;
  zone.line = line;
  // Text clears the pending conditions right after this, so the IF lines gathered apply only to
  // the next entry drawn.
  zone.conditions = zones.pendingConditions;
  zone.conditionLines = zones.pendingLines;
}

// Draws the lines of one open box where the walk places them, and records
// its entries, its IF conditions and its OUTSIDE and DOUBLE lines.
class Painter : public BoxLineVisitor {
 public:
  // The palette is copied from the zones, so DrawBox must choose it before building the Painter;
  // walk places count from one cell inside the frame corner.
  Painter(Editor& editor, OpenBox& box)
      : editor_(editor),
        box_(box),
        palette_(editor.zones.palette),
        c0_(box.column + 1),
        r0_(box.row + 1) {}

  void Other(const Directive& directive) override {
    switch (directive.kind) {
      case DirectiveKind::IF:
        // A word that yields bit 0 is ignored. The IF's line is stored at the bit's position: bit
        // 0x08 goes to index 3.
        if (const std::uint16_t bit = ConditionBit(directive.Argument(0)); bit != 0) {
          editor_.zones.pendingConditions |= bit;
          editor_.zones.pendingLines[static_cast<std::size_t>(std::countr_zero(bit))] =
              directive.line;
        }
        break;
      case DirectiveKind::OUTSIDE:
        box_.outsideLine = directive.line;
        break;
      case DirectiveKind::DOUBLE:
        box_.doubleLine = directive.line;
        break;
      default:
        break;
    }
  }

  // Runs from the left frame column to the right one, replacing the frame's sides on that row so
  // the separator joins them.
  void Separator(const Directive&, long row) override {
    const int y = r0_ + static_cast<int>(row), right = box_.column + box_.width - 1;
    editor_.screen.Put(y, box_.column, SEPARATOR_LEFT, palette_.frameAttr);
    editor_.screen.Put(y, right, SEPARATOR_RIGHT, palette_.frameAttr);
    for (int c = box_.column + 1; c < right; ++c) {
      editor_.screen.Put(y, c, FRAME_HORIZONTAL, palette_.frameAttr);
    }
  }

  // The whole inner row is filled first, so the title band spans the box even when the text is
  // shorter; with 20 inner cells a 6-cell title starts at inner column 7.
  void Title(const Directive& directive, const TextPlace& place) override {
    const int y = r0_ + static_cast<int>(place.row);
    for (int c = 0; c < box_.width - 2; ++c)
      editor_.screen.Put(y, c0_ + c, ' ', palette_.titleAttr);
    DrawText(CanvasOf(editor_), directive.Argument(0), c0_ + static_cast<int>(place.column), y,
             palette_.titleAttr);
  }

  // The result is DrawText's end column made relative to the first inner column, so a text ADDed
  // to this row follows the cells actually drawn, which field codes can make differ from the
  // measured width.
  long Text(const Directive& directive, const Placement& placement,
            const TextPlace& place) override {
    const int row = r0_ + static_cast<int>(place.row);
    const int column = c0_ + static_cast<int>(place.column);
    std::uint8_t attribute = palette_.textAttr;
    if (directive.kind == DirectiveKind::ENTRY) {
      EntryZones& zones = editor_.zones;
      RecordZone(zones, row, column, static_cast<std::uint16_t>(place.width), directive.line);
      zones.pendingConditions = 0;
      attribute = palette_.entryAttr;
    }
    return DrawText(CanvasOf(editor_), placement.text, column, row, attribute) - c0_;
  }

 private:
  Editor& editor_;
  OpenBox& box_;
  const BoxPalette palette_;
  const int c0_;  // first inner column
  const int r0_;  // first inner row
};

}  // namespace

// False for a slot past the stack, otherwise whether the walk reached the definition's end; a
// malformed line leaves the box partly drawn.
bool DrawBox(Editor& editor, std::uint16_t index) {
  if (index >= STACK_SLOTS) return false;
  OpenBox& box = editor.stack.boxes[index];
  EntryZones& zones = editor.zones;
  ScreenBuffer& screen = editor.screen;
  // Reset before the walk, since the Painter sets these only when it meets IF, OUTSIDE or DOUBLE
  // lines; otherwise an earlier box's values would remain.
  zones.zoneCount = 0;
  zones.pendingConditions = 0;
  box.outsideLine = -1;
  box.doubleLine = -1;
  // Only the top slot gets the top palette: with depth 3, index 2 is top and indexes 0 and 1 are
  // drawn as lower boxes.
  zones.palette = index + 1 >= editor.stack.depth ? TOP_BOX_PALETTE : LOWER_BOX_PALETTE;
  const BoxPalette palette = zones.palette;

  // The geometry is what opening the box stored; nothing is laid out again here.
  const int x = box.column, y = box.row, width = box.width, height = box.height;
  const int right = x + width - 1, bottom = y + height - 1;
  for (int r = y; r <= bottom; ++r) {
    for (int c = x; c <= right; ++c) screen.Put(r, c, ' ', palette.textAttr);
  }
  screen.Put(y, x, FRAME_TOP_LEFT, palette.frameAttr);
  screen.Put(y, right, FRAME_TOP_RIGHT, palette.frameAttr);
  screen.Put(bottom, x, FRAME_BOTTOM_LEFT, palette.frameAttr);
  screen.Put(bottom, right, FRAME_BOTTOM_RIGHT, palette.frameAttr);
  for (int c = x + 1; c <= right - 1; ++c) {
    screen.Put(y, c, FRAME_HORIZONTAL, palette.frameAttr);
    screen.Put(bottom, c, FRAME_HORIZONTAL, palette.frameAttr);
  }
  for (int r = y + 1; r <= bottom - 1; ++r) {
    screen.Put(r, x, FRAME_VERTICAL, palette.frameAttr);
    screen.Put(r, right, FRAME_VERTICAL, palette.frameAttr);
  }

  Painter painter(editor, box);
  // The inner width is the box width less its two frame columns, and the walk stops at the last
  // line recorded when the box was opened.
  return WalkBoxLines(editor.script, box.defLine, width - 2, painter, box.lastLine).complete;
}

TextCanvas CanvasOf(Editor& editor) {
  return TextCanvas{editor.screen, editor.zones.palette, editor.browser, editor.bank,
                    editor.history};
}

// Starts at index 1, skipping the text's first character, and ends at the first quote or the
// text's end; returns the column just past the last cell written.
int DrawText(const TextCanvas& canvas, std::string_view text, int column, int row,
             std::uint8_t attribute) {
  ScreenBuffer& screen = canvas.screen;
  const BoxPalette& palette = canvas.palette;
  FileBrowser& browser = canvas.browser;
  char buffer[32];

  for (std::size_t i = 1; i < text.size();) {
    const char c = text[i];
    if (c == '\'') break;
    if (c != '{') {
      screen.Put(row, column++, static_cast<std::uint8_t>(c), attribute);
      ++i;
      continue;
    }
    const FieldCodeAt at = ReadFieldCode(text, i);
    if (at.code == nullptr) {
      ++i;  // not a code: only the '{' is dropped
      continue;
    }
    // A partial code stops the text here instead of printing what is left of it.
    if (!at.Complete()) break;  // a code cut short ends the text
    const FieldCode* code = at.code;
    const std::string_view arguments = at.arguments;
    i += code->chars;

    switch (code->kind) {
      case FieldCodeKind::CHARACTER: {
        // Three digits form the character number: digits 0, 6, 5 give 65. Values above 255 wrap in
        // the cast.
        auto character =
            static_cast<std::uint8_t>(100 * DigitValue(arguments[0]) +
                                      10 * DigitValue(arguments[1]) + DigitValue(arguments[2]));
        screen.Put(row, column++, character, attribute);
        break;
      }
      case FieldCodeKind::BACKGROUND:
      case FieldCodeKind::FOREGROUND:
        attribute = ChangeColour(attribute, palette, code->kind == FieldCodeKind::BACKGROUND,
                                 arguments[0], arguments[1]);
        break;
      case FieldCodeKind::FILE_NAME:
        column = PutText(screen, row, column, browser.fileNameField.data(), NAME_CELLS, attribute);
        break;
      case FieldCodeKind::LIST_NAME:
        if (const FileListEntry* entry = ListRow(browser.fileList, arguments[0])) {
          // Directory and drive rows keep the background bits but take the fixed foreground.
          auto shown = entry->kind == KIND_FILE
                           ? attribute
                           : static_cast<std::uint8_t>((attribute & 0xF0) | DIRECTORY_FOREGROUND);
          column = PutText(screen, row, column, entry->name.data(), NAME_CELLS, shown);
        } else {
          column = KeepCharacters(screen, row, column, NAME_CELLS, attribute);
        }
        break;
      case FieldCodeKind::LIST_SIZE: {
        const FileListEntry* entry = ListRow(browser.fileList, arguments[0]);
        if (entry != nullptr && entry->kind == KIND_FILE) {
          // The number is padded to 7 places, so with " Kb" the field normally fills its 10 cells.
          std::snprintf(buffer, sizeof buffer, "%7lu Kb", Kilobytes(entry->size));
          column = PutText(screen, row, column, buffer, SIZE_CELLS, attribute);
        } else {
          column = KeepCharacters(screen, row, column, SIZE_CELLS, attribute);
        }
        break;
      }
      case FieldCodeKind::SLOT_SIZE: {
        // Two digits pick the bank slot: '0' and '7' give slot 7.
        auto slot =
            static_cast<std::uint8_t>(10 * DigitValue(arguments[0]) + DigitValue(arguments[1]));
        int n = std::snprintf(buffer, sizeof buffer, "%lu Kb",
                              Kilobytes(canvas.bank.slots[slot].length));
        column = PutText(screen, row, column, buffer, static_cast<std::size_t>(n), attribute);
        break;
      }
      case FieldCodeKind::BANK_TOTAL: {
        const std::uint32_t total = canvas.bank.total;
        int n = std::snprintf(buffer, sizeof buffer, "%lu Kb", Kilobytes(total));
        // Too big to save: blinking red on the current background.
        auto shown = total > BANK_DATA_LIMIT ? static_cast<std::uint8_t>((attribute & 0x70) + 0x84)
                                             : attribute;
        column = PutText(screen, row, column, buffer, static_cast<std::size_t>(n), shown);
        break;
      }
      case FieldCodeKind::DIRECTORY:
        // Formatted afresh on each draw, so the field follows directory changes.
        FormatCurrentDirectory(browser);
        column = PutText(screen, row, column, browser.directoryField.data(), DIRECTORY_FIELD_CHARS,
                         attribute);
        break;
      case FieldCodeKind::NEXT_UNDO: {
        // The cells past the words are left as drawn before, so the field
        // can lie on a LINE, which shows through while there is nothing to
        // undo. Every redraw starts from the box's blank cells.
        const std::string shown = DescribeUndo(canvas.history);
        PutText(screen, row, column, shown.data(), std::min<std::size_t>(shown.size(), code->cells),
                attribute);
        // The column always moves past the whole field, even when the description is shorter.
        column += code->cells;
        break;
      }
    }
  }
  return column;
}

}  // namespace klavonex
