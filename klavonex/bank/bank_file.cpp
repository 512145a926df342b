// Reading and writing bank files, and loading one slot (LOAD).
//
// A bank file is a 2048-byte directory (256 start offsets, then 256 end
// offsets, little-endian, counted from the start of the data area) followed
// by the data area. Every byte sequence is a possible bank file: an entry is
// only used when its range lies inside the data area.
//
// The format is read and built on bytes in memory; the file operations only
// read a whole file into memory or save the built bytes.
#include <cstring>

#include "klavonex/bank/bank.h"
#include "platform/files.h"

namespace klavonex {
namespace {

// Where entry i's two values are: the start table, then the end table.
constexpr std::size_t StartAt(std::size_t entry) {
  return 4 * entry;
}
constexpr std::size_t EndAt(std::size_t entry) {
  return 4 * (BANK_ENTRIES + entry);
}

void ReadDirectory(SampleBank& bank, std::span<const std::uint8_t> file) {
  for (std::size_t i = 0; i < BANK_ENTRIES; ++i) {
    bank.startOffsets[i] = ReadLE32(file.data() + StartAt(i));
    bank.endOffsets[i] = ReadLE32(file.data() + EndAt(i));
  }
}

void PutLE32(std::uint8_t* to, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) to[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Fills the slot with a copy of `sample`. The slot keeps its old sample
// unless the new one's buffer has been obtained.
bool FillFromBytes(SampleBank& bank, std::uint16_t slot, std::span<const std::uint8_t> sample) {
  SampleBuffer bytes = bank.allocate(sample.size());
  if (!bytes) return false;
  if (!sample.empty()) std::memcpy(bytes.get(), sample.data(), sample.size());
  FillSlot(bank, slot, std::move(bytes), static_cast<std::uint32_t>(sample.size()));
  return true;
}

// LOAD's end: the slot takes `sample` and the total follows.
BankResult LoadIntoSlot(SampleBank& bank, std::uint16_t slot,
                        std::span<const std::uint8_t> sample) {
  if (!FillFromBytes(bank, slot, sample)) return BANK_NO_MEMORY;
  bank.total = BankTotalSize(bank);
  return BANK_OK;
}

// Opens the file named in the field and finds its length. The name is looked
// up without regard to letter case, as the file browser shows names in upper case.
bool OpenNamedFile(const NameField& field, platform::InputFile& file, std::uint64_t& length) {
  std::string name = TrimBankFileName(field);
  if (name.empty()) return false;
  return file.Open(platform::ResolvePathIgnoringCase(name)) && file.Length(length);
}

// Reads the whole open file into a buffer from the bank's memory service.
BankResult ReadIntoMemory(SampleBank& bank, const platform::InputFile& file, std::uint64_t length,
                          SampleBuffer& contents) {
  const std::size_t size = static_cast<std::size_t>(length);
  contents = bank.allocate(size);
  if (!contents) return BANK_NO_MEMORY;
  if (file.ReadAt(0, contents.get(), size) != size) return BANK_READ_FAILED;
  return BANK_OK;
}

bool NameMarksRawFile(const NameField& field) {
  return std::string_view(field.data(), NAME_FIELD_CHARS).find(".RAW") != std::string_view::npos;
}

}  // namespace

BankFileEntry ReadBankFileEntry(std::span<const std::uint8_t> file, std::uint16_t entry) {
  BankFileEntry result;
  result.start = ReadLE32(file.data() + StartAt(entry));
  result.end = ReadLE32(file.data() + EndAt(entry));
  const std::uint32_t dataSize = static_cast<std::uint32_t>(file.size() - BANK_HEADER_BYTES);
  if (result.start > dataSize || result.end > dataSize) {
    result.state = BankEntryState::PAST_DATA_AREA;
  } else if (result.start == result.end) {
    result.state = BankEntryState::EMPTY_RANGE;
  } else if (result.start > result.end) {
    result.state = BankEntryState::START_AFTER_END;
  } else {
    result.state = BankEntryState::USABLE;
    result.sample = file.subspan(BANK_HEADER_BYTES + result.start, result.end - result.start);
  }
  return result;
}

void BuildBankDirectory(SampleBank& bank) {
  bank.total = BankTotalSize(bank);

  // Shared samples point at the range of their lowest-numbered slot; every
  // other slot (empty ones and 69..255 included) gets its own range.
  const std::array<std::uint16_t, BANK_SLOTS> first = BankFirstHolders(bank);
  std::uint32_t offset = 0;
  for (std::uint16_t i = 0; i < BANK_ENTRIES; ++i) {
    const std::uint16_t d = i < BANK_SLOTS ? first[i] : i;
    if (d == i) {
      bank.startOffsets[i] = offset;
      offset += bank.slots[i].length;
      bank.endOffsets[i] = offset;
    } else {
      bank.startOffsets[i] = bank.startOffsets[d];
      bank.endOffsets[i] = bank.endOffsets[d];
    }
  }
}

std::vector<std::uint8_t> BuildBankFile(SampleBank& bank) {
  BuildBankDirectory(bank);
  std::vector<std::uint8_t> file(BANK_HEADER_BYTES + static_cast<std::size_t>(bank.total));
  for (std::size_t i = 0; i < BANK_ENTRIES; ++i) {
    PutLE32(file.data() + StartAt(i), bank.startOffsets[i]);
    PutLE32(file.data() + EndAt(i), bank.endOffsets[i]);
  }
  // Each distinct non-empty sample once, in slot order: a slot whose range
  // ends no further than what is already there is shared or empty.
  std::uint32_t written = 0;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    if (written < bank.endOffsets[i]) {
      std::memcpy(file.data() + BANK_HEADER_BYTES + bank.startOffsets[i], bank.slots[i].data.get(),
                  bank.slots[i].length);
      written = bank.endOffsets[i];
    }
  }
  return file;
}

BankResult BankLoadAllFromBytes(SampleBank& bank, std::span<const std::uint8_t> file,
                                std::uint64_t limit) {
  if (file.size() > limit) return BANK_TOO_BIG;
  if (file.size() < BANK_HEADER_BYTES) return BANK_TOO_SMALL;

  ReadDirectory(bank, file);
  // A usable entry's bytes, or nothing, which gives the placeholder.
  std::array<std::span<const std::uint8_t>, BANK_SLOTS> samples;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) samples[i] = ReadBankFileEntry(file, i).sample;
  const bool filled = FillAllSlots(bank, samples);
  bank.total = BankTotalSize(bank);
  return filled ? BANK_OK : BANK_NO_MEMORY;
}

BankResult BankLoadEntryFromBytes(SampleBank& bank, std::uint16_t slot,
                                  std::span<const std::uint8_t> file, std::uint16_t entry) {
  // A slot or entry the bank does not have is never touched.
  if (slot >= BANK_SLOTS || entry >= BANK_ENTRIES) return BANK_READ_FAILED;
  if (file.size() > BANK_DATA_LIMIT) return BANK_TOO_BIG;
  if (file.size() < BANK_HEADER_BYTES) return BANK_TOO_SMALL;

  ReadDirectory(bank, file);
  const BankFileEntry found = ReadBankFileEntry(file, entry);
  if (found.state != BankEntryState::USABLE) {
    const bool ok = FillPlaceholder(bank, slot);
    bank.total = BankTotalSize(bank);
    return ok ? BANK_OK : BANK_NO_MEMORY;
  }
  return LoadIntoSlot(bank, slot, found.sample);
}

BankResult BankLoadRawFromBytes(SampleBank& bank, std::uint16_t slot,
                                std::span<const std::uint8_t> sample) {
  if (slot >= BANK_SLOTS) return BANK_READ_FAILED;
  if (sample.size() > BANK_DATA_LIMIT) return BANK_TOO_BIG;
  if (sample.empty()) return BANK_TOO_SMALL;
  return LoadIntoSlot(bank, slot, sample);
}

BankResult BankLoadSample(SampleBank& bank, const NameField& field) {
  const std::uint16_t k = bank.currentSlot;
  if (k >= BANK_SLOTS) return BANK_READ_FAILED;

  platform::InputFile file;
  std::uint64_t length = 0;
  if (!OpenNamedFile(field, file, length)) return BANK_NOT_THERE;
  // The same limit as from memory, checked here so a huge file is never read.
  if (length > BANK_DATA_LIMIT) return BANK_TOO_BIG;

  SampleBuffer contents;
  if (BankResult read = ReadIntoMemory(bank, file, length, contents); read != BANK_OK) return read;
  const std::span<const std::uint8_t> bytes(contents.get(), static_cast<std::size_t>(length));
  return NameMarksRawFile(field) ? BankLoadRawFromBytes(bank, k, bytes)
                                 : BankLoadEntryFromBytes(bank, k, bytes, k);
}

BankResult BankLoadAll(SampleBank& bank, const NameField& field) {
  platform::InputFile file;
  std::uint64_t length = 0;
  if (!OpenNamedFile(field, file, length)) return BANK_NOT_THERE;
  // The same limits as from memory, checked here so that nothing is read
  // (and nothing in the bank changes) for a file LOADALL refuses.
  if (length > BANK_FILE_LIMIT) return BANK_TOO_BIG;
  if (length < BANK_HEADER_BYTES) return BANK_TOO_SMALL;

  SampleBuffer contents;
  if (BankResult read = ReadIntoMemory(bank, file, length, contents); read != BANK_OK) return read;
  return BankLoadAllFromBytes(bank, std::span(contents.get(), static_cast<std::size_t>(length)));
}

BankResult BankSaveAll(SampleBank& bank, const NameField& field) {
  bank.total = BankTotalSize(bank);
  if (bank.total > BANK_DATA_LIMIT) return BANK_TOO_BIG;

  std::string name = TrimBankFileName(field);
  platform::AtomicFileWriter writer;
  if (name.empty() || !writer.Create(platform::ResolvePathIgnoringCase(name))) {
    return BANK_CANNOT_CREATE;
  }
  const std::vector<std::uint8_t> file = BuildBankFile(bank);
  // A failed write or flush leaves any earlier file of that name as it was.
  if (!writer.Write(file.data(), file.size()) || !writer.Commit()) return BANK_CANNOT_CREATE;
  return BANK_OK;
}

}  // namespace klavonex
