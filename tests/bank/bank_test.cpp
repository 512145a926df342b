// The in-memory bank: duplicates, total size, fullness, trimming.
#include <gtest/gtest.h>

#include "tests/bank/bank_test_util.h"

namespace klavonex {
namespace {

using testing::Field;
using testing::Fill;
using testing::Sample;

// Each test starts from a bank that SetUp has passed through BankReset. The next test shows what
// that gives: total size 0, not full, and no slot reporting a duplicate.
class BankTest : public ::testing::Test {
 protected:
  void SetUp() override { BankReset(bank); }
  SampleBank bank;
};

TEST_F(BankTest, FreshBankIsEmpty) {
  EXPECT_EQ(BankTotalSize(bank), 0u);
  EXPECT_FALSE(BankIsFull(bank));
  // The loop runs over BANK_ENTRIES, not BANK_SLOTS, so every directory entry is checked. Index
  // 999 below is past both, and it still gets NO_DUPLICATE rather than failing.
  for (std::uint16_t i = 0; i < BANK_ENTRIES; ++i)
    EXPECT_EQ(BankFindDuplicate(bank, i), NO_DUPLICATE);
  EXPECT_EQ(BankFindDuplicate(bank, 999), NO_DUPLICATE);
}

// BankFindDuplicate returns the lowest other slot with the same bytes, and the total counts each
// shared sample once. With 700-byte copies in slots 2, 5 and 9, slot 2 points to 5, and slots 5
// and 9 point to 2. The total becomes 5000 + 700 = 5700.
TEST_F(BankTest, IdenticalSamplesPointAtTheLowestOtherSlotAndCountOnce) {
  Fill(bank, 3, Sample(5000, 1));
  Fill(bank, 10, Sample(5000, 1));
  EXPECT_EQ(BankFindDuplicate(bank, 10), 3);
  EXPECT_EQ(BankFindDuplicate(bank, 3), 10);
  EXPECT_EQ(BankTotalSize(bank), 5000u);

  Fill(bank, 2, Sample(700, 9));
  Fill(bank, 5, Sample(700, 9));
  Fill(bank, 9, Sample(700, 9));
  EXPECT_EQ(BankFindDuplicate(bank, 2), 5);
  EXPECT_EQ(BankFindDuplicate(bank, 5), 2);
  EXPECT_EQ(BankFindDuplicate(bank, 9), 2);
  EXPECT_EQ(BankTotalSize(bank), 5700u);
}

// Equal length and checksum are not enough: the bytes themselves must match. Sample(300, 4) has 74
// at index 10 and 144 at index 20, so the +1 and -1 below cannot wrap, and both samples count in
// the total (600).
TEST_F(BankTest, EqualLengthAndChecksumButDifferentBytesAreDistinct) {
  std::vector<std::uint8_t> a = Sample(300, 4);
  std::vector<std::uint8_t> b = a;
  // Same sum, different bytes.
  b[10] = static_cast<std::uint8_t>(b[10] + 1);
  b[20] = static_cast<std::uint8_t>(b[20] - 1);
  Fill(bank, 0, a);
  Fill(bank, 1, b);
  // This assert proves the checksums really collide. Without it, the NO_DUPLICATE results could
  // come from the checksum alone.
  ASSERT_EQ(bank.slots[0].checksum, bank.slots[1].checksum);
  EXPECT_EQ(BankFindDuplicate(bank, 0), NO_DUPLICATE);
  EXPECT_EQ(BankFindDuplicate(bank, 1), NO_DUPLICATE);
  EXPECT_EQ(BankTotalSize(bank), 600u);
}

// Two placeholders and two identical 4-byte samples stay unshared, so all four count: 4 × 4 = 16.
// A placeholder is a 4-byte slot with checksum 0.
TEST_F(BankTest, SamplesOfFourBytesOrFewerAreNeverShared) {
  ASSERT_TRUE(FillPlaceholder(bank, 0));
  ASSERT_TRUE(FillPlaceholder(bank, 1));
  Fill(bank, 2, {1, 2, 3, 4});
  Fill(bank, 3, {1, 2, 3, 4});
  for (std::uint16_t i = 0; i < 4; ++i) EXPECT_EQ(BankFindDuplicate(bank, i), NO_DUPLICATE);
  EXPECT_EQ(BankTotalSize(bank), 16u);
  EXPECT_EQ(bank.slots[0].checksum, 0);
  EXPECT_EQ(bank.slots[0].length, 4u);
}

// Refilling slot 10 with other bytes breaks its pair with slot 3, so the total goes up to 200.
// Giving slot 3 those new bytes makes 3 and 10 a pair again, and the total drops to 100.
TEST_F(BankTest, RefillingASlotUpdatesWhoIsADuplicate) {
  Fill(bank, 3, Sample(100, 1));
  Fill(bank, 10, Sample(100, 1));
  Fill(bank, 10, Sample(100, 2));
  EXPECT_EQ(BankFindDuplicate(bank, 3), NO_DUPLICATE);
  EXPECT_EQ(BankTotalSize(bank), 200u);
  Fill(bank, 3, Sample(100, 2));
  EXPECT_EQ(BankFindDuplicate(bank, 10), 3);
  EXPECT_EQ(BankTotalSize(bank), 100u);
}

// Slots 0 to BANK_SLOTS - 2 are filled, every third one with a placeholder and the rest with
// distinct 10-byte samples. The bank only reports full once the last slot is filled, and
// placeholders count as filled.
TEST_F(BankTest, FullOnlyWhenEverySlotIsFilled) {
  for (std::uint16_t i = 0; i < BANK_SLOTS - 1; ++i) {
    if (i % 3 == 0) {
      ASSERT_TRUE(FillPlaceholder(bank, i));
    } else {
      Fill(bank, i, Sample(10, static_cast<std::uint8_t>(i)));
    }
  }
  EXPECT_FALSE(BankIsFull(bank));
  ASSERT_TRUE(FillPlaceholder(bank, BANK_SLOTS - 1));
  EXPECT_TRUE(BankIsFull(bank));
}

// The one-pass answer for all slots agrees with asking slot by slot, on
// banks with samples shared by several slots, placeholders and empty slots.
TEST_F(BankTest, FirstHoldersAndDuplicatesAgreeWithFindDuplicate) {
  for (unsigned seed = 0; seed < 20; ++seed) {
    BankReset(bank);
    for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
      // kind picks what each slot gets: 0 leaves it empty, 1 gives a placeholder, and 2 to 5 give
      // a sample. For example, slot 0 with seed 0 gives kind 0, so that slot stays empty.
      const unsigned kind = (i * 7 + seed * 3) % 6;
      if (kind == 0) continue;  // empty
      if (kind == 1) {
        ASSERT_TRUE(FillPlaceholder(bank, i));
      } else {
        // Few distinct samples, so that many slots share one.
        Fill(bank, i, Sample(5 + (i + seed) % 4, static_cast<std::uint8_t>((i * seed) % 3)));
      }
    }
    const std::array<std::uint16_t, BANK_SLOTS> first = BankFirstHolders(bank);
    const std::array<std::uint16_t, BANK_SLOTS> duplicates = BankDuplicates(bank);
    std::uint32_t total = 0;
    for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
      const std::uint16_t d = BankFindDuplicate(bank, i);
      // BankFindDuplicate returns the lowest other holder. So when that holder sits below i, it is
      // the first holder; otherwise slot i is its own first holder.
      EXPECT_EQ(first[i], d != NO_DUPLICATE && d < i ? d : i) << "seed " << seed << " slot " << i;
      EXPECT_EQ(duplicates[i], d) << "seed " << seed << " slot " << i;
      // A slot's length counts only when no lower slot holds the same bytes. This mirrors the rule
      // that BankTotalSize stores each shared sample once.
      if (d == NO_DUPLICATE || d > i) total += bank.slots[i].length;
    }
    EXPECT_EQ(BankTotalSize(bank), total) << "seed " << seed;
  }
}

// When allocation fails, FillPlaceholder returns false and empties the slot. The 50-byte sample
// that slot 4 held before is dropped too, not kept.
TEST_F(BankTest, PlaceholderWithoutMemoryLeavesTheSlotEmpty) {
  Fill(bank, 4, Sample(50, 1));
  bank.allocate = [](std::size_t) { return SampleBuffer(); };
  EXPECT_FALSE(FillPlaceholder(bank, 4));
  EXPECT_EQ(bank.slots[4].filled, 0);
  EXPECT_EQ(bank.slots[4].length, 0u);
  EXPECT_EQ(bank.slots[4].data, nullptr);
}

// Only blanks at the end of the 12-character field are removed. Blanks inside the name or before
// it stay, and a field of all blanks trims to an empty name.
TEST(TrimBankFileName, RemovesOnlyTrailingBlanks) {
  struct Case {
    std::string field;
    std::string name;
  };
  const Case cases[] = {
      {"KICK.RAW    ", "KICK.RAW"}, {"            ", ""},      {"ABCDEFGH.SFX", "ABCDEFGH.SFX"},
      {"A B.RAW     ", "A B.RAW"},  {" LEAD       ", " LEAD"},
  };
  for (const Case& c : cases) {
    NameField field{};
    // NameField is value-initialised, so the byte after the 12 copied characters stays NUL.
    std::memcpy(field.data(), c.field.data(), 12);
    EXPECT_EQ(TrimBankFileName(field), c.name) << "'" << c.field << "'";
  }
  NameField empty{};  // the field before the first listing: all NUL
  EXPECT_EQ(TrimBankFileName(empty), "");
}

TEST(ReadLE32, LowestByteFirst) {
  // Bytes 0x10 0x27 read lowest first give 0x2710, which is 10000. The 0x80 case checks that a
  // high top byte becomes 0x80000000 and is not sign-extended.
  const std::uint8_t ten_thousand[] = {0x10, 0x27, 0x00, 0x00};
  const std::uint8_t all_ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
  const std::uint8_t high[] = {0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(ReadLE32(ten_thousand), 10000u);
  EXPECT_EQ(ReadLE32(all_ones), 0xFFFFFFFFu);
  EXPECT_EQ(ReadLE32(high), 0x80000000u);
}

}  // namespace
}  // namespace klavonex
