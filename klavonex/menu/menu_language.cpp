#include "klavonex/menu/menu_language.h"

#include "klavonex/menu/editor.h"
#include "klavonex/menu/menu_script.h"

namespace klavonex {
namespace {

constexpr DirectiveWord DIRECTIVE_WORDS[] = {
    {"BOX", DirectiveKind::BOX},           {"POSITION", DirectiveKind::POSITION},
    {"SIZE", DirectiveKind::SIZE},         {"AUTOCLOSE", DirectiveKind::AUTOCLOSE},
    {"DIRECTORY", DirectiveKind::DIRECTORY}, {"BLANK", DirectiveKind::BLANK},
    {"LINE", DirectiveKind::LINE},         {"TITLE", DirectiveKind::TITLE},
    {"TEXT", DirectiveKind::TEXT},         {"ENTRY", DirectiveKind::ENTRY},
    {"IF", DirectiveKind::IF},             {"OUTSIDE", DirectiveKind::OUTSIDE},
    {"DOUBLE", DirectiveKind::DOUBLE},     {"ACTION", DirectiveKind::ACTION},
    {"HELP", DirectiveKind::HELP},
};

constexpr FieldCode FIELD_CODES[] = {
    {'A', FieldCodeKind::CHARACTER, 5, 1},  {'B', FieldCodeKind::BACKGROUND, 4, 0}, {'F', FieldCodeKind::FOREGROUND, 4, 0},
    {'C', FieldCodeKind::FILE_NAME, 2, 12}, {'N', FieldCodeKind::LIST_NAME, 3, 12}, {'S', FieldCodeKind::LIST_SIZE, 3, 10},
    {'R', FieldCodeKind::SLOT_SIZE, 4, 10}, {'T', FieldCodeKind::BANK_TOTAL, 2, 10}, {'P', FieldCodeKind::DIRECTORY, 2, 30},
};

bool BankFull(const Editor& editor) {
  return BankIsFull(editor.bank);
}

// No LOAD since the last LOADALL or successful SAVEALL.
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
static_assert(std::size(MENU_CONDITIONS) <= 16, "one bit each in a 16-bit field");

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
  placement = Placement{};
  std::string_view token = directive.Argument(0);
  if (token.empty()) return false;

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
  placement.kind = add ? PlacementKind::ADD : PlacementKind::NEW_ROW;
  placement.text = token;
  return true;
}

void RowFlow::Blank(const Directive& directive) {
  if (directive.ArgumentCount() == 0) {
    WholeRow();
  } else if (long n = ParseNumber(directive.Argument(0)); n > 0) {
    if (column == 0) ++row;
    column += n;
  }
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

std::span<const MenuCondition> MenuConditions() {
  return MENU_CONDITIONS;
}

std::uint16_t ConditionBit(std::string_view word) {
  for (std::size_t i = 0; i < std::size(MENU_CONDITIONS); ++i) {
    if (SameWord(MENU_CONDITIONS[i].word, word)) return static_cast<std::uint16_t>(1u << i);
  }
  return 0;
}

}  // namespace klavonex
