// The one walk over a box definition's lines. It knows where a definition
// ends, what each directive needs, and how rows fill: where every title,
// separator and text lands inside the box. Layout measures with it, drawing
// draws with it and the menu checker looks at what layout learnt from it, so
// each of these rules is written here alone.
#pragma once

#include <cstdint>

#include "klavonex/menu/menu_script.h"

namespace klavonex {

// The last line of the definition whose BOX line is `defLine`: the line
// before the next BOX line or the first line without a token.
std::uint16_t DefinitionEnd(const MenuScript& script, std::uint16_t defLine);

// Where a title or text lands, in cells from the box's first inner cell.
struct TextPlace {
  long row = 0;
  long column = 0;
  long width = 0;  // TextWidth of the text
};

// What the walk meets, line by line.
class BoxLineVisitor {
 public:
  virtual ~BoxLineVisitor() = default;
  // A line that takes no room: POSITION, SIZE, AUTOCLOSE, DIRECTORY, IF,
  // OUTSIDE, DOUBLE, ACTION, HELP and words that are no keyword.
  virtual void Other(const Directive& /*directive*/) {}
  // LINE: a separator across the box on `row`.
  virtual void Separator(const Directive& /*directive*/, long /*row*/) {}
  // TITLE: the title row is `place.row`; the text starts at `place.column`.
  virtual void Title(const Directive& /*directive*/, const TextPlace& /*place*/) {}
  // TEXT and ENTRY. Returns the inner column the text ended at, from which a
  // text added to the row goes on (drawing counts the cells drawn, layout
  // the measured width); unused for AT, CENTER and RIGHT.
  virtual long Text(const Directive& directive, const Placement& placement,
                    const TextPlace& place) = 0;
};

struct BoxWalk {
  bool complete = true;         // false: stopped at a malformed line
  std::uint16_t stoppedAt = 0;  // that line
  std::uint16_t lastLine = 0;   // the last line walked (when complete)
  long rows = 0;                // rows the flowed contents take
  long contentWidth = 0;        // of the widest row, as the visitor measured
};

// Walks the lines after `defLine` to the end of the definition, or to
// `lastLine` when that comes first. CENTER and RIGHT texts are placed within
// `innerWidth` cells. Stops at the first line without what its directive
// needs.
BoxWalk WalkBoxLines(const MenuScript& script, std::uint16_t defLine, long innerWidth,
                     BoxLineVisitor& visitor, std::uint16_t lastLine = UINT16_MAX);

}  // namespace klavonex
