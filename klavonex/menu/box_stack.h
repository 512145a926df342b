// Opening boxes: a box of the menu file is laid out once, when it is opened,
// into a slot of the stack of open boxes. The top box is the one the user
// works with; drawing (draw_box.h) uses the stored geometry every time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "klavonex/menu/menu_script.h"

namespace klavonex {

struct Editor;
struct FileBrowser;

constexpr std::uint16_t STACK_SLOTS = 256;

// One open box. Opening never clears a slot: the click position and the
// DOUBLE and OUTSIDE lines keep what the slot held until a click or the next
// drawing sets them.
struct OpenBox {
  std::uint16_t defLine = 0;   // the BOX line
  std::uint16_t lastLine = 0;  // the definition's last line
  std::uint16_t row = 0;       // top frame line
  std::uint16_t column = 0;    // left frame column
  std::uint16_t height = 0;    // frame lines included
  std::uint16_t width = 0;     // frame columns included
  // The entry last clicked in this box; POSITION OLD of the box above
  // starts from it.
  std::uint16_t clickColumn = 0;
  std::uint16_t clickRow = 0;
  std::int32_t doubleLine = -1;   // set by drawing; -1: none
  std::int32_t outsideLine = -1;  // set by drawing; -1: none
  std::uint16_t autoClose = 0;    // 1: closes once the right button is up
  // The bit of the IF condition whose failure opened the box, 0 when it was
  // opened otherwise: such a box closes by itself once the condition holds.
  std::uint16_t openedFor = 0;
};

struct BoxStack {
  // Slots 0..depth-1 are open, slot 0 at the bottom.
  std::array<OpenBox, STACK_SLOTS> boxes{};
  std::uint16_t depth = 0;  // 0 ends the program

  OpenBox& Top() { return boxes[depth - 1]; }
  const OpenBox& Top() const { return boxes[depth - 1]; }
};

// The index into boxIndex of the last definition named `name` (letter case
// ignored), or -1.
int FindBox(const MenuScript& script, std::string_view name);

enum class LayoutResult : std::uint8_t {
  OK,
  MALFORMED_LINE,  // a line misses an argument or its text
  EMPTY,           // no row or no content width
  TOO_BIG,         // wider than the screen or higher
};

// A definition laid out: the box's size and place on the screen.
struct BoxLayout {
  LayoutResult result = LayoutResult::OK;
  std::uint16_t lastLine = 0;  // the definition's last line (LayoutResult::OK, _EMPTY, _TOO_BIG)
  std::uint16_t malformedLine = 0;  // the line the scan stopped at (LayoutResult::MALFORMED_LINE)
  bool autoClose = false;           // an AUTOCLOSE line came before the scan ended
  long rows = 0;                    // flowed rows of the contents
  long contentWidth = 0;            // of the widest flowed row
  // Outer size and corner; wide and signed, as the file may ask for anything.
  long width = 0;
  long height = 0;
  long column = 0;
  long row = 0;
};

// A text placed AT a cell: where it lands inside its box, in cells from the
// first inner one, and how wide it measures.
struct AtText {
  std::uint16_t line = 0;
  long column = 0;
  long row = 0;
  long width = 0;
  bool ownRow = false;  // AT x y: the row was given, and counts toward the height
};

// Lays out the definition whose BOX line is `defLine`. POSITION OLD starts
// from the entry clicked in `below` (null: the box opens in slot 0). Each
// DIRECTORY line lists into `browser` as the scan reaches it; with null the
// layout lists nothing, for a look at the file alone. With `strays`, a box
// that fits gets there its AT texts that fall outside its inside, and a box
// too big for the screen the AT texts that made it too big.
BoxLayout LayOutBox(const MenuScript& script, std::uint16_t defLine, const OpenBox* below,
                    FileBrowser* browser, std::vector<AtText>* strays = nullptr);

// The message shown for a box too big for the screen: its width and height.
std::string BoxSizeNotice(const BoxLayout& layout);

// Lays the definition named `name` out into slot `slot`; never changes the
// depth. False when there is no such box, a line of it is malformed, it has
// no content, or it does not fit on the screen (then the size is shown and a
// key awaited). A failed opening may have changed the slot and the file list.
bool OpenBoxByName(Editor& editor, std::string_view name, std::uint16_t slot);

// Lays the top box out again in its own slot, which lists a file box's
// directory afresh.
void RefreshTopBox(Editor& editor);

}  // namespace klavonex
