// The bank's undo history: each change of slots 0..68 (a LOAD into one
// slot, a LOADALL of all of them) is a step that can be undone and redone.
//
// A step keeps references to sample buffers, never copies: it holds the
// slots as they were before and after it, and the buffers are shared with
// the bank. A sample loaded again into the same slot takes the buffer the
// history already holds for it, so reloading a bank costs no sample bytes.
// Nothing here prints or draws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "klavonex/bank/bank.h"

namespace klavonex {

// At least this many of the latest steps are kept, memory allowing.
constexpr std::size_t UNDO_STEP_LIMIT = 200;
// Bytes of samples that only the steps hold (no slot of the bank does);
// past this the oldest steps are dropped, though the latest one always stays.
constexpr std::uint64_t UNDO_MEMORY_LIMIT = std::uint64_t{64} << 20;
// BankHistory::savedAt when no step count leads back to a bank file's slots.
constexpr std::size_t NOT_SAVED = static_cast<std::size_t>(-1);

enum class BankStepKind : std::uint8_t {
  LOAD_SAMPLE,  // LOAD: one slot
  LOAD_BANK,    // LOADALL: all 69 slots
};

// One slot as a step found it and left it.
struct SlotChange {
  std::uint16_t slot = 0;
  SampleSlot before;
  SampleSlot after;
};

struct BankStep {
  BankStepKind kind = BankStepKind::LOAD_SAMPLE;
  std::string fileName;             // the file loaded, as the file box named it
  std::uint16_t slot = 0;           // the slot a LOAD_SAMPLE filled
  std::vector<SlotChange> changes;  // only the slots that differ
};

// The slots 0..68 before a change, taken by TakeSlotSnapshot.
using SlotSnapshot = std::array<SampleSlot, BANK_SLOTS>;

// Lives beside the bank it records for the whole run. Invariant: the bank's
// slots are those reached by applying steps[0, applied) in turn; the steps
// from `applied` on are the ones that can be redone.
struct BankHistory {
  std::deque<BankStep> steps;  // oldest first
  std::size_t applied = 0;
  // The value of `applied` at which the slots were last those of a bank
  // file (LOADALL, SAVEALL) or of the empty start; NOT_SAVED when that point
  // has been dropped. The bank's changed flag is `applied != savedAt`.
  std::size_t savedAt = 0;
  std::size_t stepLimit = UNDO_STEP_LIMIT;
  std::uint64_t memoryLimit = UNDO_MEMORY_LIMIT;
};

SlotSnapshot TakeSlotSnapshot(const SampleBank& bank);

// Records the change of the bank's slots since `before` as one step (kind,
// file name and slot given in `step`) and drops the steps that could have
// been redone. A slot whose new sample has the bytes of a buffer the history
// holds for that slot takes that buffer instead. Then drops the oldest steps
// past the limits and sets bank.changed.
void RecordBankStep(BankHistory& history, SampleBank& bank, const SlotSnapshot& before,
                    BankStep step);
// The slots are now those of a bank file: LOADALL or a successful SAVEALL.
void MarkBankSaved(BankHistory& history, SampleBank& bank);
// Puts the slots back as they were before the last applied step; false when
// there is none. The total and the changed flag follow.
bool UndoBankStep(BankHistory& history, SampleBank& bank);
// Applies the first step that can be redone; false when there is none.
bool RedoBankStep(BankHistory& history, SampleBank& bank);

// What the next undo would do in a few words ("Undo: KICK.RAW into 00",
// "Undo: Load bank DEMO.SFX"), at most 28 characters for a name of 12;
// empty when there is nothing to undo.
std::string DescribeUndo(const BankHistory& history);

// Bytes of the distinct sample buffers that steps hold and no slot of the
// bank does: what the history costs beyond the bank itself.
std::uint64_t UndoHeldBytes(const BankHistory& history, const SampleBank& bank);

}  // namespace klavonex
