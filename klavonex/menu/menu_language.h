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
enum DirectiveKind : std::uint8_t {
  DIRECTIVE_NONE,     // no token can be read: ends a box definition
  DIRECTIVE_UNKNOWN,  // a word that is no keyword: layout and drawing skip it
  DIRECTIVE_BOX,
  DIRECTIVE_POSITION,
  DIRECTIVE_SIZE,
  DIRECTIVE_AUTOCLOSE,
  DIRECTIVE_DIRECTORY,
  DIRECTIVE_BLANK,
  DIRECTIVE_LINE,
  DIRECTIVE_TITLE,
  DIRECTIVE_TEXT,
  DIRECTIVE_ENTRY,
  DIRECTIVE_IF,
  DIRECTIVE_OUTSIDE,
  DIRECTIVE_DOUBLE,
  DIRECTIVE_ACTION,
  DIRECTIVE_HELP,
};

struct DirectiveWord {
  std::string_view word;  // matched without regard to letter case
  DirectiveKind kind;
};
std::span<const DirectiveWord> DirectiveWords();

// The kind of a line's first token: DIRECTIVE_UNKNOWN for any other word.
DirectiveKind DirectiveKindOf(std::string_view keyword);

// Where a TEXT or ENTRY puts its text.
enum PlacementKind : std::uint8_t {
  PLACE_NEW_ROW,    // 'text'
  PLACE_ADD,        // ADD 'text'
  PLACE_CENTER,     // CENTER 'text'
  PLACE_RIGHT,      // RIGHT 'text'
  PLACE_ADD_CENTER, // ADD CENTER 'text'
  PLACE_ADD_RIGHT,  // ADD RIGHT 'text'
  PLACE_AT,         // AT x 'text': on the row of the last flowed item
  PLACE_AT_ROW,     // AT x y 'text'
};

struct Placement {
  PlacementKind kind = PLACE_NEW_ROW;
  std::string_view x;     // AT forms
  std::string_view y;     // PLACE_AT_ROW
  std::string_view text;  // the token taken as the text; it may lack its quote
  bool Adds() const { return kind == PLACE_ADD || kind == PLACE_ADD_CENTER || kind == PLACE_ADD_RIGHT; }
  bool Centred() const { return kind == PLACE_CENTER || kind == PLACE_ADD_CENTER; }
  bool Flows() const { return kind == PLACE_NEW_ROW || kind == PLACE_ADD; }
  bool IsAt() const { return kind == PLACE_AT || kind == PLACE_AT_ROW; }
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
enum FieldCodeKind : std::uint8_t {
  FIELD_CHARACTER,   // {A ddd
  FIELD_BACKGROUND,  // {B cc
  FIELD_FOREGROUND,  // {F cc
  FIELD_FILE_NAME,   // {C
  FIELD_LIST_NAME,   // {N d
  FIELD_LIST_SIZE,   // {S d
  FIELD_SLOT_SIZE,   // {R dd
  FIELD_BANK_TOTAL,  // {T
  FIELD_DIRECTORY,   // {P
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
