// The verbs that load and save banks: LOAD, LOADALL and SAVEALL. Each takes
// the name in the browser's fileNameField, calls the bank operation and
// turns its BankResult into closing the file box or PushBox of a message box.
#include <string_view>

#include "klavonex/actions/click_handler.h"
#include "klavonex/actions/verb_table.h"
#include "klavonex/menu/editor.h"

namespace klavonex {
namespace {

// Twelve blanks: nothing selected. So is ".SFX" with nothing before it,
// what Enter at once in the name input leaves: such a file would be hidden
// and could never be listed again. A field of NULs (before the first
// listing) is not blank, so the operation goes ahead with an empty name.
bool NothingSelected(const NameField& field) {
  constexpr std::string_view EXTENSION_ONLY = ".SFX";
  std::size_t i = std::string_view(field.data(), EXTENSION_ONLY.size()) == EXTENSION_ONLY
                      ? EXTENSION_ONLY.size()
                      : 0;
  for (; i < NAME_FIELD_CHARS; ++i) {
    if (field[i] != ' ') return false;
  }
  return true;
}

// The message boxes of the menu file that loading and saving open.
constexpr std::string_view LOAD_MESSAGE_BOXES[] = {"tobig", "notthere", "nomemory", "tosmall"};
constexpr std::string_view SAVE_MESSAGE_BOXES[] = {"savetobig", "cannotcreate"};

// The message box for a failed load; null where the failure shows nothing.
const char* LoadMessageBox(BankResult result) {
  switch (result) {
    case BANK_TOO_BIG:
      return LOAD_MESSAGE_BOXES[0].data();
    case BANK_NOT_THERE:
      return LOAD_MESSAGE_BOXES[1].data();
    case BANK_NO_MEMORY:
      return LOAD_MESSAGE_BOXES[2].data();
    case BANK_TOO_SMALL:
      return LOAD_MESSAGE_BOXES[3].data();
    default:
      return nullptr;
  }
}

const char* SaveMessageBox(BankResult result) {
  switch (result) {
    case BANK_TOO_BIG:
      return SAVE_MESSAGE_BOXES[0].data();
    case BANK_CANNOT_CREATE:
      return SAVE_MESSAGE_BOXES[1].data();
    default:
      return nullptr;
  }
}

// Success closes the file box; a failure opens its message box on top.
void ShowOutcome(Editor& editor, BankResult result, const char* messageBox) {
  if (result == BANK_OK) {
    editor.stack.depth = static_cast<std::uint16_t>(editor.stack.depth - 1);
  } else if (messageBox != nullptr) {
    PushBox(editor, messageBox);
  }
}

void PerformLoad(Editor& editor, std::uint16_t, std::uint16_t) {
  if (NothingSelected(editor.browser.fileNameField)) return;
  BankResult result = BankLoadSample(editor.bank, editor.browser.fileNameField);
  if (result == BANK_OK) editor.bank.changed = true;
  ShowOutcome(editor, result, LoadMessageBox(result));
}

void PerformLoadAll(Editor& editor, std::uint16_t, std::uint16_t) {
  if (NothingSelected(editor.browser.fileNameField)) return;
  BankResult result = BankLoadAll(editor.bank, editor.browser.fileNameField);
  // A LOADALL that ran out of memory part-way leaves a mix of the old and
  // the new bank, which no file holds.
  if (result == BANK_OK) editor.bank.changed = false;
  if (result == BANK_NO_MEMORY) editor.bank.changed = true;
  ShowOutcome(editor, result, LoadMessageBox(result));
}

void PerformSaveAll(Editor& editor, std::uint16_t, std::uint16_t) {
  if (NothingSelected(editor.browser.fileNameField)) return;
  BankResult result = BankSaveAll(editor.bank, editor.browser.fileNameField);
  if (result == BANK_OK) editor.bank.changed = false;
  ShowOutcome(editor, result, SaveMessageBox(result));
}

}  // namespace

std::span<const Verb> BankVerbs() {
  static constexpr Verb rows[] = {
      {"LOAD", PerformLoad, VerbArguments::NO_ARGUMENTS, LOAD_MESSAGE_BOXES},
      {"LOADALL", PerformLoadAll, VerbArguments::NO_ARGUMENTS, LOAD_MESSAGE_BOXES},
      {"SAVEALL", PerformSaveAll, VerbArguments::NO_ARGUMENTS, SAVE_MESSAGE_BOXES},
  };
  return rows;
}

}  // namespace klavonex
