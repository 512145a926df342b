#include "klavonex/bank/bank_history.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace klavonex {
namespace {

bool SameSlot(const SampleSlot& a, const SampleSlot& b) {
  return a.data == b.data && a.length == b.length && a.filled == b.filled &&
         a.contentId == b.contentId;
}

bool SameBytes(const SampleSlot& a, const SampleSlot& b) {
  return a.data != nullptr && b.data != nullptr && a.length == b.length &&
         a.contentHash == b.contentHash && a.checksum == b.checksum &&
         std::memcmp(a.data.get(), b.data.get(), a.length) == 0;
}

// Gives `slot` (number `number`) a buffer with its bytes that the history
// already holds for that slot number, if there is one. Only buffers once in
// the same slot are taken, so two slots of the bank never share one.
void ShareHeldBuffer(const BankHistory& history, const SampleSlot& before, std::uint16_t number,
                     SampleSlot& slot) {
  if (slot.data == nullptr || slot.length == 0) return;
  if (SameBytes(before, slot)) {
    slot.data = before.data;
    return;
  }
  for (auto step = history.steps.rbegin(); step != history.steps.rend(); ++step) {
    for (const SlotChange& change : step->changes) {
      if (change.slot != number) continue;
      for (const SampleSlot* held : {&change.before, &change.after}) {
        if (SameBytes(*held, slot)) {
          slot.data = held->data;
          return;
        }
      }
    }
  }
}

void SetChanged(const BankHistory& history, SampleBank& bank) {
  bank.changed = history.applied != history.savedAt;
}

// How many references the steps hold to each buffer, and its length.
struct HeldBuffer {
  std::size_t references = 0;
  std::uint32_t length = 0;
};
using HeldBuffers = std::unordered_map<const std::uint8_t*, HeldBuffer>;

template <typename Visit>
void ForEachBuffer(const BankStep& step, Visit visit) {
  for (const SlotChange& change : step.changes) {
    for (const SampleSlot* slot : {&change.before, &change.after}) {
      if (slot->data != nullptr) visit(slot->data.get(), slot->length);
    }
  }
}

std::unordered_set<const std::uint8_t*> BankBuffers(const SampleBank& bank) {
  std::unordered_set<const std::uint8_t*> buffers;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    if (bank.slots[i].data != nullptr) buffers.insert(bank.slots[i].data.get());
  }
  return buffers;
}

// Every buffer the steps hold, with how many references.
HeldBuffers CountHeldBuffers(const BankHistory& history) {
  HeldBuffers held;
  for (const BankStep& step : history.steps) {
    ForEachBuffer(step, [&](const std::uint8_t* buffer, std::uint32_t length) {
      HeldBuffer& entry = held[buffer];
      ++entry.references;
      entry.length = length;
    });
  }
  return held;
}

// Bytes of the held buffers that no slot of the bank holds.
std::uint64_t OnlyHeldBytes(const HeldBuffers& held,
                            const std::unordered_set<const std::uint8_t*>& inBank) {
  std::uint64_t bytes = 0;
  for (const auto& [buffer, entry] : held) {
    if (!inBank.contains(buffer)) bytes += entry.length;
  }
  return bytes;
}

void DropOldestStep(BankHistory& history) {
  history.steps.pop_front();
  --history.applied;
  if (history.savedAt == 0) {
    history.savedAt = NOT_SAVED;
  } else if (history.savedAt != NOT_SAVED) {
    --history.savedAt;
  }
}

// Drops the oldest steps while there are more than the step limit, or
// while what only they hold is over the memory limit. Called right after a
// step was recorded, when every step is an applied one.
void DropStepsPastLimits(BankHistory& history, const SampleBank& bank) {
  HeldBuffers held = CountHeldBuffers(history);
  const std::unordered_set<const std::uint8_t*> inBank = BankBuffers(bank);
  std::uint64_t onlyHeld = OnlyHeldBytes(held, inBank);
  while (history.steps.size() > history.stepLimit ||
         (history.steps.size() > 1 && onlyHeld > history.memoryLimit)) {
    ForEachBuffer(history.steps.front(), [&](const std::uint8_t* buffer, std::uint32_t) {
      HeldBuffer& entry = held[buffer];
      if (--entry.references == 0 && !inBank.contains(buffer)) onlyHeld -= entry.length;
    });
    DropOldestStep(history);
  }
}

}  // namespace

SlotSnapshot TakeSlotSnapshot(const SampleBank& bank) {
  SlotSnapshot snapshot;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) snapshot[i] = bank.slots[i];
  return snapshot;
}

void RecordBankStep(BankHistory& history, SampleBank& bank, const SlotSnapshot& before,
                    BankStep step) {
  // A new change ends the way back to the steps undone before it.
  history.steps.erase(history.steps.begin() + static_cast<std::ptrdiff_t>(history.applied),
                      history.steps.end());
  if (history.savedAt != NOT_SAVED && history.savedAt > history.applied) {
    history.savedAt = NOT_SAVED;
  }
  step.changes.clear();
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    if (SameSlot(before[i], bank.slots[i])) continue;
    ShareHeldBuffer(history, before[i], i, bank.slots[i]);
    step.changes.push_back(SlotChange{i, before[i], bank.slots[i]});
  }
  history.steps.push_back(std::move(step));
  ++history.applied;
  DropStepsPastLimits(history, bank);
  SetChanged(history, bank);
}

void MarkBankSaved(BankHistory& history, SampleBank& bank) {
  history.savedAt = history.applied;
  SetChanged(history, bank);
}

bool UndoBankStep(BankHistory& history, SampleBank& bank) {
  if (history.applied == 0) return false;
  const BankStep& step = history.steps[--history.applied];
  for (const SlotChange& change : step.changes) bank.slots[change.slot] = change.before;
  bank.total = BankTotalSize(bank);
  SetChanged(history, bank);
  return true;
}

bool RedoBankStep(BankHistory& history, SampleBank& bank) {
  if (history.applied == history.steps.size()) return false;
  const BankStep& step = history.steps[history.applied++];
  for (const SlotChange& change : step.changes) bank.slots[change.slot] = change.after;
  bank.total = BankTotalSize(bank);
  SetChanged(history, bank);
  return true;
}

std::string DescribeUndo(const BankHistory& history) {
  if (history.applied == 0) return {};
  const BankStep& step = history.steps[history.applied - 1];
  if (step.kind == BankStepKind::LOAD_BANK) return "Undo: Load bank " + step.fileName;
  char slot[8];
  std::snprintf(slot, sizeof slot, "%02u", static_cast<unsigned>(step.slot));
  return "Undo: " + step.fileName + " into " + slot;
}

std::uint64_t UndoHeldBytes(const BankHistory& history, const SampleBank& bank) {
  return OnlyHeldBytes(CountHeldBuffers(history), BankBuffers(bank));
}

}  // namespace klavonex
