// What the end-to-end suites of the editor share: the product's menu file,
// where that menu puts its buttons on the screen, the bytes of samples and
// bank files to load, and the check of a saved bank.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace testsupport {

// The whole text of a menu file or any other file.
inline std::string FileText(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The product's KLAVONEX.MNU, as a user gets it.
inline std::string ShippedMenu() {
  return FileText(PRODUCT_MENU);
}

// Where the shipped menu puts things (screen row, column).
struct At {
  int row;
  int column;
};
// The four column buttons of the main screen, each opening its slots.
constexpr At kGroupButton[4] = {{2, 3}, {2, 22}, {2, 41}, {2, 60}};
constexpr At kLoadBankButton = {23, 37};
constexpr At kSaveBankButton = {23, 51};
constexpr At kQuitButton = {23, 69};
constexpr At kUndoButton = {21, 60};
constexpr At kRedoButton = {21, 68};
// A slot's row in the box of its column; the box lies over that column.
inline At SlotButton(int slot) {
  return {4 + slot % 18, 4 + 19 * (slot / 18)};
}
// File boxes: ten list rows from row 6; Load and the name field below them.
// Slot load boxes of the two left columns open on the right half.
constexpr int kListRow = 6;
constexpr int kSlotBoxColumn = 42;
constexpr int kBankBoxColumn = 22;
constexpr At kSlotLoadButton = {18, 42};
constexpr At kBankLoadButton = {18, 22};
constexpr At kSaveButton = {18, 22};
constexpr At kNameField = {17, 31};

// `length` bytes that differ from seed to seed and are the same every run.
inline std::string Noise(std::size_t length, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Little-endian 32-bit values, as a bank file's directory holds them.
inline void PutLE32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
}

inline std::uint32_t GetLE32(const std::string& in, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(in[at + i]);
  return value;
}

// A bank file as SAVEALL writes 69 different samples of `length` bytes each,
// `data` cut in slot order: each slot's range and bytes, and entries 69 to
// 255 at the end of the data.
inline void ExpectSlotsInOrder(const std::string& saved, const std::string& data,
                               std::uint32_t length) {
  ASSERT_EQ(saved.size(), 2048u + 69 * length);
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t start = GetLE32(saved, 4 * i);
    std::uint32_t end = GetLE32(saved, 1024 + 4 * i);
    if (i < 69) {
      ASSERT_EQ(start, i * length) << i;
      ASSERT_EQ(end, i * length + length) << i;
      EXPECT_EQ(saved.substr(2048 + start, length), data.substr(i * length, length)) << i;
    } else {
      EXPECT_EQ(start, 69u * length);
      EXPECT_EQ(end, 69u * length);
    }
  }
}

}  // namespace testsupport
