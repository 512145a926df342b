/*
 * Holds the menu language's fixed tables (directive words with the arguments each needs, field
 * codes and IF conditions) and answers lookups on them. ReadPlacement and FaultOf parse and check
 * the placement of a TEXT or ENTRY line, and FaultMessage words the result. The condition
 * functions map an IF word to its bit, to its test on the editor and to the box opened when it
 * fails.
 */
#include "klavonex/menu/menu_language.h"

#include "klavonex/menu/editor.h"
#include "klavonex/menu/menu_script.h"

namespace klavonex {
namespace {

using enum DirectiveKind;
using Needs = DirectiveArguments;
// Lookups take the first row whose word matches. The needs text completes FaultMessage, giving for
// example "SIZE needs a width and a height".
constexpr DirectiveWord DIRECTIVE_WORDS[] = {
    {"BOX", BOX},
    {"POSITION", POSITION, Needs::TWO, "a column and a row"},
    {"SIZE", SIZE, Needs::TWO, "a width and a height"},
    {"AUTOCLOSE", AUTOCLOSE},
    {"DIRECTORY", DIRECTORY, Needs::ONE, "a pattern"},
    {"BLANK", BLANK},
    {"LINE", LINE},
    {"TITLE", TITLE, Needs::ONE, "a text"},
    {"TEXT", TEXT, Needs::PLACEMENT},
    {"ENTRY", ENTRY, Needs::PLACEMENT},
    {"IF", IF},
    {"OUTSIDE", OUTSIDE},
    {"DOUBLE", DOUBLE},
    {"ACTION", ACTION},
    {"HELP", HELP},
};

// Returns null for a kind with no row, such as UNKNOWN, which FaultOf then treats as taking any
// arguments.
const DirectiveWord* RowOf(DirectiveKind kind) {
  for (const DirectiveWord& word : DIRECTIVE_WORDS) {
    if (word.kind == kind) return &word;
  }
  return nullptr;
}

// The third number is the code's whole length, its first character and letter included, since
// ReadFieldCode takes chars - 2 argument characters: {A carries 3 and {C none.
constexpr FieldCode FIELD_CODES[] = {
    {'A', FieldCodeKind::CHARACTER, 5, 1},  {'B', FieldCodeKind::BACKGROUND, 4, 0},
    {'F', FieldCodeKind::FOREGROUND, 4, 0}, {'C', FieldCodeKind::FILE_NAME, 2, 12},
    {'N', FieldCodeKind::LIST_NAME, 3, 12}, {'S', FieldCodeKind::LIST_SIZE, 3, 10},
    {'R', FieldCodeKind::SLOT_SIZE, 4, 10}, {'T', FieldCodeKind::BANK_TOTAL, 2, 10},
    {'P', FieldCodeKind::DIRECTORY, 2, 30}, {'U', FieldCodeKind::NEXT_UNDO, 2, 28},
};

bool BankFull(const Editor& editor) {
  return BankIsFull(editor.bank);
}

// The slots are those of the last LOADALL or successful SAVEALL (undo and
// redo included).
bool BankSaved(const Editor& editor) {
  return !editor.bank.changed;
}

// A row's position is its bit in EntryZone::conditions. An entry with
// several IF lines opens the box of the first row it fails, whatever the
// order of its IF lines: IF FULL, the entry's own precondition, before IF
// SAVED, which only guards work that would be lost.
constexpr MenuCondition MENU_CONDITIONS[] = {
    {"FULL", "errorfull", BankFull},
    {"SAVED", "unsaved", BankSaved},
};
static_assert(std::size(MENU_CONDITIONS) == CONDITION_COUNT, "one bit each in a 16-bit field");

}  // namespace

std::span<const DirectiveWord> DirectiveWords() {
  return DIRECTIVE_WORDS;
}

DirectiveKind DirectiveKindOf(std::string_view keyword) {
  for (const DirectiveWord& word : DIRECTIVE_WORDS) {
    if (SameWord(word.word, keyword)) return word.kind;
  }
  return DirectiveKind::UNKNOWN;
}

bool ReadPlacement(const Directive& directive, Placement& placement) {
  // Cleared first, so a rejected line keeps no fields from an earlier call.
  placement = Placement{};
  std::string_view token = directive.Argument(0);
  if (token.empty()) return false;

  // AT 10 'Hi' gives AT with the text at once, while AT 10 5 'Hi' gives AT_ROW with row 5. Only
  // the AT form checks the quote here; FaultOf checks the others through TextQuoted.
  if (SameWord(token, "AT")) {
    placement.x = directive.Argument(1);
    std::string_view next = directive.Argument(2);
    if (placement.x.empty() || next.empty()) return false;
    // Without a row the text follows the column at once.
    if (next[0] == '\'') {
      placement.kind = PlacementKind::AT;
      placement.text = next;
      return true;
    }
    placement.kind = PlacementKind::AT_ROW;
    placement.y = next;
    placement.text = directive.Argument(3);
    return !placement.text.empty();
  }

  std::size_t next = 1;
  // ADD RIGHT 'Save' reads ADD, then RIGHT, then the text at argument 2, giving ADD_RIGHT. ADD
  // with nothing after it fails.
  const bool add = SameWord(token, "ADD");
  if (add) {
    token = directive.Argument(next++);
    if (token.empty()) return false;
  }
  const bool center = SameWord(token, "CENTER");
  if (center || SameWord(token, "RIGHT")) {
    placement.kind = center ? (add ? PlacementKind::ADD_CENTER : PlacementKind::CENTER)
                            : (add ? PlacementKind::ADD_RIGHT : PlacementKind::RIGHT);
    placement.text = directive.Argument(next);
    return !placement.text.empty();
  }
  // Any other first word is itself taken as the text, so a misspelt placement word becomes the
  // text.
  placement.kind = add ? PlacementKind::ADD : PlacementKind::NEW_ROW;
  placement.text = token;
  return true;
}

LineFault FaultOf(const Directive& directive, Placement& placement) {
  const DirectiveWord* row = RowOf(directive.kind);
  // Argument counts are minimums, so extra arguments pass. For placements, placement is filled as
  // well, so FaultMessage can quote the rejected text.
  switch (row == nullptr ? DirectiveArguments::ANY : row->arguments) {
    case DirectiveArguments::ANY:
      return LineFault::NONE;
    case DirectiveArguments::ONE:
      return directive.ArgumentCount() < 1 ? LineFault::MISSING_ARGUMENTS : LineFault::NONE;
    case DirectiveArguments::TWO:
      return directive.ArgumentCount() < 2 ? LineFault::MISSING_ARGUMENTS : LineFault::NONE;
    case DirectiveArguments::PLACEMENT:
      if (!ReadPlacement(directive, placement)) return LineFault::MISSING_TEXT;
      return placement.TextQuoted() ? LineFault::NONE : LineFault::UNQUOTED_TEXT;
  }
  return LineFault::NONE;
}

std::string FaultMessage(const Directive& directive) {
  Placement placement;
  const std::string keyword(directive.Keyword());
  switch (FaultOf(directive, placement)) {
    case LineFault::NONE:
      return {};
    case LineFault::MISSING_ARGUMENTS:
      // RowOf is not null here, because MISSING_ARGUMENTS comes only from a row needing ONE or
      // TWO.
      return keyword + " needs " + std::string(RowOf(directive.kind)->needs);
    case LineFault::MISSING_TEXT:
      return keyword + " is missing its text";
    case LineFault::UNQUOTED_TEXT:
      return "the text of " + keyword + " must be in single quotes: " + std::string(placement.text);
  }
  return {};
}

std::span<const FieldCode> FieldCodes() {
  return FIELD_CODES;
}

const FieldCode* FindFieldCode(char letter) {
  for (const FieldCode& code : FIELD_CODES) {
    if (code.letter == letter) return &code;
  }
  return nullptr;
}

FieldCodeAt ReadFieldCode(std::string_view text, std::size_t at) {
  FieldCodeAt found;
  // at indexes the code's first character, and a text ending there yields no code. substr stops at
  // the text's end, so the arguments may be shorter than chars - 2.
  if (at + 1 >= text.size()) return found;
  found.code = FindFieldCode(text[at + 1]);
  if (found.code != nullptr) found.arguments = text.substr(at + 2, found.code->chars - 2u);
  return found;
}

std::span<const MenuCondition> MenuConditions() {
  return MENU_CONDITIONS;
}

bool ConditionMet(const Editor& editor, std::uint16_t bit) {
  for (std::size_t i = 0; i < std::size(MENU_CONDITIONS); ++i) {
    // bit must be a single row's bit. A bit of 0, an unknown bit, or two bits together match no
    // row and count as met, as does a row without a test.
    if (bit == 1u << i) return MENU_CONDITIONS[i].met == nullptr || MENU_CONDITIONS[i].met(editor);
  }
  return true;
}

std::string_view ConditionBox(const Directive& ifLine) {
  for (const MenuCondition& condition : MENU_CONDITIONS) {
    if (!SameWord(condition.word, ifLine.Argument(0))) continue;
    const std::string_view named = ifLine.Argument(1);
    // IF FULL opens errorfull unless the line names another box; an unknown condition word gives
    // an empty name.
    return named.empty() ? condition.box : named;
  }
  return {};
}

std::uint16_t ConditionBit(std::string_view word) {
  for (std::size_t i = 0; i < std::size(MENU_CONDITIONS); ++i) {
    // Row i gets bit 1 << i, so FULL is 1 and SAVED is 2; an unknown word gets 0.
    if (SameWord(MENU_CONDITIONS[i].word, word)) return static_cast<std::uint16_t>(1u << i);
  }
  return 0;
}

}  // namespace klavonex
