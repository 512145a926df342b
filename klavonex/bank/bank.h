// The sample bank: the document the editor works on.
//
// 69 slots, each holding one opaque run of sample bytes, written out as one
// bank file for the game. Identical samples are stored once in a bank file,
// so the bank's size counts each distinct sample once. Nothing here prints
// or draws: every operation that can fail gives a BankResult.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace klavonex {

constexpr std::uint16_t BANK_SLOTS = 69;
constexpr std::uint16_t BANK_ENTRIES = 256;
constexpr std::uint32_t BANK_HEADER_BYTES = 2048;
constexpr std::uint32_t BANK_DATA_LIMIT = 776192;  // 758 Kb
constexpr std::uint32_t BANK_FILE_LIMIT = 781192;  // LOADALL's own limit, not 2048 + 776192
constexpr std::uint16_t NO_DUPLICATE = 999;
constexpr std::uint32_t PLACEHOLDER_BYTES = 4;

// A 12-character, blank-padded file-name field followed by a NUL that is
// never overwritten. Before the first directory listing it holds only NULs.
constexpr std::size_t NAME_FIELD_CHARS = 12;
using NameField = std::array<char, NAME_FIELD_CHARS + 1>;

struct SampleSlot {
  // Null when the slot is empty. Shared with the undo history, which keeps
  // earlier samples by reference; a buffer is never written once filled.
  std::shared_ptr<const std::uint8_t[]> data;
  std::uint32_t length = 0;
  std::uint8_t filled = 0;     // 1 when data holds a sample (the placeholder too)
  std::uint16_t checksum = 0;  // sum of the bytes, modulo 65536
  // Identity of the contents: two filled slots have the same contentId exactly
  // when their bytes are equal. Worked out once when the slot is filled, so
  // that finding duplicates never has to compare sample bytes again.
  std::uint32_t contentId = 0;
  std::uint64_t contentHash = 0;  // hash of the bytes, narrows the search for equal slots
};

// A sample's bytes while they are filled; a slot then shares them read-only.
using SampleBuffer = std::shared_ptr<std::uint8_t[]>;
// Gives a buffer of `size` bytes, or null when memory is refused.
using SampleAllocator = SampleBuffer (*)(std::size_t size);
SampleBuffer AllocateSampleBuffer(std::size_t size);

struct SampleBank {
  // Slots 0..68 are the bank; 69..255 stay empty so that a slot number and
  // its bank-file directory entry are the same number.
  std::array<SampleSlot, BANK_ENTRIES> slots;
  // Directory of the bank file last read or written (working storage).
  std::array<std::uint32_t, BANK_ENTRIES> startOffsets{};
  std::array<std::uint32_t, BANK_ENTRIES> endOffsets{};
  std::uint32_t total = 0;          // bytes, as BankTotalSize last computed it
  std::uint16_t currentSlot = 0;    // the slot LOAD fills
  std::uint32_t nextContentId = 1;  // source of SampleSlot::contentId
  // True while the slots hold work that is in no bank file: set by a LOAD
  // that filled a slot, cleared by LOADALL and by a successful SAVEALL (the
  // bank verbs keep it). Guards Quit (IF SAVED) and decides the rescue file.
  bool changed = false;
  // The memory service every sample buffer comes from.
  SampleAllocator allocate = AllocateSampleBuffer;
};

enum BankResult : std::uint8_t {
  BANK_READ_FAILED = 0,
  BANK_OK = 1,
  BANK_TOO_BIG = 2,
  BANK_NOT_THERE = 3,
  BANK_NO_MEMORY = 4,
  BANK_TOO_SMALL = 5,
  BANK_CANNOT_CREATE = 6,
};

// What a result means, in English, for messages and test output: the one
// place results become text. `fileSize` is the size in bytes of the file the
// operation read; the texts of BANK_TOO_SMALL and BANK_TOO_BIG show it.
std::string BankResultText(BankResult result, std::uint64_t fileSize);

void BankReset(SampleBank& bank);
bool BankIsFull(const SampleBank& bank);
// The lowest other slot among 0..68 holding the same bytes, or NO_DUPLICATE.
// Samples of 4 bytes or fewer never have and never are duplicates.
std::uint16_t BankFindDuplicate(const SampleBank& bank, std::uint16_t slot);
// Bytes of the distinct samples of slots 0..68.
std::uint32_t BankTotalSize(const SampleBank& bank);
// For each slot 0..68, the lowest slot holding the same bytes: the slot
// itself when no lower one does (always for samples of 4 bytes or fewer).
// What BankFindDuplicate tells about lower slots, for all slots in one pass.
std::array<std::uint16_t, BANK_SLOTS> BankFirstHolders(const SampleBank& bank);
// For each slot 0..68, what BankFindDuplicate gives, for all slots in one pass.
std::array<std::uint16_t, BANK_SLOTS> BankDuplicates(const SampleBank& bank);

// The 16-bit sum of the bytes.
std::uint16_t SampleChecksum(const std::uint8_t* bytes, std::size_t count);

// Makes `slot` hold `bytes` (taking ownership) and keeps the slot's checksum
// and content identity right. The one way samples enter a slot.
void FillSlot(SampleBank& bank, std::uint16_t slot, SampleBuffer bytes, std::uint32_t length);
// Fills slots 0..68 in turn, as LOADALL does: each slot is emptied, then
// takes a copy of its sample, or the placeholder for an empty span. False
// when a buffer could not be obtained: that slot stays empty and the later
// ones keep what they held. Content identities are worked out once for all
// slots at the end, where FillSlot for each would compare it with every
// other slot.
bool FillAllSlots(SampleBank& bank,
                  const std::array<std::span<const std::uint8_t>, BANK_SLOTS>& samples);
// Releases a slot's sample; the slot is then empty.
void EmptySlot(SampleBank& bank, std::uint16_t slot);
// Gives a slot the placeholder sample (four zero bytes). False when no
// buffer could be obtained: the slot is then empty.
bool FillPlaceholder(SampleBank& bank, std::uint16_t slot);

// The field's name without trailing blanks, cut at its first NUL.
std::string TrimBankFileName(const NameField& field);
// Little-endian 32-bit value of the four bytes at `bytes`. Inline: every
// directory read calls it 512 times.
inline std::uint32_t ReadLE32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// What a directory entry of a bank file gives. An entry is usable when
// start < end and both lie inside the data area; LOAD and LOADALL give the
// slot of any other entry the placeholder sample.
enum class BankEntryState : std::uint8_t {
  USABLE,
  EMPTY_RANGE,      // start == end, inside the data area (SAVEALL's empty slot)
  START_AFTER_END,  // start > end, both inside the data area
  PAST_DATA_AREA,   // start or end beyond the end of the data area
};

struct BankFileEntry {
  std::uint32_t start = 0;  // offsets from the start of the data area
  std::uint32_t end = 0;
  BankEntryState state = BankEntryState::EMPTY_RANGE;
  std::span<const std::uint8_t> sample;  // the entry's bytes when usable, else empty
};

// Entry `entry` (0..255) of the bank file `file`, which holds at least
// BANK_HEADER_BYTES bytes. The one reader of a bank file's directory.
BankFileEntry ReadBankFileEntry(std::span<const std::uint8_t> file, std::uint16_t entry);

// The directory SAVEALL writes for slots 0..68, left in startOffsets and
// endOffsets, with bank.total refreshed: each distinct sample once, in slot
// order, shared by the slots that hold it.
void BuildBankDirectory(SampleBank& bank);
// The bank file SAVEALL writes for slots 0..68, as bytes: the directory of
// BuildBankDirectory, then the data area. It builds whatever the total;
// SAVEALL refuses a bank over BANK_DATA_LIMIT before calling it.
std::vector<std::uint8_t> BuildBankFile(SampleBank& bank);

// The same operations on bytes already in memory; the file operations below
// read or write the file and hand the bytes to these.
//
// LOADALL of `file`, the whole contents of a bank file, refused when it is
// longer than `limit` bytes: the editor's own limit, unless a reader of any
// bank (klavonex-bank, for a rescue file over the limit) asks for none.
BankResult BankLoadAllFromBytes(SampleBank& bank, std::span<const std::uint8_t> file,
                                std::uint64_t limit = BANK_FILE_LIMIT);
// LOAD of a bank file: `slot` (0..68) receives entry `entry` (0..255) of
// `file`, the whole contents of a bank file. LOAD itself takes the entry of
// the slot's own number.
BankResult BankLoadEntryFromBytes(SampleBank& bank, std::uint16_t slot,
                                  std::span<const std::uint8_t> file, std::uint16_t entry);
// LOAD of a raw sample: `slot` (0..68) receives all of `sample`.
BankResult BankLoadRawFromBytes(SampleBank& bank, std::uint16_t slot,
                                std::span<const std::uint8_t> sample);

// LOAD: fills bank.currentSlot from the file named in `field`: the whole
// file when the field holds ".RAW", else the same entry of a bank file.
BankResult BankLoadSample(SampleBank& bank, const NameField& field);
// LOADALL: replaces slots 0..68 with a bank file's samples.
BankResult BankLoadAll(SampleBank& bank, const NameField& field);
// SAVEALL: writes slots 0..68 as a bank file under the name in `field`.
BankResult BankSaveAll(SampleBank& bank, const NameField& field);

}  // namespace klavonex
