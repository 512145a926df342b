#include "klavonex/bankcli/bank_report.h"

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace klavonex::banktool {
namespace {

// A report's text, put together in a buffer on the stack and added to the
// string in pieces of a few hundred bytes: a report is hundreds of short
// texts and numbers, and appending each to the string cost a library call.
// The writers stay out of line, so that the fuzz build can leave their
// byte loops without coverage tracing.
class ReportText {
 public:
  explicit ReportText(std::string& out) : out_(out) {}
  ~ReportText() { Flush(); }
  ReportText(const ReportText&) = delete;
  ReportText& operator=(const ReportText&) = delete;

  [[gnu::noinline]] ReportText& Put(std::string_view text) {
    for (char c : text) {
      if (size_ == sizeof buffer_) Flush();
      buffer_[size_++] = c;
    }
    return *this;
  }

  // The number in decimal, right-aligned in `width` columns as printf's
  // %<width>u, or left-aligned when `left` is set.
  [[gnu::noinline]] ReportText& Put(std::uint64_t value, std::size_t width = 0, bool left = false) {
    char digits[20];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    const auto length = static_cast<std::size_t>(end - digits);
    const std::size_t pad = length < width ? width - length : 0;
    if (!left) Blanks(pad);
    Put(std::string_view(digits, length));
    if (left) Blanks(pad);
    return *this;
  }

  [[gnu::noinline]] void Blanks(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (size_ == sizeof buffer_) Flush();
      buffer_[size_++] = ' ';
    }
  }

  void Flush() {
    out_.append(buffer_, size_);
    size_ = 0;
  }

 private:
  std::string& out_;
  char buffer_[256];
  std::size_t size_ = 0;
};

// One piece of a message: a text, or a number shown in decimal.
class Part {
 public:
  Part(const char* text) : text_(text) {}
  Part(std::string_view text) : text_(text) {}
  template <std::integral Number>
  Part(Number number) : number_(static_cast<std::uint64_t>(number)), isNumber_(true) {}

  void PutTo(ReportText& text) const {
    if (isNumber_) {
      text.Put(number_);
    } else {
      text.Put(text_);
    }
  }

 private:
  std::string_view text_;
  std::uint64_t number_ = 0;
  bool isNumber_ = false;
};

void Put(ReportText& text, std::initializer_list<Part> parts) {
  for (const Part& part : parts) part.PutTo(text);
}

std::string Message(std::initializer_list<Part> parts) {
  std::string message;
  {
    ReportText text(message);
    Put(text, parts);
  }
  return message;
}

std::uint64_t DataSize(std::uint64_t fileSize) {
  return fileSize > BANK_HEADER_BYTES ? fileSize - BANK_HEADER_BYTES : 0;
}

}  // namespace

std::uint32_t KbOf(std::uint64_t bytes) {
  return static_cast<std::uint32_t>((bytes + 1023) / 1024);
}

const char* StatusWord(BankEntryState state) {
  switch (state) {
    case BankEntryState::USABLE:
      return "ok";
    case BankEntryState::EMPTY_RANGE:
      return "placeholder";
    case BankEntryState::START_AFTER_END:
    case BankEntryState::PAST_DATA_AREA:
      break;
  }
  return "bad-range";
}

namespace {

// Why a slot's range is bad; nothing for a good one.
void PutBadRangeReason(ReportText& text, const SlotFacts& slot, std::uint64_t fileSize) {
  if (slot.state == BankEntryState::START_AFTER_END) {
    Put(text, {"start ", slot.start, " after end ", slot.end});
  } else if (slot.state == BankEntryState::PAST_DATA_AREA) {
    const bool startPast = slot.start > DataSize(fileSize);
    Put(text, {startPast ? "start " : "end ", startPast ? slot.start : slot.end,
               " past the data area of ", DataSize(fileSize), " bytes"});
  }
}

bool IsBadRange(BankEntryState state) {
  return state == BankEntryState::START_AFTER_END || state == BankEntryState::PAST_DATA_AREA;
}

}  // namespace

std::string BadRangeReason(const SlotFacts& slot, std::uint64_t fileSize) {
  std::string reason;
  {
    ReportText text(reason);
    PutBadRangeReason(text, slot, fileSize);
  }
  return reason;
}

BankResult GatherBankFacts(std::span<const std::uint8_t> file, SampleBank& bank, BankFacts& facts) {
  facts = BankFacts{};
  facts.fileSize = file.size();
  BankReset(bank);
  const BankResult result = BankLoadAllFromBytes(bank, file);
  if (result != BANK_OK) return result;
  const std::array<std::uint16_t, BANK_SLOTS> duplicates = BankDuplicates(bank);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const BankFileEntry entry = ReadBankFileEntry(file, i);
    SlotFacts& slot = facts.slots[i];
    slot.slot = i;
    slot.start = entry.start;
    slot.end = entry.end;
    slot.length = bank.slots[i].length;
    slot.kb = KbOf(slot.length);
    slot.sharedWith = duplicates[i];
    slot.state = entry.state;
  }
  facts.total = bank.total;
  return BANK_OK;
}

std::string ListText(const BankFacts& facts) {
  std::string out;
  out.reserve(128 * (BANK_SLOTS + 4));
  {
    ReportText text(out);
    text.Put("slot      start        end  length   kb  shared  status\n");
    for (const SlotFacts& s : facts.slots) {
      text.Put(s.slot, 4).Put(" ").Put(s.start, 10).Put(" ").Put(s.end, 10).Put(" ");
      text.Put(s.length, 7).Put(" ").Put(s.kb, 4).Put("  ");
      // The sharing slot (or "-") left-aligned in 6 columns.
      if (s.sharedWith == NO_DUPLICATE) {
        text.Put("-     ");
      } else {
        text.Put(s.sharedWith, 6, true);
      }
      text.Put("  ").Put(StatusWord(s.state));
      if (IsBadRange(s.state)) {
        text.Put(": ");
        PutBadRangeReason(text, s, facts.fileSize);
      }
      text.Put("\n");
    }
    Put(text, {"total ", facts.total, " bytes (", KbOf(facts.total), " Kb)\nfile size ",
               facts.fileSize, " bytes\n"});
  }
  return out;
}

std::string ListJson(const BankFacts& facts) {
  std::string out;
  out.reserve(192 * (BANK_SLOTS + 2));
  {
    ReportText json(out);
    json.Put("{\n  \"slots\": [\n");
    for (const SlotFacts& s : facts.slots) {
      Put(json, {"    {\"slot\": ", s.slot, ", \"start\": ", s.start, ", \"end\": ", s.end,
                 ", \"length\": ", s.length, ", \"kb\": ", s.kb, ", \"shared_with\": "});
      if (s.sharedWith == NO_DUPLICATE) {
        json.Put("null");
      } else {
        json.Put(s.sharedWith);
      }
      Put(json, {", \"status\": \"", StatusWord(s.state), "\""});
      if (IsBadRange(s.state)) {
        json.Put(", \"reason\": \"");
        PutBadRangeReason(json, s, facts.fileSize);
        json.Put("\"");
      }
      json.Put(s.slot + 1 < BANK_SLOTS ? "},\n" : "}\n");
    }
    Put(json,
        {"  ],\n  \"total\": ", facts.total, ",\n  \"file_size\": ", facts.fileSize, "\n}\n"});
  }
  return out;
}

std::vector<std::string> VerifyBank(std::span<const std::uint8_t> file) {
  const std::unique_ptr<SampleBank> bank = std::make_unique<SampleBank>();
  BankReset(*bank);
  const BankResult loaded = BankLoadAllFromBytes(*bank, file);
  return VerifyLoadedBank(file, loaded, *bank);
}

std::vector<std::string> VerifyLoadedBank(std::span<const std::uint8_t> file, BankResult loaded,
                                          SampleBank& bank) {
  std::vector<std::string> problems;
  if (loaded != BANK_OK) {
    problems.push_back(BankResultText(loaded, file.size()));
    return problems;
  }
  const std::uint32_t dataSize = static_cast<std::uint32_t>(file.size() - BANK_HEADER_BYTES);

  // The slots SAVEALL would have written this from: an empty range is an
  // empty slot, a bad range is reported and counts as empty.
  std::array<BankFileEntry, BANK_SLOTS> entries;
  std::uint32_t lastEnd = 0;
  bool reported = false;  // later layout differences may follow from a reported one
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    entries[i] = ReadBankFileEntry(file, i);
    const BankFileEntry& e = entries[i];
    if (e.state == BankEntryState::START_AFTER_END) {
      problems.push_back(
          Message({"entry ", i, ": range ", e.start, "..", e.end, " starts after its end"}));
    } else if (e.state == BankEntryState::PAST_DATA_AREA) {
      problems.push_back(Message({"entry ", i, ": range ", e.start, "..", e.end,
                                  " reaches past the data area of ", dataSize, " bytes"}));
    } else {
      lastEnd = std::max(lastEnd, e.end);
    }
    if (e.state != BankEntryState::USABLE) EmptySlot(bank, i);
  }
  reported = !problems.empty();

  BuildBankDirectory(bank);
  const std::array<std::uint16_t, BANK_SLOTS> duplicates = BankDuplicates(bank);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const BankFileEntry& e = entries[i];
    const std::uint32_t wantStart = bank.startOffsets[i];
    const std::uint32_t wantEnd = bank.endOffsets[i];
    const bool bad =
        e.state == BankEntryState::START_AFTER_END || e.state == BankEntryState::PAST_DATA_AREA;
    if (bad || (e.start == wantStart && e.end == wantEnd)) continue;
    const std::uint16_t d = duplicates[i];
    std::uint16_t sharer = BANK_SLOTS;
    for (std::uint16_t j = 0; j < i && e.state == BankEntryState::USABLE; ++j) {
      if (entries[j].state == BankEntryState::USABLE && entries[j].start == e.start &&
          entries[j].end == e.end) {
        sharer = j;
        break;
      }
    }
    const bool sharesWithHolder = d < i && entries[d].start == e.start && entries[d].end == e.end;
    if (d < i && !sharesWithHolder) {
      problems.push_back(
          Message({"entry ", i, ": range ", e.start, "..", e.end, " holds the same ",
                   e.end - e.start, " bytes as entry ", d, " (", entries[d].start, "..",
                   entries[d].end, "); SAVEALL stores identical samples once"}));
    } else if (sharer < BANK_SLOTS) {
      problems.push_back(
          Message({"entry ", i, ": range ", e.start, "..", e.end, " is shared with entry ", sharer,
                   "; SAVEALL gives samples of 4 bytes or fewer a range of their own"}));
    } else if (!reported) {
      problems.push_back(Message({"entry ", i, ": range ", e.start, "..", e.end,
                                  ", where SAVEALL puts this slot at ", wantStart, "..", wantEnd}));
    } else {
      continue;
    }
    reported = true;
  }

  // Entries 69..255 all point at the end of the data, as one empty range.
  std::uint16_t firstOdd = BANK_ENTRIES;
  int oddCount = 0;
  for (std::uint16_t i = BANK_SLOTS; i < BANK_ENTRIES; ++i) {
    const BankFileEntry e = ReadBankFileEntry(file, i);
    if (e.start != bank.total || e.end != bank.total) {
      if (firstOdd == BANK_ENTRIES) firstOdd = i;
      ++oddCount;
    }
  }
  if (oddCount > 0) {
    const BankFileEntry e = ReadBankFileEntry(file, firstOdd);
    problems.push_back(
        Message({"entry ", firstOdd, ": range ", e.start, "..", e.end, ", where SAVEALL writes ",
                 bank.total, "..", bank.total, " (", oddCount, " of entries 69 to 255 differ)"}));
  }
  if (dataSize > lastEnd) {
    problems.push_back(Message({"data area: ", dataSize - lastEnd, " bytes after the last range (",
                                lastEnd, "..", dataSize, ")"}));
  }
  if (bank.total > BANK_DATA_LIMIT) {
    problems.push_back(Message(
        {"total: ", bank.total, " bytes, over the limit of ", BANK_DATA_LIMIT, " bytes (758 Kb)"}));
  }
  // Nothing above may miss a difference from what SAVEALL writes. With the
  // same directory and a data area of `total` bytes the data are the same
  // too: SAVEALL would write each sample where it was just read from.
  if (problems.empty()) {
    for (std::uint16_t i = 0; i < BANK_ENTRIES; ++i) {
      const BankFileEntry e = ReadBankFileEntry(file, i);
      if (e.start != bank.startOffsets[i] || e.end != bank.endOffsets[i]) {
        problems.push_back(
            Message({"entry ", i, ": range ", e.start, "..", e.end, ", where SAVEALL writes ",
                     bank.startOffsets[i], "..", bank.endOffsets[i]}));
        break;
      }
    }
    if (problems.empty() && dataSize != bank.total) {
      problems.push_back(
          Message({"data area: ", dataSize, " bytes, where SAVEALL writes ", bank.total}));
    }
  }
  return problems;
}

std::vector<std::uint16_t> DifferingSlots(const SampleBank& a, const SampleBank& b) {
  std::vector<std::uint16_t> slots;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const SampleSlot& x = a.slots[i];
    const SampleSlot& y = b.slots[i];
    if (x.length != y.length ||
        (x.length != 0 && std::memcmp(x.data.get(), y.data.get(), x.length) != 0)) {
      slots.push_back(i);
    }
  }
  return slots;
}

}  // namespace klavonex::banktool
