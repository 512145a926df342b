// Helpers shared by the bank tests: name fields, samples, filled banks.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "klavonex/bank/bank.h"

namespace klavonex::testing {

// A blank-padded 12-character field, as the file browser fills it.
inline NameField Field(const std::string& name) {
  NameField field{};
  field.fill(' ');
  std::memcpy(field.data(), name.data(),
              name.size() < NAME_FIELD_CHARS ? name.size() : NAME_FIELD_CHARS);
  field[NAME_FIELD_CHARS] = '\0';
  return field;
}

// `length` bytes that start from `seed` and differ from other seeds.
inline std::vector<std::uint8_t> Sample(std::size_t length, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

inline void Fill(SampleBank& bank, std::uint16_t slot, const std::vector<std::uint8_t>& bytes) {
  auto buffer = std::make_unique<std::uint8_t[]>(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer.get(), bytes.data(), bytes.size());
  FillSlot(bank, slot, std::move(buffer), static_cast<std::uint32_t>(bytes.size()));
}

inline std::vector<std::uint8_t> SlotBytes(const SampleBank& bank, std::uint16_t slot) {
  const SampleSlot& s = bank.slots[slot];
  if (s.length == 0) return {};
  return std::vector<std::uint8_t>(s.data.get(), s.data.get() + s.length);
}

}  // namespace klavonex::testing
