// Drawing boxes into the screen buffer: a framed rectangle, then the box's
// lines read again from the menu file, with live values taken at the moment
// of drawing. Drawing also records where the top box's entries landed, for
// the click handler.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "klavonex/menu/menu_language.h"

namespace klavonex {

struct Editor;
struct BankHistory;
struct FileBrowser;
struct SampleBank;
struct ScreenBuffer;

// The attributes in force while one box is drawn.
struct BoxPalette {
  std::uint8_t textAttr;
  std::uint8_t titleAttr;
  std::uint8_t entryAttr;
  std::uint8_t frameAttr;
};
constexpr BoxPalette TOP_BOX_PALETTE{0x0E, 0x0F, 0x4E, 0x1F};
constexpr BoxPalette LOWER_BOX_PALETTE{0x07, 0x08, 0x48, 0x78};
// A pressed entry shows in the entry colour of a box below the top.
constexpr std::uint8_t PRESSED_ENTRY_ATTR = 0x48;

// Where one drawn ENTRY lies on the screen.
struct EntryZone {
  std::uint16_t row = 0;
  std::uint16_t column = 0;
  std::uint16_t width = 0;  // TextWidth of the entry's text
  std::uint16_t line = 0;   // the ENTRY line; its action is on the next one
  // The IF conditions that came before it, one bit per row of
  // MenuConditions(): CONDITION_FULL_BIT (1) for IF FULL.
  std::uint16_t conditions = 0;
  // The IF line of each condition in `conditions`, by its row.
  std::array<std::uint16_t, CONDITION_COUNT> conditionLines{};
};

constexpr std::uint16_t ZONE_LIMIT = 50;

// Rebuilt by every DrawBox, so once all boxes are drawn it holds the entries
// of the top box. Entries past ZONE_LIMIT are drawn but not recorded.
struct EntryZones {
  std::array<EntryZone, ZONE_LIMIT> entryZones{};
  std::uint16_t zoneCount = 0;
  std::uint16_t pendingConditions = 0;  // IF lines seen, waiting for the next entry
  std::array<std::uint16_t, CONDITION_COUNT> pendingLines{};  // and where
  BoxPalette palette = TOP_BOX_PALETTE;                       // of the box drawn last
};

// Draws box `index` of the stack into the screen buffer (no flush). False
// when it stopped at a malformed line; what was drawn stays.
bool DrawBox(Editor& editor, std::uint16_t index);

// What a text is drawn into, and the live values its field codes show.
struct TextCanvas {
  ScreenBuffer& screen;
  const BoxPalette& palette;   // {B and {F can name its colours
  FileBrowser& browser;        // {C, {N, {S; {P formats its directory field
  const SampleBank& bank;      // {R and {T
  const BankHistory& history;  // {U
};
// The editor's screen and values, with the palette of the box drawn last.
TextCanvas CanvasOf(Editor& editor);

// Draws a single-quoted text with its field codes from (row, column) on and
// returns the column reached. Cells off the screen are dropped; nothing past
// the token is read, and a field code cut short ends the text.
int DrawText(const TextCanvas& canvas, std::string_view text, int column, int row,
             std::uint8_t attribute);

}  // namespace klavonex
