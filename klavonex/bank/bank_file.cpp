// Reading and writing bank files, and loading one slot (LOAD).
//
// A bank file is a 2048-byte directory (256 start offsets, then 256 end
// offsets, little-endian, counted from the start of the data area) followed
// by the data area. Every byte sequence is a possible bank file: an entry is
// only used when its range lies inside the data area, and every read is
// checked against the file's length.
#include <cstring>

#include "klavonex/bank/bank.h"
#include "platform/files.h"

namespace klavonex {
namespace {

bool EntryUsable(std::uint32_t start, std::uint32_t end, std::uint32_t dataSize) {
  return start <= dataSize && end <= dataSize && start < end;
}

void ReadDirectory(SampleBank& bank, const std::uint8_t* header) {
  for (std::size_t i = 0; i < BANK_ENTRIES; ++i) {
    bank.startOffsets[i] = ReadLE32(header + 4 * i);
    bank.endOffsets[i] = ReadLE32(header + 4 * (BANK_ENTRIES + i));
  }
}

// Opens the file named in the field and finds its length. The name is looked
// up without regard to letter case, as the file browser shows names in upper case.
bool OpenNamedFile(const NameField& field, platform::InputFile& file, std::uint64_t& length) {
  std::string name = TrimBankFileName(field);
  if (name.empty()) return false;
  return file.Open(platform::ResolvePathIgnoringCase(name)) && file.Length(length);
}

bool NameMarksRawFile(const NameField& field) {
  return std::string_view(field.data(), NAME_FIELD_CHARS).find(".RAW") != std::string_view::npos;
}

void PutLE32(std::uint8_t* to, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) to[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

BankResult BankLoadSample(SampleBank& bank, const NameField& field) {
  const std::uint16_t k = bank.currentSlot;
  // The menu file names the slot; one the bank does not have is never touched.
  if (k >= BANK_SLOTS) return BANK_READ_FAILED;

  platform::InputFile file;
  std::uint64_t length = 0;
  if (!OpenNamedFile(field, file, length)) return BANK_NOT_THERE;
  if (length > BANK_DATA_LIMIT) return BANK_TOO_BIG;

  std::uint64_t offset = 0;
  std::uint32_t n = static_cast<std::uint32_t>(length);
  if (NameMarksRawFile(field)) {
    if (length == 0) return BANK_TOO_SMALL;
  } else {
    if (length < BANK_HEADER_BYTES) return BANK_TOO_SMALL;
    std::uint8_t header[BANK_HEADER_BYTES];
    if (file.ReadAt(0, header, sizeof header) != sizeof header) return BANK_READ_FAILED;
    ReadDirectory(bank, header);
    const std::uint32_t s = bank.startOffsets[k];
    const std::uint32_t e = bank.endOffsets[k];
    const std::uint32_t dataSize = static_cast<std::uint32_t>(length - BANK_HEADER_BYTES);
    if (!EntryUsable(s, e, dataSize)) {
      bool ok = FillPlaceholder(bank, k);
      bank.total = BankTotalSize(bank);
      return ok ? BANK_OK : BANK_NO_MEMORY;
    }
    offset = BANK_HEADER_BYTES + static_cast<std::uint64_t>(s);
    n = e - s;
  }

  // The slot keeps its old sample until the new one has arrived in full.
  std::unique_ptr<std::uint8_t[]> bytes = bank.allocate(n);
  if (!bytes) return BANK_NO_MEMORY;
  if (file.ReadAt(offset, bytes.get(), n) != n) return BANK_READ_FAILED;
  FillSlot(bank, k, std::move(bytes), n);
  bank.total = BankTotalSize(bank);
  return BANK_OK;
}

BankResult BankLoadAll(SampleBank& bank, const NameField& field) {
  platform::InputFile file;
  std::uint64_t length = 0;
  if (!OpenNamedFile(field, file, length)) return BANK_NOT_THERE;
  if (length > BANK_FILE_LIMIT) return BANK_TOO_BIG;
  if (length < BANK_HEADER_BYTES) return BANK_TOO_SMALL;

  // The whole file in one piece; nothing in the bank changes until it is here.
  const std::size_t size = static_cast<std::size_t>(length);
  std::unique_ptr<std::uint8_t[]> contents = bank.allocate(size);
  if (!contents) return BANK_NO_MEMORY;
  if (file.ReadAt(0, contents.get(), size) != size) return BANK_READ_FAILED;

  ReadDirectory(bank, contents.get());
  const std::uint8_t* data = contents.get() + BANK_HEADER_BYTES;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(size - BANK_HEADER_BYTES);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const std::uint32_t s = bank.startOffsets[i];
    const std::uint32_t e = bank.endOffsets[i];
    bool ok = false;
    if (EntryUsable(s, e, dataSize)) {
      EmptySlot(bank, i);
      std::unique_ptr<std::uint8_t[]> bytes = bank.allocate(e - s);
      if (bytes) {
        std::memcpy(bytes.get(), data + s, e - s);
        FillSlot(bank, i, std::move(bytes), e - s);
        ok = true;
      }
    } else {
      ok = FillPlaceholder(bank, i);
    }
    if (!ok) {
      bank.total = BankTotalSize(bank);
      return BANK_NO_MEMORY;
    }
  }
  bank.total = BankTotalSize(bank);
  return BANK_OK;
}

BankResult BankSaveAll(SampleBank& bank, const NameField& field) {
  bank.total = BankTotalSize(bank);
  if (bank.total > BANK_DATA_LIMIT) return BANK_TOO_BIG;

  std::string name = TrimBankFileName(field);
  platform::AtomicFileWriter writer;
  if (name.empty() || !writer.Create(platform::ResolvePathIgnoringCase(name))) {
    return BANK_CANNOT_CREATE;
  }

  // Shared samples point at the range of their lowest-numbered slot; every
  // other slot (empty ones and 69..255 included) gets its own range.
  std::uint32_t offset = 0;
  for (std::uint16_t i = 0; i < BANK_ENTRIES; ++i) {
    std::uint16_t d = BankFindDuplicate(bank, i);
    if (d == NO_DUPLICATE || d > i) {
      bank.startOffsets[i] = offset;
      offset += bank.slots[i].length;
      bank.endOffsets[i] = offset;
    } else {
      bank.startOffsets[i] = bank.startOffsets[d];
      bank.endOffsets[i] = bank.endOffsets[d];
    }
  }

  std::uint8_t header[BANK_HEADER_BYTES];
  for (std::size_t i = 0; i < BANK_ENTRIES; ++i) {
    PutLE32(header + 4 * i, bank.startOffsets[i]);
    PutLE32(header + 4 * (BANK_ENTRIES + i), bank.endOffsets[i]);
  }
  bool ok = writer.Write(header, sizeof header);
  std::uint32_t written = 0;
  for (std::uint16_t i = 0; i < BANK_SLOTS && ok; ++i) {
    if (written < bank.endOffsets[i]) {
      ok = writer.Write(bank.slots[i].data.get(), bank.slots[i].length);
      written = bank.endOffsets[i];
    }
  }
  // A failed write or flush leaves any earlier file of that name as it was.
  if (!ok || !writer.Commit()) return BANK_CANNOT_CREATE;
  return BANK_OK;
}

}  // namespace klavonex
