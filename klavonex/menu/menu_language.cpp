#include "klavonex/menu/menu_language.h"

#include "klavonex/menu/editor.h"
#include "klavonex/menu/menu_script.h"

namespace klavonex {
namespace {

constexpr DirectiveWord DIRECTIVE_WORDS[] = {
    {"BOX", DIRECTIVE_BOX},           {"POSITION", DIRECTIVE_POSITION},
    {"SIZE", DIRECTIVE_SIZE},         {"AUTOCLOSE", DIRECTIVE_AUTOCLOSE},
    {"DIRECTORY", DIRECTIVE_DIRECTORY}, {"BLANK", DIRECTIVE_BLANK},
    {"LINE", DIRECTIVE_LINE},         {"TITLE", DIRECTIVE_TITLE},
    {"TEXT", DIRECTIVE_TEXT},         {"ENTRY", DIRECTIVE_ENTRY},
    {"IF", DIRECTIVE_IF},             {"OUTSIDE", DIRECTIVE_OUTSIDE},
    {"DOUBLE", DIRECTIVE_DOUBLE},     {"ACTION", DIRECTIVE_ACTION},
    {"HELP", DIRECTIVE_HELP},
};

constexpr FieldCode FIELD_CODES[] = {
    {'A', FIELD_CHARACTER, 5, 1},  {'B', FIELD_BACKGROUND, 4, 0}, {'F', FIELD_FOREGROUND, 4, 0},
    {'C', FIELD_FILE_NAME, 2, 12}, {'N', FIELD_LIST_NAME, 3, 12}, {'S', FIELD_LIST_SIZE, 3, 10},
    {'R', FIELD_SLOT_SIZE, 4, 10}, {'T', FIELD_BANK_TOTAL, 2, 10}, {'P', FIELD_DIRECTORY, 2, 30},
};

bool BankFull(const Editor& editor) {
  return BankIsFull(editor.bank);
}

// A row's position is its bit in EntryZone::conditions.
constexpr MenuCondition MENU_CONDITIONS[] = {
    {"FULL", "errorfull", BankFull},
    // The editor does not hold these entries back yet.
    {"SAVED", "unsaved", nullptr},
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
  return DIRECTIVE_UNKNOWN;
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
      placement.kind = PLACE_AT;
      placement.text = next;
      return true;
    }
    placement.kind = PLACE_AT_ROW;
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
    placement.kind = center ? (add ? PLACE_ADD_CENTER : PLACE_CENTER)
                            : (add ? PLACE_ADD_RIGHT : PLACE_RIGHT);
    placement.text = directive.Argument(next);
    return !placement.text.empty();
  }
  placement.kind = add ? PLACE_ADD : PLACE_NEW_ROW;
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
