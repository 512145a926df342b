/*
 * Turns the entry zones recorded by drawing into keyboard focus moves. FocusRing picks the entries
 * a key may land on and orders them; ArrowTarget, FindEntryText and FindListedName choose the next
 * one; FocusedZone and FocusEntry read and write the top box's slot. SyncFocus must run after the
 * stack changes and before FocusedZone, since slots are valid only below knownDepth.
 */
#include "klavonex/menu/keyboard_focus.h"

#include <algorithm>
#include <cstdlib>

#include "klavonex/console/console.h"

namespace klavonex {
namespace {

char UpperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// How far a candidate lies from the focused entry: for Up and Down first
// whether it shares no column with it, then rows, then columns; the
// smallest wins, ties go to the earlier one in the ring.
struct Distance {
  int apart;
  int rows;
  int columns;
  bool operator<(const Distance& other) const {
    if (apart != other.apart) return apart < other.apart;
    return rows != other.rows ? rows < other.rows : columns < other.columns;
  }
};

// Half-open overlap of [column, column + width): a at column 10 with width 5 covers 10 to 14, so
// it shares columns with b at column 14 but not with b at column 15.
bool ShareColumns(const EntryZone& a, const EntryZone& b) {
  return a.column < b.column + b.width && b.column < a.column + a.width;
}

}  // namespace

KeyPress ReadKeyPress(Console& console) {
  KeyPress key;
  key.code = console.ReadKey();
  // Code 0 means a key without a character, and its scan code comes as a second read.
  if (key.code == 0) key.scan = console.ReadKey();
  return key;
}

bool IsTypeAheadCharacter(std::uint8_t code) {
  return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
         (code >= '0' && code <= '9') || code == '.' || code == '_' || code == '-';
}

const std::string& TypeAhead::Add(std::uint8_t code, std::uint64_t nowMs) {
  // The difference is unsigned. After a key at 5000, a key at 5999 appends and a key at 6000
  // starts afresh; a nowMs below lastMs wraps to a huge gap and clears too.
  if (!typed.empty() && nowMs - lastMs >= TYPE_AHEAD_PAUSE_MS) typed.clear();
  typed.push_back(UpperCase(static_cast<char>(code)));
  lastMs = nowMs;
  return typed;
}

std::optional<std::uint16_t> FindListedName(const FileList& list, std::string_view prefix) {
  // The length check keeps every name[k] read below NAME_FIELD_CHARS. The scan starts at row 0,
  // not at list.top, so a match may lie off the visible rows.
  if (prefix.empty() || prefix.size() > NAME_FIELD_CHARS) return std::nullopt;
  for (std::uint16_t i = 0; i < list.count; ++i) {
    const NameField& name = list.entries[i].name;
    bool matches = true;
    for (std::size_t k = 0; k < prefix.size() && matches; ++k) {
      matches = UpperCase(name[k]) == UpperCase(prefix[k]);
    }
    if (matches) return i;
  }
  return std::nullopt;
}

void ScrollListToShow(FileList& list, std::uint16_t index) {
  if (index < list.top) {
    list.top = index;
  } else if (index >= list.top + LIST_ROWS) {
    // With top 0 and index LIST_ROWS + 2, top becomes 3 and the entry sits on the last visible
    // row.
    list.top = static_cast<std::uint16_t>(index - LIST_ROWS + 1);
  }
}

std::vector<std::uint16_t> FocusRing(const EntryZones& zones, const FocusFilter& usable) {
  std::vector<std::uint16_t> ring;
  for (std::uint16_t i = 0; i < zones.zoneCount && i < ZONE_LIMIT; ++i) {
    const EntryZone& zone = zones.entryZones[i];
    if (zone.width == 0 || !ScreenBuffer::OnScreen(zone.row, zone.column)) continue;
    if (!usable || usable(zone)) ring.push_back(i);
  }
  // The sort is stable, so zones on the same cell stay in drawing order.
  std::stable_sort(ring.begin(), ring.end(), [&](std::uint16_t a, std::uint16_t b) {
    const EntryZone& za = zones.entryZones[a];
    const EntryZone& zb = zones.entryZones[b];
    return za.row != zb.row ? za.row < zb.row : za.column < zb.column;
  });
  return ring;
}

std::optional<std::uint16_t> ZoneAt(const EntryZones& zones, int row, int column) {
  for (std::uint16_t i = 0; i < zones.zoneCount && i < ZONE_LIMIT; ++i) {
    const EntryZone& zone = zones.entryZones[i];
    if (zone.row == row && zone.column <= column && column < zone.column + zone.width) return i;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> ArrowTarget(const EntryZones& zones,
                                         const std::vector<std::uint16_t>& ring, std::uint16_t from,
                                         ArrowDirection direction) {
  const EntryZone& start = zones.entryZones[from];
  const int row = start.row;
  const int column = start.column;
  std::optional<std::uint16_t> best;
  Distance bestDistance{};
  for (std::uint16_t candidate : ring) {
    const EntryZone& zone = zones.entryZones[candidate];
    const int rows = std::abs(zone.row - row);
    const int columns = std::abs(zone.column - column);
    const bool vertical = direction == ArrowDirection::UP || direction == ArrowDirection::DOWN;
    bool onThatSide = false;
    // Only Up and Down use apart. Going down from row 5, column 10, width 6, a zone at row 6,
    // column 30 scores {1,1,20} and one at row 9, column 12 scores {0,4,2}, so the farther one
    // that overlaps wins. Left and Right test columns only, and rows 0 makes an entry on the same
    // row win.
    Distance distance{vertical && !ShareColumns(zone, start) ? 1 : 0, rows, columns};
    switch (direction) {
      case ArrowDirection::LEFT:
        onThatSide = zone.column < column;
        break;
      case ArrowDirection::RIGHT:
        onThatSide = zone.column > column;
        break;
      case ArrowDirection::UP:
        onThatSide = zone.row < row;
        break;
      case ArrowDirection::DOWN:
        onThatSide = zone.row > row;
        break;
    }
    if (!onThatSide || candidate == from) continue;
    if (!best || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

void SyncFocus(KeyboardFocus& focus, const BoxStack& stack) {
  for (std::uint16_t i = 0; i < stack.depth; ++i) {
    // A slot is reset on a fresh push, or when another definition has taken its box slot. Slots
    // above a popped box stay stale, but they lie beyond knownDepth until a later push resets
    // them.
    if (i >= focus.knownDepth || focus.slots[i].defLine != stack.boxes[i].defLine) {
      focus.slots[i] = FocusSlot{stack.boxes[i].defLine, -1};
    }
  }
  // Only a change of depth clears the typed text; replacing the top box at the same depth keeps
  // it.
  if (stack.depth != focus.knownDepth) focus.typeAhead.Reset();
  focus.knownDepth = stack.depth;
}

std::optional<std::uint16_t> FindEntryText(const ScreenBuffer& screen, const EntryZones& zones,
                                           const std::vector<std::uint16_t>& ring,
                                           std::string_view prefix) {
  if (prefix.empty()) return std::nullopt;
  for (std::uint16_t index : ring) {
    const EntryZone& zone = zones.entryZones[index];
    // The end is clipped to the screen width. An entry whose visible text, after its blanks, is
    // shorter than the prefix cannot match and is skipped.
    const int end = std::min<int>(zone.column + zone.width, SCREEN_COLUMNS);
    int column = zone.column;
    while (column < end && screen.Character(zone.row, column) == ' ') ++column;
    if (end - column < static_cast<int>(prefix.size())) continue;
    bool matches = true;
    for (std::size_t k = 0; k < prefix.size() && matches; ++k) {
      const auto shown =
          static_cast<char>(screen.Character(zone.row, column + static_cast<int>(k)));
      matches = UpperCase(shown) == UpperCase(prefix[k]);
    }
    if (matches) return index;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> FocusedZone(const KeyboardFocus& focus, const BoxStack& stack,
                                         const EntryZones& zones,
                                         const std::vector<std::uint16_t>& ring) {
  // Needs SyncFocus run for this stack. The stored -1 never equals a 16-bit line, so it falls back
  // to the ring's first entry, as does a remembered entry that is no longer in the ring.
  if (ring.empty() || stack.depth == 0) return std::nullopt;
  const std::int32_t line = focus.slots[stack.depth - 1].entryLine;
  for (std::uint16_t index : ring) {
    if (zones.entryZones[index].line == line) return index;
  }
  return ring.front();
}

void FocusEntry(KeyboardFocus& focus, const BoxStack& stack, const EntryZone& zone) {
  if (stack.depth == 0) return;
  FocusSlot& slot = focus.slots[stack.depth - 1];
  // Setting defLine too ties the slot to the current top box, so the next SyncFocus keeps the
  // choice; shown is left unchanged.
  slot.defLine = stack.boxes[stack.depth - 1].defLine;
  slot.entryLine = zone.line;
}

}  // namespace klavonex
