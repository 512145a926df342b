// The bank's hot paths at their largest: the total size after a load when
// every slot holds a big sample, and whole-bank load and save.
//
// Worst case for duplicate finding: 69 slots of 776192 bytes with equal
// length and equal checksum that differ only at their very end. Compared
// with a baseline of one pass over the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "klavonex/bank/bank.h"
#include "platform/files.h"

namespace klavonex {
namespace {

constexpr std::uint32_t kBig = BANK_DATA_LIMIT;

std::vector<std::uint8_t> BigSample(int variant) {
  std::vector<std::uint8_t> bytes(kBig);
  for (std::uint32_t i = 0; i < kBig; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
  // Same length, same sum, different last two bytes.
  bytes[kBig - 2] = static_cast<std::uint8_t>(bytes[kBig - 2] + variant);
  bytes[kBig - 1] = static_cast<std::uint8_t>(bytes[kBig - 1] - variant);
  return bytes;
}

void FillBank(SampleBank& bank, bool identical) {
  BankReset(bank);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    std::vector<std::uint8_t> bytes = BigSample(identical ? 0 : i);
    auto buffer = AllocateSampleBuffer(bytes.size());
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    FillSlot(bank, i, std::move(buffer), kBig);
  }
}

void BM_TotalSize_WorstCase(benchmark::State& state) {
  static SampleBank bank;
  FillBank(bank, false);
  for (auto _ : state) benchmark::DoNotOptimize(BankTotalSize(bank));
  state.SetBytesProcessed(state.iterations() * BANK_SLOTS * std::int64_t{kBig});
}
BENCHMARK(BM_TotalSize_WorstCase)->Unit(benchmark::kMicrosecond);

void BM_TotalSize_AllIdentical(benchmark::State& state) {
  static SampleBank bank;
  FillBank(bank, true);
  for (auto _ : state) benchmark::DoNotOptimize(BankTotalSize(bank));
  state.SetBytesProcessed(state.iterations() * BANK_SLOTS * std::int64_t{kBig});
}
BENCHMARK(BM_TotalSize_AllIdentical)->Unit(benchmark::kMicrosecond);

// One pass over the same 69 x 776192 bytes: the least any byte-level work costs.
void BM_Baseline_OnePassOverAllBytes(benchmark::State& state) {
  static SampleBank bank;
  FillBank(bank, false);
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
      sum += SampleChecksum(bank.slots[i].data.get(), bank.slots[i].length);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * BANK_SLOTS * std::int64_t{kBig});
}
BENCHMARK(BM_Baseline_OnePassOverAllBytes)->Unit(benchmark::kMicrosecond);

// Filling one slot in a bank whose 68 other slots are near-identical: the
// checksum, hash and identity work every load pays.
void BM_FillOneSlot_WorstCase(benchmark::State& state) {
  static SampleBank bank;
  FillBank(bank, false);
  std::vector<std::uint8_t> bytes = BigSample(200);
  for (auto _ : state) {
    auto buffer = AllocateSampleBuffer(bytes.size());
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    FillSlot(bank, 68, std::move(buffer), kBig);
    bank.total = BankTotalSize(bank);
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{kBig});
}
BENCHMARK(BM_FillOneSlot_WorstCase)->Unit(benchmark::kMicrosecond);

struct BenchDirectory {
  BenchDirectory() {
    path = std::filesystem::temp_directory_path() / ("bank_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(path);
  }
  ~BenchDirectory() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

NameField Field(const char* name) {
  NameField field{};
  field.fill(' ');
  std::memcpy(field.data(), name, std::strlen(name));
  field[NAME_FIELD_CHARS] = '\0';
  return field;
}

// A full bank of 776192 distinct bytes: a 778240-byte file.
void FillFullSizeBank(SampleBank& bank) {
  BankReset(bank);
  const std::uint32_t each = kBig / BANK_SLOTS;
  std::uint32_t left = kBig;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    std::uint32_t length = i + 1 == BANK_SLOTS ? left : each;
    left -= length;
    auto buffer = AllocateSampleBuffer(length);
    for (std::uint32_t b = 0; b < length; ++b) buffer[b] = static_cast<std::uint8_t>(b * 13 + i);
    FillSlot(bank, i, std::move(buffer), length);
  }
}

void BM_SaveAll_FullSizeBank(benchmark::State& state) {
  BenchDirectory dir;
  static SampleBank bank;
  FillFullSizeBank(bank);
  std::string target = (dir.path / "BENCH.SFX").string();
  std::filesystem::current_path(dir.path);
  for (auto _ : state) {
    if (BankSaveAll(bank, Field("BENCH.SFX")) != BANK_OK) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{BANK_HEADER_BYTES + kBig});
}
BENCHMARK(BM_SaveAll_FullSizeBank)->Unit(benchmark::kMicrosecond);

void BM_LoadAll_LargestFile(benchmark::State& state) {
  BenchDirectory dir;
  static SampleBank bank;
  FillFullSizeBank(bank);
  std::filesystem::current_path(dir.path);
  if (BankSaveAll(bank, Field("BENCH.SFX")) != BANK_OK) state.SkipWithError("save failed");
  // Pad the file to the largest size LOADALL accepts.
  std::vector<std::uint8_t> bytes;
  platform::ReadWholeFile("BENCH.SFX", bytes);
  bytes.resize(BANK_FILE_LIMIT, 0);
  platform::WriteFileAtomically("BENCH.SFX", bytes.data(), bytes.size());
  for (auto _ : state) {
    if (BankLoadAll(bank, Field("BENCH.SFX")) != BANK_OK) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{BANK_FILE_LIMIT});
}
BENCHMARK(BM_LoadAll_LargestFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace klavonex

BENCHMARK_MAIN();
