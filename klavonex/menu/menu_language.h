// The words of the menu language, each described once: the directive
// keywords, the placements of TEXT and ENTRY, the field codes inside texts
// and the conditions of IF. Loading, layout, drawing, the click handler and
// the menu checker all read these tables.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace klavonex {

struct Editor;
struct Directive;

// The first word of a stored line.
enum class DirectiveKind : std::uint8_t {
  NONE,     // no token can be read: ends a box definition
  UNKNOWN,  // a word that is no keyword: layout and drawing skip it
  BOX,
  POSITION,
  SIZE,
  AUTOCLOSE,
  DIRECTORY,
  BLANK,
  LINE,
  TITLE,
  TEXT,
  ENTRY,
  IF,
  OUTSIDE,
  DOUBLE,
  ACTION,
  HELP,
};

struct DirectiveWord {
  std::string_view word;  // matched without regard to letter case
  DirectiveKind kind;
};
std::span<const DirectiveWord> DirectiveWords();

// The kind of a line's first token: DirectiveKind::UNKNOWN for any other word.
DirectiveKind DirectiveKindOf(std::string_view keyword);

// Where a TEXT or ENTRY puts its text.
enum class PlacementKind : std::uint8_t {
  NEW_ROW,    // 'text'
  ADD,        // ADD 'text'
  CENTER,     // CENTER 'text'
  RIGHT,      // RIGHT 'text'
  ADD_CENTER, // ADD CENTER 'text'
  ADD_RIGHT,  // ADD RIGHT 'text'
  AT,         // AT x 'text': on the row of the last flowed item
  AT_ROW,     // AT x y 'text'
};

struct Placement {
  PlacementKind kind = PlacementKind::NEW_ROW;
  std::string_view x;     // AT forms
  std::string_view y;     // PlacementKind::AT_ROW
  std::string_view text;  // the token taken as the text; it may lack its quote
  bool Adds() const { return kind == PlacementKind::ADD || kind == PlacementKind::ADD_CENTER || kind == PlacementKind::ADD_RIGHT; }
  bool Centred() const { return kind == PlacementKind::CENTER || kind == PlacementKind::ADD_CENTER; }
  bool Flows() const { return kind == PlacementKind::NEW_ROW || kind == PlacementKind::ADD; }
  bool IsAt() const { return kind == PlacementKind::AT || kind == PlacementKind::AT_ROW; }
  // Layout refuses a text that is not single-quoted; drawing takes it as it is.
  bool TextQuoted() const { return !text.empty() && text[0] == '\''; }
};

// Reads the placement of a TEXT or ENTRY directive. False when a token it
// needs is missing; the word after the text is never looked at.
bool ReadPlacement(const Directive& directive, Placement& placement);

// How rows fill inside a box, in rows and cells from the inner corner; the
// layout counts with it and drawing places with it.
struct RowFlow {
  long row = 0;     // the row the next new item goes on: rows used so far
  long column = 0;  // cells used on the last row; 0 while it is empty

  // TITLE, LINE and BLANK without a number take a row of their own.
  void WholeRow() {
    ++row;
    column = 0;
  }
  // BLANK with or without a number of cells.
  void Blank(const Directive& directive);
  // The row a flowed (not AT) placement goes on. ADD stays on the last row
  // unless it is empty. Afterwards `column` is where the row's free space
  // begins: a text that flows on adds its cells to it, CENTER and RIGHT end
  // the row (column 0 again).
  long Place(const Placement& placement) {
    if (!placement.Adds()) {
      column = 0;
    } else if (column != 0) {
      --row;
    }
    return row++;
  }
};

// What a field code does when a text is drawn.
enum class FieldCodeKind : std::uint8_t {
  CHARACTER,   // {A ddd
  BACKGROUND,  // {B cc
  FOREGROUND,  // {F cc
  FILE_NAME,   // {C
  LIST_NAME,   // {N d
  LIST_SIZE,   // {S d
  SLOT_SIZE,   // {R dd
  BANK_TOTAL,  // {T
  DIRECTORY,   // {P
};

struct FieldCode {
  char letter;           // after the '{'; upper case only
  FieldCodeKind kind;
  std::uint8_t chars;    // of the code, its '{' and letter included
  std::uint8_t cells;    // layout width
};
std::span<const FieldCode> FieldCodes();
// The code a letter stands for, or null when it is none.
const FieldCode* FindFieldCode(char letter);

// The conditions of IF lines. An entry after IF word performs its action
// only when the condition is met; otherwise its box opens instead. A
// condition whose test is null is not held back yet.
struct MenuCondition {
  std::string_view word;  // matched without regard to letter case
  std::string_view box;   // opened when the condition is not met
  bool (*met)(const Editor& editor);
};
std::span<const MenuCondition> MenuConditions();
// The bit of a condition in EntryZone::conditions; 0 for a word that is none.
std::uint16_t ConditionBit(std::string_view word);
constexpr std::uint16_t CONDITION_FULL_BIT = 1;  // IF FULL, the first row

}  // namespace klavonex
