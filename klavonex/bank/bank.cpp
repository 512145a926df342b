#include "klavonex/bank/bank.h"

#include <cstring>
#include <functional>
#include <new>
#include <string_view>

namespace klavonex {

SampleBuffer AllocateSampleBuffer(std::size_t size) {
  // The bytes and the count of their sharers in one block, left unset as
  // they are filled at once; memory refused is null, never an exception.
  try {
    return std::make_shared_for_overwrite<std::uint8_t[]>(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::string BankResultText(BankResult result, std::uint64_t fileSize) {
  switch (result) {
    case BANK_READ_FAILED:
      return "read failed";
    case BANK_OK:
      return "ok";
    case BANK_TOO_BIG:
      return std::to_string(fileSize) + " bytes, more than the " + std::to_string(BANK_FILE_LIMIT) +
             " bytes the editor loads";
    case BANK_NOT_THERE:
      return "not there";
    case BANK_NO_MEMORY:
      return "out of memory";
    case BANK_TOO_SMALL:
      return std::to_string(fileSize) + " bytes, shorter than the " +
             std::to_string(BANK_HEADER_BYTES) + "-byte directory of a bank file";
    case BANK_CANNOT_CREATE:
      return "cannot create";
  }
  return "unknown";
}

void BankReset(SampleBank& bank) {
  for (SampleSlot& slot : bank.slots) slot = SampleSlot{};
  bank.startOffsets.fill(0);
  bank.endOffsets.fill(0);
  bank.total = 0;
  bank.currentSlot = 0;
  bank.nextContentId = 1;
  bank.changed = false;
}

bool BankIsFull(const SampleBank& bank) {
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    if (bank.slots[i].filled != 1) return false;
  }
  return true;
}

std::uint16_t BankFindDuplicate(const SampleBank& bank, std::uint16_t n) {
  if (n >= BANK_ENTRIES) return NO_DUPLICATE;
  const SampleSlot& me = bank.slots[n];
  if (me.filled != 1 || me.length <= PLACEHOLDER_BYTES) return NO_DUPLICATE;
  for (std::uint16_t j = 0; j < BANK_SLOTS; ++j) {
    const SampleSlot& other = bank.slots[j];
    // contentId stands in for the byte comparison: equal ids mean equal
    // bytes. It is tested first, as it rules out nearly every slot.
    if (other.contentId == me.contentId && j != n && other.filled == 1 &&
        other.length == me.length && other.checksum == me.checksum) {
      return j;
    }
  }
  return NO_DUPLICATE;
}

std::array<std::uint16_t, BANK_SLOTS> BankFirstHolders(const SampleBank& bank) {
  // One pass with a small open-addressing table from contentId to the
  // lowest slot seen with it; 69 slots never fill its 128 places.
  constexpr std::size_t PLACES = 128;
  std::array<std::uint32_t, PLACES> ids{};  // 0: a free place (no filled slot has id 0)
  std::array<std::uint16_t, PLACES> holders{};
  std::array<std::uint16_t, BANK_SLOTS> first{};
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    first[i] = i;
    const SampleSlot& slot = bank.slots[i];
    if (slot.filled != 1 || slot.length <= PLACEHOLDER_BYTES) continue;
    std::size_t place = slot.contentId % PLACES;
    while (ids[place] != 0 && ids[place] != slot.contentId) place = (place + 1) % PLACES;
    if (ids[place] == 0) {
      ids[place] = slot.contentId;
      holders[place] = i;
    } else {
      first[i] = holders[place];
    }
  }
  return first;
}

std::array<std::uint16_t, BANK_SLOTS> BankDuplicates(const SampleBank& bank) {
  // A later holder's duplicate is the first holder; the first holder's is
  // the lowest later one.
  const std::array<std::uint16_t, BANK_SLOTS> first = BankFirstHolders(bank);
  std::array<std::uint16_t, BANK_SLOTS> duplicates;
  duplicates.fill(NO_DUPLICATE);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    if (first[i] == i) continue;
    duplicates[i] = first[i];
    if (duplicates[first[i]] == NO_DUPLICATE) duplicates[first[i]] = i;
  }
  return duplicates;
}

std::uint32_t BankTotalSize(const SampleBank& bank) {
  // A slot counts unless a lower slot holds the same bytes: the same sum as
  // adding each slot whose BankFindDuplicate is NO_DUPLICATE or above it.
  const std::array<std::uint16_t, BANK_SLOTS> first = BankFirstHolders(bank);
  std::uint32_t total = 0;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    if (first[i] == i) total += bank.slots[i].length;
  }
  return total;
}

std::uint16_t SampleChecksum(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<std::uint16_t>(sum);
}

void EmptySlot(SampleBank& bank, std::uint16_t slot) {
  bank.slots[slot] = SampleSlot{};
}

namespace {

// Everything FillSlot sets but the content identity.
void StoreSample(SampleSlot& slot, SampleBuffer bytes, std::uint32_t length) {
  slot.data = std::move(bytes);
  slot.length = length;
  slot.filled = 1;
  slot.checksum = SampleChecksum(slot.data.get(), length);
  slot.contentHash = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(slot.data.get()), length));
}

bool SameContent(const SampleSlot& a, const SampleSlot& b) {
  return a.contentHash == b.contentHash && a.length == b.length && a.checksum == b.checksum &&
         (a.length == 0 || std::memcmp(a.data.get(), b.data.get(), a.length) == 0);
}

// A buffer from the bank's memory service holding a copy of `sample`, or
// the placeholder's zero bytes for an empty one; null when none was
// obtained. `length` is set to the bytes it holds.
SampleBuffer NewSample(SampleBank& bank, std::span<const std::uint8_t> sample,
                       std::uint32_t& length) {
  length = sample.empty() ? PLACEHOLDER_BYTES : static_cast<std::uint32_t>(sample.size());
  SampleBuffer bytes = bank.allocate(length);
  if (!bytes) return nullptr;
  if (sample.empty()) {
    std::memset(bytes.get(), 0, PLACEHOLDER_BYTES);
  } else {
    std::memcpy(bytes.get(), sample.data(), length);
  }
  return bytes;
}

// Gives every filled slot 0..68 its content identity afresh, in one pass
// with a small open-addressing table from the hash to a slot holding each
// distinct content; 69 slots never fill its 128 places.
void LinkAllContent(SampleBank& bank) {
  constexpr std::size_t PLACES = 128;
  constexpr std::uint16_t FREE = BANK_ENTRIES;
  std::array<std::uint16_t, PLACES> holders;
  holders.fill(FREE);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    SampleSlot& slot = bank.slots[i];
    if (slot.filled != 1) continue;
    std::size_t place = slot.contentHash % PLACES;
    while (holders[place] != FREE && !SameContent(bank.slots[holders[place]], slot)) {
      place = (place + 1) % PLACES;
    }
    if (holders[place] == FREE) {
      holders[place] = i;
      slot.contentId = bank.nextContentId++;
    } else {
      slot.contentId = bank.slots[holders[place]].contentId;
    }
  }
}

}  // namespace

void FillSlot(SampleBank& bank, std::uint16_t k, SampleBuffer bytes, std::uint32_t length) {
  SampleSlot& slot = bank.slots[k];
  StoreSample(slot, std::move(bytes), length);

  // Share the identity of any other slot with the same bytes; the hash leaves
  // at most one real comparison in practice.
  for (std::uint16_t j = 0; j < BANK_SLOTS; ++j) {
    const SampleSlot& other = bank.slots[j];
    if (other.contentHash == slot.contentHash && j != k && other.filled == 1 &&
        SameContent(other, slot)) {
      slot.contentId = other.contentId;
      return;
    }
  }
  slot.contentId = bank.nextContentId++;
}

bool FillAllSlots(SampleBank& bank,
                  const std::array<std::span<const std::uint8_t>, BANK_SLOTS>& samples) {
  bool filled = true;
  for (std::uint16_t i = 0; i < BANK_SLOTS && filled; ++i) {
    // The old sample goes first: a shortage here leaves the slot empty.
    EmptySlot(bank, i);
    std::uint32_t length = 0;
    SampleBuffer bytes = NewSample(bank, samples[i], length);
    if (bytes) {
      StoreSample(bank.slots[i], std::move(bytes), length);
    } else {
      filled = false;
    }
  }
  LinkAllContent(bank);
  return filled;
}

bool FillPlaceholder(SampleBank& bank, std::uint16_t slot) {
  EmptySlot(bank, slot);
  std::uint32_t length = 0;
  SampleBuffer bytes = NewSample(bank, {}, length);
  if (!bytes) return false;
  FillSlot(bank, slot, std::move(bytes), length);
  return true;
}

std::string TrimBankFileName(const NameField& field) {
  char name[NAME_FIELD_CHARS + 1];
  std::memcpy(name, field.data(), NAME_FIELD_CHARS);
  name[NAME_FIELD_CHARS] = '\0';
  for (int i = NAME_FIELD_CHARS - 1; i >= 0 && name[i] == ' '; --i) name[i] = '\0';
  return std::string(name);
}

}  // namespace klavonex
