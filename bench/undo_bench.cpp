// What the undo history costs: 100 LOADALL steps of a full-size bank (69
// distinct samples, 776192 bytes), each recorded as the editor records it.
//
// Counters, per run of 100 steps:
//   heap_MB     heap in use after the run less before it, the bank's own
//               samples included (glibc's mallinfo2)
//   held_MB     bytes of the samples only the steps hold (UndoHeldBytes)
//   steps       steps kept
// The same bank 100 times should cost about one bank; two banks in turn
// about two; 100 different banks stop at the 64 MB bound.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <vector>

#include "klavonex/bank/bank_history.h"

namespace klavonex {
namespace {

constexpr double MB = 1024.0 * 1024.0;

// The bytes of a full-size bank file whose samples depend on `variant`.
std::vector<std::uint8_t> FullSizeBankFile(int variant) {
  static SampleBank bank;
  BankReset(bank);
  const std::uint32_t each = BANK_DATA_LIMIT / BANK_SLOTS;
  std::uint32_t left = BANK_DATA_LIMIT;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const std::uint32_t length = i + 1 == BANK_SLOTS ? left : each;
    left -= length;
    auto buffer = AllocateSampleBuffer(length);
    for (std::uint32_t b = 0; b < length; ++b) {
      buffer[b] = static_cast<std::uint8_t>(b * 13 + i + variant * 7);
    }
    FillSlot(bank, i, std::move(buffer), length);
  }
  std::vector<std::uint8_t> file = BuildBankFile(bank);
  BankReset(bank);
  return file;
}

std::size_t HeapInUse() {
  return mallinfo2().uordblks;
}

// Runs 100 LOADALL steps, step n loading files[n % files.size()].
void RunLoadAlls(benchmark::State& state, const std::vector<std::vector<std::uint8_t>>& files) {
  std::size_t heap = 0, held = 0, steps = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    auto bank = std::make_unique<SampleBank>();
    BankReset(*bank);
    auto history = std::make_unique<BankHistory>();
    for (std::size_t n = 0; n < 100; ++n) {
      const SlotSnapshot snapshot = TakeSlotSnapshot(*bank);
      if (BankLoadAllFromBytes(*bank, files[n % files.size()]) != BANK_OK) {
        state.SkipWithError("load failed");
        return;
      }
      RecordBankStep(*history, *bank, snapshot, BankStep{BankStepKind::LOAD_BANK, "B.SFX", 0, {}});
      MarkBankSaved(*history, *bank);
    }
    heap = HeapInUse() - before;
    held = UndoHeldBytes(*history, *bank);
    steps = history->steps.size();
  }
  state.counters["heap_MB"] = static_cast<double>(heap) / MB;
  state.counters["held_MB"] = static_cast<double>(held) / MB;
  state.counters["steps"] = static_cast<double>(steps);
}

void BM_Undo_100LoadAllsOfTheSameBank(benchmark::State& state) {
  RunLoadAlls(state, {FullSizeBankFile(0)});
}
BENCHMARK(BM_Undo_100LoadAllsOfTheSameBank)->Unit(benchmark::kMillisecond);

void BM_Undo_100LoadAllsOfTwoBanksInTurn(benchmark::State& state) {
  RunLoadAlls(state, {FullSizeBankFile(0), FullSizeBankFile(1)});
}
BENCHMARK(BM_Undo_100LoadAllsOfTwoBanksInTurn)->Unit(benchmark::kMillisecond);

void BM_Undo_100LoadAllsOfDifferentBanks(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> files;
  for (int v = 0; v < 100; ++v) files.push_back(FullSizeBankFile(v));
  RunLoadAlls(state, files);
}
BENCHMARK(BM_Undo_100LoadAllsOfDifferentBanks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace klavonex

BENCHMARK_MAIN();
