// The verbs that load and save banks: LOAD, LOADALL and SAVEALL. Each takes
// the name in the browser's fileNameField, calls the bank operation and
// turns its BankResult into closing the file box or PushBox of a message box.
// What LOAD and LOADALL change is recorded as one step of the undo history,
// which UNDO and REDO walk.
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

// Whether a load left a step to record: always when it succeeded or
// (`failureCounts`) when its failure is itself a change, else only when
// some slot differs, as a load that ran out of memory part-way may leave it.
bool LoadIsAStep(BankResult result, bool failureCounts, const SlotSnapshot& before,
                 const SampleBank& bank) {
  if (result == BANK_OK || failureCounts) return true;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    if (before[i].data != bank.slots[i].data || before[i].filled != bank.slots[i].filled) {
      return true;
    }
  }
  return false;
}

void PerformLoad(Editor& editor, std::uint16_t, std::uint16_t) {
  if (NothingSelected(editor.browser.fileNameField)) return;
  const std::uint16_t slot = editor.bank.currentSlot;
  const SlotSnapshot before = TakeSlotSnapshot(editor.bank);
  BankResult result = BankLoadSample(editor.bank, editor.browser.fileNameField);
  if (LoadIsAStep(result, false, before, editor.bank)) {
    RecordBankStep(
        editor.history, editor.bank, before,
        BankStep{
            BankStepKind::LOAD_SAMPLE, TrimBankFileName(editor.browser.fileNameField), slot, {}});
  }
  ShowOutcome(editor, result, LoadMessageBox(result));
}

void PerformLoadAll(Editor& editor, std::uint16_t, std::uint16_t) {
  if (NothingSelected(editor.browser.fileNameField)) return;
  const SlotSnapshot before = TakeSlotSnapshot(editor.bank);
  BankResult result = BankLoadAll(editor.bank, editor.browser.fileNameField);
  // A LOADALL that ran out of memory may leave a mix of the old and the new
  // bank, which no file holds: it counts as a change.
  if (LoadIsAStep(result, result == BANK_NO_MEMORY, before, editor.bank)) {
    RecordBankStep(
        editor.history, editor.bank, before,
        BankStep{BankStepKind::LOAD_BANK, TrimBankFileName(editor.browser.fileNameField), 0, {}});
  }
  if (result == BANK_OK) MarkBankSaved(editor.history, editor.bank);
  ShowOutcome(editor, result, LoadMessageBox(result));
}

void PerformSaveAll(Editor& editor, std::uint16_t, std::uint16_t) {
  if (NothingSelected(editor.browser.fileNameField)) return;
  BankResult result = BankSaveAll(editor.bank, editor.browser.fileNameField);
  // Saving is no step: the file stays written whatever is undone later.
  if (result == BANK_OK) MarkBankSaved(editor.history, editor.bank);
  ShowOutcome(editor, result, SaveMessageBox(result));
}

// UNDO and REDO leave the boxes as they are; with nothing to undo or redo
// they do nothing.
void PerformUndo(Editor& editor, std::uint16_t, std::uint16_t) {
  UndoBankStep(editor.history, editor.bank);
}

void PerformRedo(Editor& editor, std::uint16_t, std::uint16_t) {
  RedoBankStep(editor.history, editor.bank);
}

}  // namespace

std::span<const Verb> BankVerbs() {
  static constexpr Verb rows[] = {
      {"LOAD", PerformLoad, VerbArguments::NO_ARGUMENTS, LOAD_MESSAGE_BOXES},
      {"LOADALL", PerformLoadAll, VerbArguments::NO_ARGUMENTS, LOAD_MESSAGE_BOXES},
      {"SAVEALL", PerformSaveAll, VerbArguments::NO_ARGUMENTS, SAVE_MESSAGE_BOXES},
      {"UNDO", PerformUndo},
      {"REDO", PerformRedo},
  };
  return rows;
}

}  // namespace klavonex
