#include "klavonex/menu/box_lines.h"

#include <algorithm>

namespace klavonex {
namespace {

// How rows fill inside a box, in rows and cells from the inner corner.
struct RowFlow {
  long row = 0;     // the row the next new item goes on: rows used so far
  long column = 0;  // cells used on the last row; 0 while it is empty

  // TITLE, LINE and BLANK without a number take a row of their own.
  void WholeRow() {
    ++row;
    column = 0;
  }
  // BLANK n: n empty cells, on a new row when the last one is empty; n <= 0
  // does nothing.
  void Blank(const Directive& directive) {
    if (directive.ArgumentCount() == 0) {
      WholeRow();
    } else if (long n = ParseNumber(directive.Argument(0)); n > 0) {
      if (column == 0) ++row;
      column += n;
    }
  }
  // The row a flowed (not AT) placement goes on. ADD stays on the last row
  // unless it is empty; any other form starts a new one.
  long Place(const Placement& placement) {
    if (!placement.Adds()) {
      column = 0;
    } else if (column != 0) {
      --row;
    }
    return row++;
  }
};

// A definition ends before the next BOX line or the first line without a
// token.
bool EndsDefinition(DirectiveKind kind) {
  return kind == DirectiveKind::NONE || kind == DirectiveKind::BOX;
}

}  // namespace

std::uint16_t DefinitionEnd(const MenuScript& script, std::uint16_t defLine) {
  std::uint32_t last = defLine;
  while (!EndsDefinition(script.DirectiveAt(last + 1).kind)) ++last;
  return static_cast<std::uint16_t>(last);
}

BoxWalk WalkBoxLines(const MenuScript& script, std::uint16_t defLine, long innerWidth,
                     BoxLineVisitor& visitor, std::uint16_t lastLine) {
  BoxWalk walk;
  RowFlow rows;
  std::uint32_t number = defLine + 1u;
  for (; number <= lastLine; ++number) {
    const Directive directive = script.DirectiveAt(number);
    if (EndsDefinition(directive.kind)) break;
    Placement placement;
    if (FaultOf(directive, placement) != LineFault::NONE) {
      walk.complete = false;
      walk.stoppedAt = directive.line;
      return walk;
    }
    switch (directive.kind) {
      case DirectiveKind::BLANK:
        rows.Blank(directive);
        break;
      case DirectiveKind::LINE:
        visitor.Separator(directive, rows.row);
        rows.WholeRow();
        break;
      case DirectiveKind::TITLE: {
        const long width = TextWidth(directive.Argument(0));
        walk.contentWidth = std::max(walk.contentWidth, width);
        visitor.Title(directive, TextPlace{rows.row, (innerWidth - width) / 2, width});
        rows.WholeRow();
        break;
      }
      case DirectiveKind::TEXT:
      case DirectiveKind::ENTRY: {
        TextPlace place{0, 0, TextWidth(placement.text)};
        if (placement.IsAt()) {
          // AT x alone goes on the row of the last flowed item.
          place.row =
              placement.kind == PlacementKind::AT_ROW ? ParseNumber(placement.y) : rows.row - 1;
          place.column = ParseNumber(placement.x);
          visitor.Text(directive, placement, place);
          break;
        }
        place.row = rows.Place(placement);
        const long used = rows.column;
        if (placement.Flows()) {
          place.column = used;
          rows.column = visitor.Text(directive, placement, place);
          break;
        }
        // CENTER and RIGHT end the row.
        place.column = placement.Centred() ? used + (innerWidth - used - place.width) / 2
                                           : innerWidth - place.width;
        walk.contentWidth = std::max(walk.contentWidth, used + place.width);
        visitor.Text(directive, placement, place);
        rows.column = 0;
        break;
      }
      default:
        visitor.Other(directive);
        break;
    }
    walk.contentWidth = std::max(walk.contentWidth, rows.column);
  }
  walk.lastLine = static_cast<std::uint16_t>(number - 1);
  walk.rows = rows.row;
  return walk;
}

}  // namespace klavonex
