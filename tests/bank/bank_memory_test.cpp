// The bank file read and built from bytes in memory: directory entries, the
// built layout against what SAVEALL saves, and every small damage to a
// small bank.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/bank/bank_test_util.h"
#include "tests/support/pty_terminal.h"

namespace klavonex {
namespace {

using testing::Field;
using testing::Fill;
using testing::Sample;
using testing::SlotBytes;

using Bytes = std::vector<std::uint8_t>;

// The two little-endian tables, decoded here rather than by the bank code.
std::uint32_t TableValue(const Bytes& file, std::size_t table, std::size_t entry) {
  const std::size_t at = table * 1024 + 4 * entry;
  return file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
         static_cast<std::uint32_t>(file[at + 3]) << 24;
}

Bytes WithEntries(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries,
                  const std::string& data) {
  Bytes file(BANK_HEADER_BYTES, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (int b = 0; b < 4; ++b) {
      file[4 * i + b] = static_cast<std::uint8_t>(entries[i].first >> (8 * b));
      file[1024 + 4 * i + b] = static_cast<std::uint8_t>(entries[i].second >> (8 * b));
    }
  }
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

TEST(BankFileEntryTest, EachKindOfEntry) {
  const std::uint32_t bad = 0xFFFFFFFF;
  const Bytes file =
      WithEntries({{2, 6}, {5, 5}, {9, 4}, {3, 21}, {21, 21}, {bad, bad}, {15, 20}, {0, 20}},
                  "0123456789ABCDEFGHIJ");
  struct Case {
    std::uint16_t entry;
    BankEntryState state;
    std::string sample;
  };
  const Case cases[] = {
      {0, BankEntryState::USABLE, "2345"},      {1, BankEntryState::EMPTY_RANGE, ""},
      {2, BankEntryState::START_AFTER_END, ""}, {3, BankEntryState::PAST_DATA_AREA, ""},
      {4, BankEntryState::PAST_DATA_AREA, ""},  {5, BankEntryState::PAST_DATA_AREA, ""},
      {6, BankEntryState::USABLE, "FGHIJ"},     {7, BankEntryState::USABLE, "0123456789ABCDEFGHIJ"},
      {255, BankEntryState::EMPTY_RANGE, ""},
  };
  for (const Case& c : cases) {
    const BankFileEntry entry = ReadBankFileEntry(file, c.entry);
    EXPECT_EQ(entry.state, c.state) << c.entry;
    EXPECT_EQ(std::string(entry.sample.begin(), entry.sample.end()), c.sample) << c.entry;
    EXPECT_EQ(entry.start, TableValue(file, 0, c.entry));
    EXPECT_EQ(entry.end, TableValue(file, 1, c.entry));
  }
}

TEST(BankFileFromMemoryTest, LoadResultsFollowTheSizeLimits) {
  SampleBank bank;
  BankReset(bank);
  const Bytes sample(10, 7);
  struct Case {
    std::size_t size;
    BankResult all;  // LOADALL of a bank file of that size
    BankResult one;  // LOAD of its entry 0
    BankResult raw;  // LOAD of that many bytes as a raw sample
  };
  const Case cases[] = {
      {0, BANK_TOO_SMALL, BANK_TOO_SMALL, BANK_TOO_SMALL},
      {1, BANK_TOO_SMALL, BANK_TOO_SMALL, BANK_OK},
      {2047, BANK_TOO_SMALL, BANK_TOO_SMALL, BANK_OK},
      {2048, BANK_OK, BANK_OK, BANK_OK},
      {BANK_DATA_LIMIT, BANK_OK, BANK_OK, BANK_OK},
      {BANK_DATA_LIMIT + 1, BANK_OK, BANK_TOO_BIG, BANK_TOO_BIG},
      {BANK_FILE_LIMIT, BANK_OK, BANK_TOO_BIG, BANK_TOO_BIG},
      {BANK_FILE_LIMIT + 1, BANK_TOO_BIG, BANK_TOO_BIG, BANK_TOO_BIG},
  };
  for (const Case& c : cases) {
    const Bytes file(c.size, 0);
    EXPECT_EQ(BankLoadAllFromBytes(bank, file), c.all) << c.size;
    EXPECT_EQ(BankLoadEntryFromBytes(bank, 3, file, 3), c.one) << c.size;
    EXPECT_EQ(BankLoadRawFromBytes(bank, 3, file), c.raw) << c.size;
  }
  EXPECT_EQ(BankLoadRawFromBytes(bank, BANK_SLOTS, sample), BANK_READ_FAILED);
  EXPECT_EQ(BankLoadEntryFromBytes(bank, BANK_SLOTS, Bytes(4096, 0), 0), BANK_READ_FAILED);
  EXPECT_EQ(bank.slots[BANK_SLOTS].filled, 0);
}

TEST(BankFileFromMemoryTest, LoadTakesAnyEntryIntoAnySlot) {
  SampleBank bank;
  BankReset(bank);
  const Bytes file = WithEntries({{0, 5}, {5, 12}}, "abcdefghijkl");
  ASSERT_EQ(BankLoadEntryFromBytes(bank, 40, file, 1), BANK_OK);
  EXPECT_EQ(SlotBytes(bank, 40), Bytes({'f', 'g', 'h', 'i', 'j', 'k', 'l'}));
  ASSERT_EQ(BankLoadEntryFromBytes(bank, 41, file, 200), BANK_OK);
  EXPECT_EQ(SlotBytes(bank, 41), Bytes(4, 0)) << "an empty range gives the placeholder";
  EXPECT_EQ(bank.total, 7u + 4);
}

// The bytes built in memory are the file SAVEALL saves, byte for byte.
TEST(BankFileFromMemoryTest, BuiltBytesAreWhatSaveAllWrites) {
  testsupport::TempDir dir;
  SampleBank bank;
  BankReset(bank);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    Fill(bank, i, Sample(50 + 3 * i, static_cast<std::uint8_t>(i)));
  }
  Fill(bank, 12, Sample(56, 2));  // shares slot 2's range
  EmptySlot(bank, 30);
  ASSERT_TRUE(FillPlaceholder(bank, 31));
  ASSERT_TRUE(FillPlaceholder(bank, 32));

  const Bytes built = BuildBankFile(bank);
  EXPECT_EQ(built.size(), BANK_HEADER_BYTES + bank.total);
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const BankResult saved = BankSaveAll(bank, Field("OUT.SFX"));
  std::filesystem::current_path(cwd);
  ASSERT_EQ(saved, BANK_OK);
  const std::string written = dir.Read("OUT.SFX");
  EXPECT_EQ(written, std::string(built.begin(), built.end()));

  SampleBank again;
  BankReset(again);
  ASSERT_EQ(BankLoadAllFromBytes(again, built), BANK_OK);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    if (i == 30) continue;  // empty: comes back as the placeholder
    EXPECT_EQ(SlotBytes(again, i), SlotBytes(bank, i)) << i;
  }
  EXPECT_EQ(BuildBankFile(again).size(), built.size() + 4) << "the empty slot is now 4 bytes";
}

// --- Every truncation and every single-byte change of a small bank. ---

// A small bank with every kind of slot: distinct samples of 1 to 9 bytes,
// samples shared by several slots, 4-byte twins (never shared), an empty
// slot and placeholders.
Bytes SmallBankFile() {
  SampleBank bank;
  BankReset(bank);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    Fill(bank, i, Sample(1 + i % 9, static_cast<std::uint8_t>(i * 5)));
  }
  Fill(bank, 20, SlotBytes(bank, 8));  // 9 bytes, shared three times
  Fill(bank, 50, SlotBytes(bank, 8));
  Fill(bank, 33, SlotBytes(bank, 3));  // 4 bytes: stored twice
  EmptySlot(bank, 40);
  EXPECT_TRUE(FillPlaceholder(bank, 41));
  EXPECT_TRUE(FillPlaceholder(bank, 42));
  return BuildBankFile(bank);
}

// What LOAD and LOADALL give a slot from `file`, worked out independently of
// the bank code: the entry's bytes when its range lies inside the data area
// and is not empty, else four zero bytes.
Bytes ExpectedSample(const Bytes& file, std::size_t entry) {
  const std::uint32_t s = TableValue(file, 0, entry);
  const std::uint32_t e = TableValue(file, 1, entry);
  const std::uint32_t dataSize = static_cast<std::uint32_t>(file.size() - BANK_HEADER_BYTES);
  if (s <= dataSize && e <= dataSize && s < e) {
    return Bytes(file.begin() + BANK_HEADER_BYTES + s, file.begin() + BANK_HEADER_BYTES + e);
  }
  return Bytes(4, 0);
}

// Distinct samples once, but every sample of 4 bytes or fewer on its own.
std::uint32_t ExpectedTotal(const std::vector<Bytes>& samples) {
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    bool seen = false;
    for (std::size_t j = 0; j < i && !seen && samples[i].size() > 4; ++j)
      seen = samples[j] == samples[i];
    if (!seen) total += static_cast<std::uint32_t>(samples[i].size());
  }
  return total;
}

// The first way in which the bank differs from `expected` (slots 0..68) or
// breaks a slot's own rules, or nothing.
std::optional<std::string> BankProblem(const SampleBank& bank, const std::vector<Bytes>& expected) {
  std::ostringstream problem;
  for (std::uint16_t i = 0; i < BANK_ENTRIES; ++i) {
    const SampleSlot& s = bank.slots[i];
    if (i >= BANK_SLOTS) {
      if (s.filled != 0 || s.data != nullptr || s.length != 0) problem << "slot " << i << " filled";
    } else if (s.filled != 1 || s.data == nullptr) {
      problem << "slot " << i << " not filled";
    } else if (s.checksum != SampleChecksum(s.data.get(), s.length)) {
      problem << "slot " << i << " checksum";
    } else if (s.length != expected[i].size() ||
               std::memcmp(s.data.get(), expected[i].data(), s.length) != 0) {
      problem << "slot " << i << " holds " << s.length << " bytes, expected " << expected[i].size();
    }
    if (!problem.str().empty()) return problem.str();
  }
  if (bank.total != BankTotalSize(bank) || bank.total != ExpectedTotal(expected)) {
    problem << "total " << bank.total << ", expected " << ExpectedTotal(expected);
    return problem.str();
  }
  return std::nullopt;
}

struct Variant {
  std::string what;
  Bytes file;
  std::uint16_t slot;  // a slot whose entry the change touches (or any for the data area)
};

std::vector<Variant> DamagedVariants(const Bytes& good) {
  std::vector<Variant> variants;
  for (std::size_t cut = 0; cut <= good.size(); ++cut) {
    variants.push_back({"cut to " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut),
                        static_cast<std::uint16_t>(cut % BANK_SLOTS)});
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    const std::uint16_t slot = static_cast<std::uint16_t>(
        at < BANK_HEADER_BYTES ? (at % 1024) / 4 % BANK_SLOTS : at % BANK_SLOTS);
    const std::pair<const char*, std::uint8_t> changes[] = {
        {"flipped", static_cast<std::uint8_t>(~good[at])}, {"set to 0", 0}, {"set to 0xFF", 0xFF}};
    for (const auto& [how, value] : changes) {
      if (value == good[at]) continue;  // no change
      Variant v{"byte " + std::to_string(at) + " " + how, good, slot};
      v.file[at] = value;
      variants.push_back(std::move(v));
    }
  }
  return variants;
}

// Any byte sequence is a possible bank file. For every truncation and every
// single-byte change of a small bank: LOADALL either refuses a file too short
// for its directory and leaves the bank alone, or fills slots 0..68 exactly
// as the directory says; LOAD of the touched entry and a raw LOAD of the
// whole variant do the same for one slot; and the total always follows.
TEST(BankFileFromMemoryTest, EveryTruncationAndSingleByteChangeOfASmallBank) {
  const Bytes good = SmallBankFile();
  ASSERT_LT(good.size(), 2500u);
  SampleBank bank;
  BankReset(bank);
  ASSERT_EQ(BankLoadAllFromBytes(bank, good), BANK_OK);
  std::vector<Bytes> expected(BANK_SLOTS);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) expected[i] = ExpectedSample(good, i);
  ASSERT_EQ(BankProblem(bank, expected), std::nullopt);

  int failures = 0;
  const std::vector<Variant> variants = DamagedVariants(good);
  for (const Variant& v : variants) {
    std::optional<std::string> problem;
    const bool fits = v.file.size() >= BANK_HEADER_BYTES;

    const BankResult all = BankLoadAllFromBytes(bank, v.file);
    if (all != (fits ? BANK_OK : BANK_TOO_SMALL))
      problem = "LOADALL gave " + BankResultText(all, v.file.size());
    if (fits) {
      for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) expected[i] = ExpectedSample(v.file, i);
    }
    if (!problem) problem = BankProblem(bank, expected);

    const BankResult one = BankLoadEntryFromBytes(bank, v.slot, v.file, v.slot);
    if (!problem && one != (fits ? BANK_OK : BANK_TOO_SMALL)) {
      problem = "LOAD gave " + BankResultText(one, v.file.size());
    }
    if (fits) expected[v.slot] = ExpectedSample(v.file, v.slot);
    if (!problem) problem = BankProblem(bank, expected);

    const std::uint16_t rawSlot = static_cast<std::uint16_t>((v.slot + 1) % BANK_SLOTS);
    const BankResult raw = BankLoadRawFromBytes(bank, rawSlot, v.file);
    if (!problem && raw != (v.file.empty() ? BANK_TOO_SMALL : BANK_OK)) {
      problem = "raw LOAD gave " + BankResultText(raw, v.file.size());
    }
    if (!v.file.empty()) expected[rawSlot] = v.file;
    if (!problem) problem = BankProblem(bank, expected);

    if (problem) {
      ADD_FAILURE() << v.what << ": " << *problem;
      if (++failures == 10) break;
    }
  }
}

// Random directories over random data: loads that never harm the bank.
TEST(BankFileFromMemoryTest, RandomDirectoriesNeverHarmTheBank) {
  std::mt19937 random(12345);
  SampleBank bank;
  BankReset(bank);
  std::vector<Bytes> expected(BANK_SLOTS);
  for (int round = 0; round < 200; ++round) {
    Bytes file(BANK_HEADER_BYTES + random() % 5000);
    for (std::uint8_t& b : file) b = static_cast<std::uint8_t>(random());
    // Some entries small enough to land inside the data area.
    for (int k = 0; k < 100; ++k) {
      const std::size_t at = 4 * (random() % 512);
      file[at + 2] = file[at + 3] = 0;
      file[at + 1] &= 0x0F;
    }
    ASSERT_EQ(BankLoadAllFromBytes(bank, file), BANK_OK);
    for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) expected[i] = ExpectedSample(file, i);
    const std::uint16_t slot = static_cast<std::uint16_t>(random() % BANK_SLOTS);
    ASSERT_EQ(BankLoadEntryFromBytes(bank, slot, file, slot), BANK_OK);
    ASSERT_EQ(BankProblem(bank, expected), std::nullopt) << "round " << round;
  }
}

}  // namespace
}  // namespace klavonex
