// The undo history's memory: steps share sample buffers with the bank and
// with each other, and the oldest steps go once what only they hold passes
// the limit. (Undo and redo themselves are checked against a model through
// the verbs, in the actions tests.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "klavonex/bank/bank_history.h"
#include "tests/bank/bank_test_util.h"

namespace klavonex {
namespace {

using testing::Sample;

// A bank file whose slot i holds `length` bytes of seed `seed + i`, and
// whose slot 2 repeats slot 0's range.
std::vector<std::uint8_t> BankBytes(std::uint32_t length, std::uint8_t seed) {
  std::vector<std::uint8_t> file(BANK_HEADER_BYTES, 0);
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (int b = 0; b < 4; ++b) file[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
  };
  for (std::uint32_t i = 0; i < BANK_SLOTS; ++i) {
    const std::uint32_t from = (i == 2 ? 0 : i) * length;
    put(4 * i, from);
    put(1024 + 4 * i, from + length);
    const std::vector<std::uint8_t> sample = Sample(length, static_cast<std::uint8_t>(seed + i));
    file.insert(file.end(), sample.begin(), sample.end());
  }
  return file;
}

class BankHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { BankReset(bank); }

  void LoadAll(const std::vector<std::uint8_t>& file) {
    const SlotSnapshot before = TakeSlotSnapshot(bank);
    ASSERT_EQ(BankLoadAllFromBytes(bank, file), BANK_OK);
    RecordBankStep(history, bank, before, BankStep{BankStepKind::LOAD_BANK, "B.SFX", 0, {}});
    MarkBankSaved(history, bank);
  }
  void Load(std::uint16_t slot, const std::vector<std::uint8_t>& sample) {
    const SlotSnapshot before = TakeSlotSnapshot(bank);
    ASSERT_EQ(BankLoadRawFromBytes(bank, slot, sample), BANK_OK);
    RecordBankStep(history, bank, before, BankStep{BankStepKind::LOAD_SAMPLE, "S.RAW", slot, {}});
  }

  SampleBank bank;
  BankHistory history;
};

TEST_F(BankHistoryTest, LoadingTheSameBanksAgainHoldsNoMoreSamples) {
  const std::vector<std::uint8_t> a = BankBytes(1000, 0), b = BankBytes(1000, 100);
  LoadAll(a);
  const std::shared_ptr<const std::uint8_t[]> first0 = bank.slots[0].data;
  for (int i = 0; i < 99; ++i) LoadAll(a);
  EXPECT_EQ(history.steps.size(), 100u);
  EXPECT_EQ(UndoHeldBytes(history, bank), 0u) << "every step shares the bank's buffers";
  EXPECT_EQ(bank.slots[0].data, first0);
  EXPECT_NE(bank.slots[2].data, bank.slots[0].data) << "each slot keeps a buffer of its own";

  // Two banks in turn: the steps hold the other bank once, however often.
  for (int i = 0; i < 50; ++i) {
    LoadAll(b);
    LoadAll(a);
  }
  EXPECT_EQ(UndoHeldBytes(history, bank), 69u * 1000);
  ASSERT_TRUE(UndoBankStep(history, bank));
  EXPECT_EQ(UndoHeldBytes(history, bank), 69u * 1000) << "now bank a is held only by steps";
  EXPECT_EQ(testing::SlotBytes(bank, 1), Sample(1000, 101));
}

TEST_F(BankHistoryTest, TheOldestStepsGoPastTheMemoryLimitButNeverTheLatest) {
  history.memoryLimit = 10000;
  for (std::uint8_t i = 0; i < 20; ++i) {
    Load(0, Sample(3000, i));
    EXPECT_LE(UndoHeldBytes(history, bank), 10000u);
  }
  EXPECT_EQ(history.steps.size(), 3u) << "three replaced samples of 3000 bytes fit";
  EXPECT_TRUE(bank.changed);
  // Back past the oldest step kept is not possible; the start, never saved
  // since, is out of reach.
  while (UndoBankStep(history, bank)) {
  }
  EXPECT_EQ(testing::SlotBytes(bank, 0), Sample(3000, 16));
  EXPECT_TRUE(bank.changed);

  history.memoryLimit = 100;
  Load(0, Sample(500, 1));
  EXPECT_EQ(history.steps.size(), 1u) << "the latest step stays, whatever it holds";
  EXPECT_EQ(history.savedAt, NOT_SAVED);
}

TEST_F(BankHistoryTest, TheStepLimitDropsTheOldest) {
  history.stepLimit = 5;
  for (std::uint8_t i = 0; i < 8; ++i) Load(i, Sample(10, i));
  EXPECT_EQ(history.steps.size(), 5u);
  while (UndoBankStep(history, bank)) {
  }
  EXPECT_EQ(testing::SlotBytes(bank, 2), Sample(10, 2)) << "steps 0 to 2 were dropped";
  EXPECT_EQ(bank.slots[3].length, 0u);
  EXPECT_EQ(bank.total, 30u);
}

}  // namespace
}  // namespace klavonex
