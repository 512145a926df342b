#include "klavonex/bank/bank.h"

#include <cstring>
#include <functional>
#include <new>
#include <string_view>

namespace klavonex {

std::unique_ptr<std::uint8_t[]> AllocateSampleBuffer(std::size_t size) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
}

const char* BankResultName(BankResult result) {
  switch (result) {
    case BANK_READ_FAILED:
      return "read failed";
    case BANK_OK:
      return "ok";
    case BANK_TOO_BIG:
      return "too big";
    case BANK_NOT_THERE:
      return "not there";
    case BANK_NO_MEMORY:
      return "no memory";
    case BANK_TOO_SMALL:
      return "too small";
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

void FillSlot(SampleBank& bank, std::uint16_t k, std::unique_ptr<std::uint8_t[]> bytes,
              std::uint32_t length) {
  SampleSlot& slot = bank.slots[k];
  slot.data = std::move(bytes);
  slot.length = length;
  slot.filled = 1;
  slot.checksum = SampleChecksum(slot.data.get(), length);
  slot.contentHash = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(slot.data.get()), length));

  // Share the identity of any other slot with the same bytes; the hash leaves
  // at most one real comparison in practice.
  for (std::uint16_t j = 0; j < BANK_SLOTS; ++j) {
    const SampleSlot& other = bank.slots[j];
    if (other.contentHash == slot.contentHash && j != k && other.filled == 1 &&
        other.length == length && other.checksum == slot.checksum &&
        (length == 0 || std::memcmp(other.data.get(), slot.data.get(), length) == 0)) {
      slot.contentId = other.contentId;
      return;
    }
  }
  slot.contentId = bank.nextContentId++;
}

bool FillPlaceholder(SampleBank& bank, std::uint16_t slot) {
  EmptySlot(bank, slot);
  std::unique_ptr<std::uint8_t[]> bytes = bank.allocate(PLACEHOLDER_BYTES);
  if (!bytes) return false;
  std::memset(bytes.get(), 0, PLACEHOLDER_BYTES);
  FillSlot(bank, slot, std::move(bytes), PLACEHOLDER_BYTES);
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
