// The keyboard focus: which entry of the top box Enter, Space and F1 act on,
// and how Tab, the arrows and typing in a file box move it.
//
// The entries a click can hit form a ring in reading order (screen row, then
// column). Each open box remembers its own focused entry, so closing a box
// gives the focus back to the entry that was focused in the box below. The
// focus is not drawn until the first key that moves it: a user who only
// uses the mouse sees the screens unchanged.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "klavonex/browser/file_browser.h"
#include "klavonex/console/console.h"
#include "klavonex/menu/box_stack.h"
#include "klavonex/menu/draw_box.h"
#include "platform/terminal/keys.h"

namespace klavonex {

class Console;

// One key as the console delivers it: a character code, or code 0 with the
// PC scan code of a key that has no character (its plain one: the console
// folds the modifiers away).
using platform::KeyPress;

// Waits for one key; a key without a character takes both of its codes.
KeyPress ReadKeyPress(Console& console);

// The focused entry once the keyboard has moved it.
constexpr std::uint8_t FOCUS_ATTR = FOCUS_ATTRIBUTE;

// Typed characters that gather into a name to look for in a file box, or
// into the start of an entry's text in any other box.
constexpr std::uint32_t TYPE_AHEAD_PAUSE_MS = 1000;
bool IsTypeAheadCharacter(std::uint8_t code);

// What has been typed towards a name: a pause of TYPE_AHEAD_PAUSE_MS or
// more starts it afresh, and so does any other key (Reset).
struct TypeAhead {
  std::string typed;
  std::uint64_t lastMs = 0;

  // Adds `code` typed at `nowMs` (milliseconds of any steady clock) and
  // returns everything typed since the last pause.
  const std::string& Add(std::uint8_t code, std::uint64_t nowMs);
  void Reset() { typed.clear(); }
};

// The first listed row whose name begins with `prefix`, letter case ignored.
std::optional<std::uint16_t> FindListedName(const FileList& list, std::string_view prefix);
// Scrolls as little as it takes for entry `index` to be on one of the
// LIST_ROWS visible rows.
void ScrollListToShow(FileList& list, std::uint16_t index);

// Which entries the focus may rest on besides being on the screen: a file
// box leaves out the list rows that hold nothing.
using FocusFilter = std::function<bool(const EntryZone&)>;

// Indexes into zones.entryZones of the entries a click can hit (on the
// screen, at least one cell wide) and `usable` accepts, by screen row, then
// column.
std::vector<std::uint16_t> FocusRing(const EntryZones& zones, const FocusFilter& usable = {});
// The entry a click at the cell hits: the first zone that covers it.
std::optional<std::uint16_t> ZoneAt(const EntryZones& zones, int row, int column);

enum class ArrowDirection { LEFT, RIGHT, UP, DOWN };
// The entry of `ring` an arrow key moves the focus to from zone `from`, or
// none at an edge. Left and Right take the nearest entry on the same row,
// else the nearest row that has one on that side. Up and Down prefer the
// entries that share columns with it (a button below a button, not the
// list row beside it), then take the nearest row, then the closest column.
std::optional<std::uint16_t> ArrowTarget(const EntryZones& zones,
                                         const std::vector<std::uint16_t>& ring, std::uint16_t from,
                                         ArrowDirection direction);

// The first entry of `ring` whose text on the screen, leading blanks
// skipped, begins with `prefix`, letter case ignored.
std::optional<std::uint16_t> FindEntryText(const ScreenBuffer& screen, const EntryZones& zones,
                                           const std::vector<std::uint16_t>& ring,
                                           std::string_view prefix);

// The focus in one open box: which definition it was set for, and the
// ENTRY line focused there (-1: the first entry of the ring).
struct FocusSlot {
  std::uint16_t defLine = 0;
  std::int32_t entryLine = -1;
};

inline std::uint64_t SteadyClockMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Owned by the Editor for the whole run.
struct KeyboardFocus {
  // Slot i follows box slot i of the BoxStack; valid below knownDepth.
  std::array<FocusSlot, STACK_SLOTS> slots{};
  std::uint16_t knownDepth = 0;
  // False until the first key that moves the focus; the focus is drawn
  // from then on.
  bool shown = false;
  TypeAhead typeAhead;
  // Tests set their own clock, so pauses in typing are deterministic.
  std::function<std::uint64_t()> clockMs = SteadyClockMs;
};

// Takes note of boxes opened and closed since the last call: a box new in
// its slot starts on its first entry; the boxes below keep theirs.
void SyncFocus(KeyboardFocus& focus, const BoxStack& stack);
// The focused entry of the top box among `ring` (indexes into
// zones.entryZones): the one last focused there, else the ring's first;
// none when the ring is empty.
std::optional<std::uint16_t> FocusedZone(const KeyboardFocus& focus, const BoxStack& stack,
                                         const EntryZones& zones,
                                         const std::vector<std::uint16_t>& ring);
// Moves the top box's focus to `zone`.
void FocusEntry(KeyboardFocus& focus, const BoxStack& stack, const EntryZone& zone);

}  // namespace klavonex
