// The words of the menu language, each described once: the directive
// keywords, the placements of TEXT and ENTRY, the field codes inside texts
// and the conditions of IF. Loading, layout, drawing, the click handler and
// the menu checker all read these tables.
#pragma once

#include <cstdint>
#include <span>
#include <string>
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

// What a directive needs after its keyword for its box to open.
enum class DirectiveArguments : std::uint8_t {
  ANY,        // nothing, or words only the click handler reads
  ONE,        // at least one word
  TWO,        // at least two words
  PLACEMENT,  // a placement and its single-quoted text
};

// One row per directive: its keyword, what it needs and, in the menu
// checker's words, what a line without it lacks.
struct DirectiveWord {
  std::string_view word;  // matched without regard to letter case
  DirectiveKind kind;
  DirectiveArguments arguments = DirectiveArguments::ANY;
  std::string_view needs = {};  // "a column and a row"
};
std::span<const DirectiveWord> DirectiveWords();

// The kind of a line's first token: DirectiveKind::UNKNOWN for any other word.
DirectiveKind DirectiveKindOf(std::string_view keyword);

// Where a TEXT or ENTRY puts its text.
enum class PlacementKind : std::uint8_t {
  NEW_ROW,     // 'text'
  ADD,         // ADD 'text'
  CENTER,      // CENTER 'text'
  RIGHT,       // RIGHT 'text'
  ADD_CENTER,  // ADD CENTER 'text'
  ADD_RIGHT,   // ADD RIGHT 'text'
  AT,          // AT x 'text': on the row of the last flowed item
  AT_ROW,      // AT x y 'text'
};

struct Placement {
  PlacementKind kind = PlacementKind::NEW_ROW;
  std::string_view x;     // AT forms
  std::string_view y;     // PlacementKind::AT_ROW
  std::string_view text;  // the token taken as the text; it may lack its quote
  bool Adds() const {
    return kind == PlacementKind::ADD || kind == PlacementKind::ADD_CENTER ||
           kind == PlacementKind::ADD_RIGHT;
  }
  bool Centred() const {
    return kind == PlacementKind::CENTER || kind == PlacementKind::ADD_CENTER;
  }
  bool Flows() const { return kind == PlacementKind::NEW_ROW || kind == PlacementKind::ADD; }
  bool IsAt() const { return kind == PlacementKind::AT || kind == PlacementKind::AT_ROW; }
  // Layout refuses a text that is not single-quoted; drawing takes it as it is.
  bool TextQuoted() const { return !text.empty() && text[0] == '\''; }
};

// Reads the placement of a TEXT or ENTRY directive. False when a token it
// needs is missing; the word after the text is never looked at.
bool ReadPlacement(const Directive& directive, Placement& placement);

// Why a line keeps its box from opening.
enum class LineFault : std::uint8_t {
  NONE,
  MISSING_ARGUMENTS,  // fewer words than its directive needs
  MISSING_TEXT,       // TEXT or ENTRY without a text
  UNQUOTED_TEXT,      // TEXT or ENTRY whose text is not in single quotes
};
// The fault of a line, if any; reads the placement of TEXT and ENTRY.
LineFault FaultOf(const Directive& directive, Placement& placement);
// What a faulty line lacks, for the menu checker ("SIZE needs a width and a
// height"); empty for a line without a fault.
std::string FaultMessage(const Directive& directive);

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
  NEXT_UNDO,   // {U
};

struct FieldCode {
  char letter;  // after the '{'; upper case only
  FieldCodeKind kind;
  std::uint8_t chars;  // of the code, its '{' and letter included
  std::uint8_t cells;  // layout width
};
std::span<const FieldCode> FieldCodes();
// The code a letter stands for, or null when it is none.
const FieldCode* FindFieldCode(char letter);

// The field code that a '{' of a text starts.
struct FieldCodeAt {
  const FieldCode* code = nullptr;  // null: the '{' starts none
  // Its characters after the letter, as far as the token holds them.
  std::string_view arguments;

  // Every character within the token: layout measures such a code.
  bool WithinToken() const { return code != nullptr && arguments.size() + 2u == code->chars; }
  // Within the token and before the text's closing quote: drawing shows
  // such a code, and one cut short ends the text.
  bool Complete() const { return WithinToken() && arguments.find('\'') == std::string_view::npos; }
};
// Reads the code at `text[at]`, a '{'.
FieldCodeAt ReadFieldCode(std::string_view text, std::size_t at);

// The conditions of IF lines. An entry after IF word performs its action
// only when the condition is met; otherwise a box opens instead: the one
// named after the word on the IF line (IF SAVED unsavedload), else the
// condition's own. A condition whose test is null is not held back yet.
struct MenuCondition {
  std::string_view word;  // matched without regard to letter case
  std::string_view box;   // opened when the condition is not met
  bool (*met)(const Editor& editor);
};
std::span<const MenuCondition> MenuConditions();
// The bit of a condition in EntryZone::conditions; 0 for a word that is none.
std::uint16_t ConditionBit(std::string_view word);
constexpr std::uint16_t CONDITION_FULL_BIT = 1;  // IF FULL, the first row
constexpr std::size_t CONDITION_COUNT = 2;       // rows of MenuConditions()
// Whether the condition of `bit` holds for the editor now.
bool ConditionMet(const Editor& editor, std::uint16_t bit);
// The box an IF line opens when its condition is not met; empty for a line
// without a condition.
std::string_view ConditionBox(const Directive& ifLine);

}  // namespace klavonex
