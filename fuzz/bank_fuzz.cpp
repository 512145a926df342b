// Bank files from anywhere: the input is taken as a file on disk and read by
// LOADALL and by LOAD (as a bank file and as a raw sample) into several
// slots; a bank that loaded is saved and read back, and must come back the
// same.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/scratch_directory.h"
#include "klavonex/bank/bank.h"
#include "platform/files.h"

namespace {

klavonex::NameField Field(const char* name) {
  klavonex::NameField field{};
  std::snprintf(field.data(), field.size(), "%-12s", name);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace klavonex;
  fuzzing::EnterScratchDirectory("bankfuzz");
  if (!platform::WriteFileAtomically("IN.SFX", data, size) ||
      !platform::WriteFileAtomically("IN.RAW", data, size)) {
    std::abort();
  }

  static SampleBank bank;
  BankReset(bank);
  BankResult all = BankLoadAll(bank, Field("IN.SFX"));
  for (std::uint16_t slot : {0, 1, 34, 68}) {
    bank.currentSlot = slot;
    BankLoadSample(bank, Field("IN.SFX"));
    bank.currentSlot = static_cast<std::uint16_t>(slot + 1);
    BankLoadSample(bank, Field("IN.RAW"));
  }
  if (bank.total != BankTotalSize(bank)) __builtin_trap();
  if (all != BANK_OK) return 0;

  // Whatever loaded saves and reloads to the same samples.
  if (BankSaveAll(bank, Field("OUT.SFX")) == BANK_TOO_BIG) return 0;
  static SampleBank again;
  BankReset(again);
  if (BankLoadAll(again, Field("OUT.SFX")) != BANK_OK) __builtin_trap();
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const SampleSlot& a = bank.slots[i];
    const SampleSlot& b = again.slots[i];
    if (a.length != b.length || std::memcmp(a.data.get(), b.data.get(), a.length) != 0) {
      __builtin_trap();
    }
  }
  return 0;
}
