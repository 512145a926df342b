// Bank files from anywhere: the input is the whole contents of a file, read
// by LOADALL and by LOAD (as a bank file and as a raw sample) into several
// slots, straight from memory as the file operations hand their bytes over.
// A bank that loaded is built again and read back, and must come back the
// same. klavonex-bank's list or verify reports on the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "klavonex/bank/bank.h"
#include "klavonex/bankcli/bank_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace klavonex;
  const std::span<const std::uint8_t> input(data, size);

  // LOADALL, as list does it: the facts of exactly the banks LOADALL takes.
  static SampleBank bank;
  static SampleBank again;
  static banktool::BankFacts facts;
  const BankResult all = banktool::GatherBankFacts(input, bank, facts);
  // klavonex-bank's reports, for half of the inputs: verify, or the listing,
  // as the input's length chooses. A report costs half as much as all the
  // rest of an input, and the rest is what every input must go through.
  // The listing is JSON for one input in 192 and text otherwise: the JSON
  // document holds the facts the text shows, and building it (an allocation
  // for every name and value) costs ten times all the rest of an input. The
  // hash of the bytes chooses it, as mutations of one input keep its length
  // more often than not.
  const std::size_t report = size % 6;
  const bool verified = report == 0;
  const bool json =
      report == 2 &&
      std::hash<std::string_view>{}({reinterpret_cast<const char*>(data), size}) % 32 == 0;
  if ((report == 1 || report == 2) && all == BANK_OK &&
      (json ? banktool::ListJson(facts) : banktool::ListText(facts)).empty()) {
    __builtin_trap();
  }

  // Whatever loaded builds and reloads to the same samples.
  std::vector<std::uint8_t> built;
  if (all == BANK_OK && bank.total <= BANK_DATA_LIMIT) {
    built = BuildBankFile(bank);
    if (built.size() != BANK_HEADER_BYTES + bank.total) __builtin_trap();
    // `again` is empty: every input ends by emptying it.
    if (BankLoadAllFromBytes(again, built) != BANK_OK) __builtin_trap();
    for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
      const SampleSlot& a = bank.slots[i];
      const SampleSlot& b = again.slots[i];
      if (a.length != b.length || std::memcmp(a.data.get(), b.data.get(), a.length) != 0) {
        __builtin_trap();
      }
    }
    if (BuildBankFile(again) != built) __builtin_trap();
  }

  // verify, on the bank LOADALL read: a bank it passes loads, has only
  // usable entries and empty ranges, and one without empty ranges is the
  // very bytes SAVEALL builds from its slots.
  const bool passed = verified && banktool::VerifyLoadedBank(input, all, bank).empty();
  if (passed) {
    bool emptyRanges = false;
    for (const banktool::SlotFacts& slot : facts.slots) {
      emptyRanges |= slot.state == BankEntryState::EMPTY_RANGE;
      if (slot.state != BankEntryState::USABLE && slot.state != BankEntryState::EMPTY_RANGE) {
        __builtin_trap();
      }
    }
    if (all != BANK_OK || built.empty()) __builtin_trap();
    if (!emptyRanges && !std::equal(built.begin(), built.end(), input.begin(), input.end())) {
      __builtin_trap();
    }
  }

  // LOAD into single slots, whatever LOADALL made of it: of an entry of the
  // same or of another number, as the input's length chooses, and of the
  // whole input as a raw sample.
  if (size / 6 % 2 == 0) {
    BankLoadEntryFromBytes(bank, 0, input, 0);
  } else {
    BankLoadEntryFromBytes(bank, 34, input, 68);
  }
  BankLoadRawFromBytes(bank, 68, input);
  // Slot 69 is outside the bank and must be refused.
  if (BankLoadRawFromBytes(bank, BANK_SLOTS, input) != BANK_READ_FAILED) __builtin_trap();
  if (bank.total != BankTotalSize(bank) || bank.slots[BANK_SLOTS].filled != 0) __builtin_trap();

  // The banks stay for the next input, their samples do not: libFuzzer runs
  // an input again with a leak check whenever it leaves more blocks
  // allocated than it found. (The next input's LOADALL resets `bank`.)
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) EmptySlot(bank, i);
  BankReset(again);
  return 0;
}
