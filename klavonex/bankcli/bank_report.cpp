#include "klavonex/bankcli/bank_report.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <cstring>
#include <memory>

namespace klavonex::banktool {
namespace {

// Reports are built by appending texts and numbers: a bank file may have
// a problem in every entry, and printf took most of a report's time.
void AppendNumber(std::string& text, std::uint64_t value) {
  char digits[20];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, static_cast<std::size_t>(end - digits));
}

// The number right-aligned in `width` columns, as printf's %<width>u.
void AppendNumber(std::string& text, std::uint64_t value, std::size_t width) {
  char digits[20];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  const auto length = static_cast<std::size_t>(end - digits);
  if (length < width) text.append(width - length, ' ');
  text.append(digits, length);
}

// One piece of a message: a text, or a number shown in decimal.
class Part {
 public:
  Part(const char* text) : text_(text) {}
  Part(std::string_view text) : text_(text) {}
  template <typename Number>
    requires std::is_integral_v<Number>
  Part(Number number) : number_(static_cast<std::uint64_t>(number)), isNumber_(true) {}

  void AppendTo(std::string& text) const {
    if (isNumber_) {
      AppendNumber(text, number_);
    } else {
      text += text_;
    }
  }

 private:
  std::string_view text_;
  std::uint64_t number_ = 0;
  bool isNumber_ = false;
};

void Append(std::string& text, std::initializer_list<Part> parts) {
  for (const Part& part : parts) part.AppendTo(text);
}

std::string Message(std::initializer_list<Part> parts) {
  std::string text;
  text.reserve(128);  // room for the longest message: one allocation
  Append(text, parts);
  return text;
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
void AppendBadRangeReason(std::string& text, const SlotFacts& slot, std::uint64_t fileSize) {
  if (slot.state == BankEntryState::START_AFTER_END) {
    Append(text, {"start ", slot.start, " after end ", slot.end});
  } else if (slot.state == BankEntryState::PAST_DATA_AREA) {
    const bool startPast = slot.start > DataSize(fileSize);
    Append(text, {startPast ? "start " : "end ", startPast ? slot.start : slot.end,
                  " past the data area of ", DataSize(fileSize), " bytes"});
  }
}

bool IsBadRange(BankEntryState state) {
  return state == BankEntryState::START_AFTER_END || state == BankEntryState::PAST_DATA_AREA;
}

}  // namespace

std::string BadRangeReason(const SlotFacts& slot, std::uint64_t fileSize) {
  std::string reason;
  AppendBadRangeReason(reason, slot, fileSize);
  return reason;
}

BankResult GatherBankFacts(std::span<const std::uint8_t> file, SampleBank& bank,
                           BankFacts& facts) {
  facts = BankFacts{};
  facts.fileSize = file.size();
  BankReset(bank);
  const BankResult result = BankLoadAllFromBytes(bank, file);
  if (result != BANK_OK) return result;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const BankFileEntry entry = ReadBankFileEntry(file, i);
    SlotFacts& slot = facts.slots[i];
    slot.slot = i;
    slot.start = entry.start;
    slot.end = entry.end;
    slot.length = bank.slots[i].length;
    slot.kb = KbOf(slot.length);
    slot.sharedWith = BankFindDuplicate(bank, i);
    slot.state = entry.state;
  }
  facts.total = bank.total;
  return BANK_OK;
}

std::string ListText(const BankFacts& facts) {
  std::string text = "slot      start        end  length   kb  shared  status\n";
  text.reserve(128 * (BANK_SLOTS + 4));
  for (const SlotFacts& s : facts.slots) {
    AppendNumber(text, s.slot, 4);
    text += ' ';
    AppendNumber(text, s.start, 10);
    text += ' ';
    AppendNumber(text, s.end, 10);
    text += ' ';
    AppendNumber(text, s.length, 7);
    text += ' ';
    AppendNumber(text, s.kb, 4);
    text += "  ";
    // The sharing slot (or "-") left-aligned in 6 columns.
    const std::size_t before = text.size();
    if (s.sharedWith == NO_DUPLICATE) {
      text += '-';
    } else {
      AppendNumber(text, s.sharedWith);
    }
    text.append(before + 6 > text.size() ? before + 6 - text.size() : 0, ' ');
    text += "  ";
    text += StatusWord(s.state);
    if (IsBadRange(s.state)) {
      text += ": ";
      AppendBadRangeReason(text, s, facts.fileSize);
    }
    text += '\n';
  }
  Append(text, {"total ", facts.total, " bytes (", KbOf(facts.total), " Kb)\nfile size ",
                facts.fileSize, " bytes\n"});
  return text;
}

std::string ListJson(const BankFacts& facts) {
  std::string json = "{\n  \"slots\": [\n";
  json.reserve(192 * (BANK_SLOTS + 2));
  for (const SlotFacts& s : facts.slots) {
    Append(json, {"    {\"slot\": ", s.slot, ", \"start\": ", s.start, ", \"end\": ", s.end,
                  ", \"length\": ", s.length, ", \"kb\": ", s.kb, ", \"shared_with\": "});
    if (s.sharedWith == NO_DUPLICATE) {
      json += "null";
    } else {
      AppendNumber(json, s.sharedWith);
    }
    Append(json, {", \"status\": \"", StatusWord(s.state), "\""});
    if (IsBadRange(s.state)) {
      json += ", \"reason\": \"";
      AppendBadRangeReason(json, s, facts.fileSize);
      json += '"';
    }
    json += s.slot + 1 < BANK_SLOTS ? "},\n" : "}\n";
  }
  Append(json, {"  ],\n  \"total\": ", facts.total, ",\n  \"file_size\": ", facts.fileSize,
                "\n}\n"});
  return json;
}

std::string SizeRefusal(BankResult result, std::uint64_t fileSize) {
  const auto size = static_cast<unsigned long long>(fileSize);
  switch (result) {
    case BANK_TOO_SMALL:
      return Message({size, " bytes, shorter than the 2048-byte directory of a bank file"});
    case BANK_TOO_BIG:
      return Message({size, " bytes, more than the ", BANK_FILE_LIMIT, " bytes the editor loads"});
    case BANK_NO_MEMORY:
      return "out of memory";
    default:
      return BankResultName(result);
  }
}

std::vector<std::string> VerifyBank(std::span<const std::uint8_t> file) {
  const std::unique_ptr<SampleBank> bank = std::make_unique<SampleBank>();
  BankReset(*bank);
  const BankResult loaded = BankLoadAllFromBytes(*bank, file);
  return VerifyLoadedBank(file, loaded, *bank);
}

std::vector<std::string> VerifyLoadedBank(std::span<const std::uint8_t> file, BankResult loaded,
                                          SampleBank& loadedBank) {
  std::vector<std::string> problems;
  SampleBank* const bank = &loadedBank;
  if (loaded != BANK_OK) {
    problems.push_back(SizeRefusal(loaded, file.size()));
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
      problems.push_back(Message({"entry ", i, ": range ", e.start, "..", e.end, " starts after its end"}));
    } else if (e.state == BankEntryState::PAST_DATA_AREA) {
      problems.push_back(Message({"entry ", i, ": range ", e.start, "..", e.end,
                                 " reaches past the data area of ", dataSize, " bytes"}));
    } else {
      lastEnd = std::max(lastEnd, e.end);
    }
    if (e.state != BankEntryState::USABLE) EmptySlot(*bank, i);
  }
  reported = !problems.empty();

  BuildBankDirectory(*bank);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const BankFileEntry& e = entries[i];
    const std::uint32_t wantStart = bank->startOffsets[i];
    const std::uint32_t wantEnd = bank->endOffsets[i];
    const bool bad = e.state == BankEntryState::START_AFTER_END ||
                     e.state == BankEntryState::PAST_DATA_AREA;
    if (bad || (e.start == wantStart && e.end == wantEnd)) continue;
    const std::uint16_t d = BankFindDuplicate(*bank, i);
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
      problems.push_back(Message({"entry ", i, ": range ", e.start, "..", e.end, " holds the same ",
                                 e.end - e.start, " bytes as entry ", d, " (", entries[d].start,
                                 "..", entries[d].end,
                                 "); SAVEALL stores identical samples once"}));
    } else if (sharer < BANK_SLOTS) {
      problems.push_back(Message({"entry ", i, ": range ", e.start, "..", e.end, " is shared with entry ",
                                 sharer,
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
    if (e.start != bank->total || e.end != bank->total) {
      if (firstOdd == BANK_ENTRIES) firstOdd = i;
      ++oddCount;
    }
  }
  if (oddCount > 0) {
    const BankFileEntry e = ReadBankFileEntry(file, firstOdd);
    problems.push_back(Message({"entry ", firstOdd, ": range ", e.start, "..", e.end, ", where SAVEALL writes ",
                               bank->total, "..", bank->total, " (", oddCount,
                               " of entries 69 to 255 differ)"}));
  }
  if (dataSize > lastEnd) {
    problems.push_back(Message({"data area: ", dataSize - lastEnd, " bytes after the last range (", lastEnd,
                               "..", dataSize, ")"}));
  }
  if (bank->total > BANK_DATA_LIMIT) {
    problems.push_back(Message({"total: ", bank->total, " bytes, over the limit of ", BANK_DATA_LIMIT,
                               " bytes (758 Kb)"}));
  }
  // Nothing above may miss a difference from what SAVEALL writes. With the
  // same directory and a data area of `total` bytes the data are the same
  // too: SAVEALL would write each sample where it was just read from.
  if (problems.empty()) {
    for (std::uint16_t i = 0; i < BANK_ENTRIES; ++i) {
      const BankFileEntry e = ReadBankFileEntry(file, i);
      if (e.start != bank->startOffsets[i] || e.end != bank->endOffsets[i]) {
        problems.push_back(Message({"entry ", i, ": range ", e.start, "..", e.end, ", where SAVEALL writes ",
                                   bank->startOffsets[i], "..", bank->endOffsets[i]}));
        break;
      }
    }
    if (problems.empty() && dataSize != bank->total) {
      problems.push_back(Message({"data area: ", dataSize, " bytes, where SAVEALL writes ", bank->total}));
    }
  }
  return problems;
}

std::vector<std::uint16_t> DifferingSlots(const SampleBank& a, const SampleBank& b) {
  std::vector<std::uint16_t> slots;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const SampleSlot& x = a.slots[i];
    const SampleSlot& y = b.slots[i];
    if (x.length != y.length || (x.length != 0 && std::memcmp(x.data.get(), y.data.get(), x.length) != 0)) {
      slots.push_back(i);
    }
  }
  return slots;
}

}  // namespace klavonex::banktool
