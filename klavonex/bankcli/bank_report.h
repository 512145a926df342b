// What klavonex-bank tells about bank files, worked out from their bytes in
// memory with the editor's own bank code: the slot table of `list`, the
// problems `verify` finds and the slots `diff` reports.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "klavonex/bank/bank.h"

namespace klavonex::banktool {

// One slot as `list` shows it.
struct SlotFacts {
  std::uint16_t slot = 0;
  std::uint32_t start = 0;  // the directory entry, as stored
  std::uint32_t end = 0;
  std::uint32_t length = 0;                 // bytes LOAD puts into the slot
  std::uint32_t kb = 0;                     // the length in Kb as the editor shows it
  std::uint16_t sharedWith = NO_DUPLICATE;  // lowest other slot with identical bytes
  BankEntryState state = BankEntryState::USABLE;
};

struct BankFacts {
  std::array<SlotFacts, BANK_SLOTS> slots{};
  std::uint32_t total = 0;  // the editor's total: identical samples once
  std::uint64_t fileSize = 0;
};

// Kilobytes rounded up, as the editor shows sizes.
std::uint32_t KbOf(std::uint64_t bytes);

// "ok", "placeholder" (an empty range: LOAD gives the placeholder) or
// "bad-range", and for a bad range why.
const char* StatusWord(BankEntryState state);
std::string BadRangeReason(const SlotFacts& slot, std::uint64_t fileSize);

// klavonex-bank reads a bank of any size: a rescue file of a bank over the
// limit must give its samples back.
constexpr std::uint64_t ANY_BANK_SIZE = UINT64_MAX;
// The problem of a bank file too long for the editor's Load bank; empty when
// it is not.
std::string SizeProblem(std::uint64_t fileSize);

// Loads `file` as LOADALL does into `bank`, whatever its length, and
// gathers the facts; gives LOADALL's result (BANK_TOO_SMALL for a file
// shorter than the directory).
BankResult GatherBankFacts(std::span<const std::uint8_t> file, SampleBank& bank, BankFacts& facts);

// The table `list` prints, and the same facts as one JSON document.
std::string ListText(const BankFacts& facts);
std::string ListJson(const BankFacts& facts);

// Every way in which `file` is not a bank the editor loads with every used
// entry usable, in the layout SAVEALL writes and within the size limit: one
// line per problem, naming the entry and the bytes. Empty for a good bank.
std::vector<std::string> VerifyBank(std::span<const std::uint8_t> file);
// The same for a bank LOADALL has already read from `file`, with `loaded`
// its result. Leaves the bank as SAVEALL would see it: the slots of unusable
// entries emptied and the directory of BuildBankDirectory.
std::vector<std::string> VerifyLoadedBank(std::span<const std::uint8_t> file, BankResult loaded,
                                          SampleBank& bank);

// The slots 0..68 whose samples differ between two loaded banks.
std::vector<std::uint16_t> DifferingSlots(const SampleBank& a, const SampleBank& b);

}  // namespace klavonex::banktool
