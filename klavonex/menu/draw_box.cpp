#include "klavonex/menu/draw_box.h"

#include <cstdio>
#include <cstring>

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
constexpr int NAME_CELLS = 12;
constexpr int SIZE_CELLS = 10;

// Characters of a field code, its '{' included; 0 for a letter that is no code.
std::size_t FieldCodeLength(char code) {
  switch (code) {
    case 'A':
      return 5;
    case 'B':
    case 'F':
    case 'R':
      return 4;
    case 'N':
    case 'S':
      return 3;
    case 'C':
    case 'T':
    case 'P':
      return 2;
    default:
      return 0;
  }
}

// The value of a character taken as a decimal digit (its code minus '0').
int DigitValue(char c) {
  return static_cast<unsigned char>(c) - '0';
}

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
  const std::uint8_t mask = background ? 0xF0 : 0x0F;
  std::uint8_t named;
  if (PaletteAttribute(palette, c1, named)) {
    return static_cast<std::uint8_t>((attribute & ~mask) | (named & mask));
  }
  auto value = static_cast<std::uint8_t>(10 * DigitValue(c1) + DigitValue(c2));
  if (value >= 16) return attribute;
  return static_cast<std::uint8_t>((attribute & ~mask) | (background ? value << 4 : value));
}

int PutText(ScreenBuffer& screen, int row, int column, const char* text, std::size_t count,
            std::uint8_t attribute) {
  for (std::size_t i = 0; i < count; ++i) {
    screen.Put(row, column++, static_cast<std::uint8_t>(text[i]), attribute);
  }
  return column;
}

int KeepCharacters(ScreenBuffer& screen, int row, int column, int count, std::uint8_t attribute) {
  for (int i = 0; i < count; ++i) screen.SetAttribute(row, column++, attribute);
  return column;
}

// The file list entry a row digit shows, or null past the list.
const FileListEntry* ListRow(const FileList& list, char digit) {
  int index = list.top + DigitValue(digit);
  if (index < 0 || index >= list.count) return nullptr;
  return &list.entries[index];
}

// Where placing texts has got to inside a box.
struct Flow {
  int c0;  // first inner column
  int r0;  // first inner row
  int innerWidth;
  int t = 0;  // row offset
  int o = 0;  // column offset on the current row
};

void RecordZone(EntryZones& zones, int row, int column, std::uint16_t width, std::uint16_t line,
                std::uint16_t needsFull) {
  if (zones.zoneCount >= ZONE_LIMIT) return;
  EntryZone& zone = zones.entryZones[zones.zoneCount++];
  zone.row = static_cast<std::uint16_t>(row);
  zone.column = static_cast<std::uint16_t>(column);
  zone.width = width;
  zone.line = line;
  zone.needsFullBank = needsFull;
}

// The placement of a TEXT or ENTRY line; false when a token is missing.
bool PlaceText(Editor& editor, std::string_view line, std::uint16_t pos, Flow& flow,
               std::uint8_t attribute, bool isEntry, std::uint16_t lineNumber,
               std::uint16_t needsFull) {
  std::string_view token;
  if ((pos = ReadToken(line, pos, token)) == 0) return false;

  if (SameWord(token, "AT")) {
    std::string_view x, next, text;
    if ((pos = ReadToken(line, pos, x)) == 0) return false;
    if ((pos = ReadToken(line, pos, next)) == 0) return false;
    int row = flow.r0 + flow.t - 1;  // the row of the last flowed item
    if (!next.empty() && next[0] == '\'') {
      text = next;
    } else {
      if (ReadToken(line, pos, text) == 0) return false;
      row = flow.r0 + static_cast<int>(ParseNumber(next));
    }
    int column = flow.c0 + static_cast<int>(ParseNumber(x));
    if (isEntry) RecordZone(editor.zones, row, column, TextWidth(text), lineNumber, needsFull);
    DrawText(editor, text, column, row, attribute);
    return true;
  }

  if (SameWord(token, "ADD")) {
    if (flow.o != 0) --flow.t;
    if ((pos = ReadToken(line, pos, token)) == 0) return false;
  } else {
    flow.o = 0;
  }
  const int row = flow.r0 + flow.t;
  ++flow.t;

  std::string_view text = token;
  int column;
  bool flowsOn = false;
  if (SameWord(token, "CENTER") || SameWord(token, "RIGHT")) {
    if (ReadToken(line, pos, text) == 0) return false;
    int width = TextWidth(text);
    column = SameWord(token, "CENTER") ? flow.c0 + flow.o + (flow.innerWidth - flow.o - width) / 2
                                       : flow.c0 + flow.innerWidth - width;
    flow.o = 0;
  } else {
    column = flow.c0 + flow.o;
    flowsOn = true;
  }
  if (isEntry) RecordZone(editor.zones, row, column, TextWidth(text), lineNumber, needsFull);
  int reached = DrawText(editor, text, column, row, attribute);
  if (flowsOn) flow.o = reached - flow.c0;
  return true;
}

}  // namespace

bool DrawBox(Editor& editor, std::uint16_t index) {
  if (index >= STACK_SLOTS) return false;
  OpenBox& box = editor.stack.boxes[index];
  EntryZones& zones = editor.zones;
  ScreenBuffer& screen = editor.screen;
  zones.zoneCount = 0;
  zones.pendingNeedsFull = 0;
  box.outsideLine = -1;
  box.doubleLine = -1;
  zones.palette = index + 1 >= editor.stack.depth ? TOP_BOX_PALETTE : LOWER_BOX_PALETTE;
  const BoxPalette palette = zones.palette;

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

  Flow flow{x + 1, y + 1, width - 2};
  for (std::uint32_t number = box.defLine + 1u; number <= box.lastLine; ++number) {
    std::string_view line = editor.script.Line(number);
    std::string_view keyword;
    std::uint16_t pos = ReadToken(line, 0, keyword);
    if (pos == 0 || SameWord(keyword, "BOX")) return true;
    const auto lineNumber = static_cast<std::uint16_t>(number);

    if (SameWord(keyword, "IF")) {
      std::string_view word;
      if (ReadToken(line, pos, word) != 0 && SameWord(word, "FULL")) zones.pendingNeedsFull = 1;
    } else if (SameWord(keyword, "BLANK")) {
      std::string_view count;
      if (ReadToken(line, pos, count) == 0) {
        ++flow.t;
        flow.o = 0;
      } else if (long n = ParseNumber(count); n > 0) {
        if (flow.o == 0) ++flow.t;
        flow.o += static_cast<int>(n);
      }
    } else if (SameWord(keyword, "LINE")) {
      const int row = flow.r0 + flow.t;
      screen.Put(row, x, SEPARATOR_LEFT, palette.frameAttr);
      screen.Put(row, right, SEPARATOR_RIGHT, palette.frameAttr);
      for (int c = x + 1; c < right; ++c) screen.Put(row, c, FRAME_HORIZONTAL, palette.frameAttr);
      ++flow.t;
      flow.o = 0;
    } else if (SameWord(keyword, "TITLE")) {
      std::string_view text;
      if (ReadToken(line, pos, text) == 0) return false;
      const int row = flow.r0 + flow.t;
      for (int c = 0; c < flow.innerWidth; ++c)
        screen.Put(row, flow.c0 + c, ' ', palette.titleAttr);
      DrawText(editor, text, flow.c0 + (flow.innerWidth - TextWidth(text)) / 2, row,
               palette.titleAttr);
      ++flow.t;
      flow.o = 0;
    } else if (SameWord(keyword, "OUTSIDE")) {
      box.outsideLine = lineNumber;
    } else if (SameWord(keyword, "DOUBLE")) {
      box.doubleLine = lineNumber;
    } else if (SameWord(keyword, "TEXT")) {
      if (!PlaceText(editor, line, pos, flow, palette.textAttr, false, lineNumber, 0)) return false;
    } else if (SameWord(keyword, "ENTRY")) {
      std::uint16_t needsFull = zones.pendingNeedsFull;
      zones.pendingNeedsFull = 0;
      if (!PlaceText(editor, line, pos, flow, palette.entryAttr, true, lineNumber, needsFull)) {
        return false;
      }
    }
  }
  return true;
}

int DrawText(Editor& editor, std::string_view text, int column, int row, std::uint8_t attribute) {
  ScreenBuffer& screen = editor.screen;
  const BoxPalette& palette = editor.zones.palette;
  const FileBrowser& browser = editor.browser;
  char buffer[32];

  for (std::size_t i = 1; i < text.size();) {
    const char c = text[i];
    if (c == '\'') break;
    if (c != '{') {
      screen.Put(row, column++, static_cast<std::uint8_t>(c), attribute);
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) break;
    const char code = text[i + 1];
    const std::size_t length = FieldCodeLength(code);
    if (length == 0) {
      ++i;  // not a code: only the '{' is dropped
      continue;
    }
    // A code cut short by the closing quote or the token's end ends the text.
    std::string_view arguments = text.substr(i + 2, length - 2);
    if (i + length > text.size() || arguments.find('\'') != std::string_view::npos) break;
    i += length;

    switch (code) {
      case 'A': {
        auto character =
            static_cast<std::uint8_t>(100 * DigitValue(arguments[0]) +
                                      10 * DigitValue(arguments[1]) + DigitValue(arguments[2]));
        screen.Put(row, column++, character, attribute);
        break;
      }
      case 'B':
      case 'F':
        attribute = ChangeColour(attribute, palette, code == 'B', arguments[0], arguments[1]);
        break;
      case 'C':
        column = PutText(screen, row, column, browser.fileNameField.data(), NAME_CELLS, attribute);
        break;
      case 'N':
        if (const FileListEntry* entry = ListRow(browser.fileList, arguments[0])) {
          auto shown = entry->kind == KIND_FILE
                           ? attribute
                           : static_cast<std::uint8_t>((attribute & 0xF0) | DIRECTORY_FOREGROUND);
          column = PutText(screen, row, column, entry->name.data(), NAME_CELLS, shown);
        } else {
          column = KeepCharacters(screen, row, column, NAME_CELLS, attribute);
        }
        break;
      case 'S': {
        const FileListEntry* entry = ListRow(browser.fileList, arguments[0]);
        if (entry != nullptr && entry->kind == KIND_FILE) {
          std::snprintf(buffer, sizeof buffer, "%7lu Kb", Kilobytes(entry->size));
          column = PutText(screen, row, column, buffer, SIZE_CELLS, attribute);
        } else {
          column = KeepCharacters(screen, row, column, SIZE_CELLS, attribute);
        }
        break;
      }
      case 'R': {
        auto slot =
            static_cast<std::uint8_t>(10 * DigitValue(arguments[0]) + DigitValue(arguments[1]));
        int n = std::snprintf(buffer, sizeof buffer, "%lu Kb",
                              Kilobytes(editor.bank.slots[slot].length));
        column = PutText(screen, row, column, buffer, static_cast<std::size_t>(n), attribute);
        break;
      }
      case 'T': {
        const std::uint32_t total = editor.bank.total;
        int n = std::snprintf(buffer, sizeof buffer, "%lu Kb", Kilobytes(total));
        // Too big to save: blinking red on the current background.
        auto shown = total > BANK_DATA_LIMIT ? static_cast<std::uint8_t>((attribute & 0x70) + 0x84)
                                             : attribute;
        column = PutText(screen, row, column, buffer, static_cast<std::size_t>(n), shown);
        break;
      }
      case 'P':
        FormatCurrentDirectory(editor.browser);
        column = PutText(screen, row, column, editor.browser.directoryField.data(),
                         DIRECTORY_FIELD_CHARS, attribute);
        break;
    }
  }
  return column;
}

}  // namespace klavonex
