/*
 * Works out what klavonex-bank reports about a bank file from its bytes. GatherBankFacts loads the
 * file through the bank code as LOADALL does, with no size limit. For each slot it records the
 * stored directory range, the length loaded, its Kb, the lowest slot with identical bytes and the
 * entry's state; ListText and ListJson only render those facts. VerifyLoadedBank compares the
 * file's directory with the one BuildBankDirectory derives from the loaded slots, so a problem is
 * any way the bytes differ from what SAVEALL would write. DifferingSlots compares two loaded banks
 * slot by slot.
 */
#include "klavonex/bankcli/bank_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>

namespace klavonex::banktool {
namespace {

// printf's formatting, into a string.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
  // Two passes over the same arguments: the first only measures, and a va_list can be walked once,
  // so a copy is kept for the second.
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A negative length (an encoding error) gives an empty string, and the second call then writes
  // just the terminator.
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The size passed is one more than the text, so vsnprintf's terminating NUL lands on the
  // string's own terminator and all `length` characters fit.
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// The bytes after the header; a file no longer than the header gives 0 rather than wrapping
// around.
std::uint64_t DataSize(std::uint64_t fileSize) {
  return fileSize > BANK_HEADER_BYTES ? fileSize - BANK_HEADER_BYTES : 0;
}

bool IsBadRange(BankEntryState state) {
  return state == BankEntryState::START_AFTER_END || state == BankEntryState::PAST_DATA_AREA;
}

// Writes `value` as the listing lays it out: the members of the document
// and the items of its arrays one a line, an object inside an array on one
// line with ", " and ": " between its parts. dump() writes every name and
// value, escaped as JSON requires.
void AppendJson(std::string& out, const nlohmann::ordered_json& value, std::size_t indent,
                bool oneLine) {
  // Numbers, strings, booleans and null are written whole by dump, which also escapes strings.
  if (!value.is_structured()) {
    out += value.dump();
    return;
  }
  const bool object = value.is_object();
  out += object ? '{' : '[';
  for (auto item = value.begin(); item != value.end(); ++item) {
    if (item != value.begin()) out += ',';
    if (oneLine) {
      if (item != value.begin()) out += ' ';
    } else {
      out += '\n';
      out.append(indent + 2, ' ');
    }
    if (object) {
      // A key goes through dump as a JSON string, so it gets its quotes and escapes.
      out += nlohmann::ordered_json(item.key()).dump();
      out += ": ";
    }
    // What sits inside an array is forced onto one line, while object members keep the parent's
    // layout. In ListJson the document and its "slots" array therefore spread one entry a line,
    // and each slot object in the array is written on a single line.
    AppendJson(out, item.value(), indent + 2, oneLine || !object);
  }
  // In the spread layout the closing bracket gets its own line at the parent's indent; on one line
  // it follows the last item directly.
  if (!oneLine) {
    out += '\n';
    out.append(indent, ' ');
  }
  out += object ? '}' : ']';
}

}  // namespace

std::uint32_t KbOf(std::uint64_t bytes) {
  // Adding 1023 before dividing rounds up: 1 byte and 1024 bytes are both 1 Kb, 1025 bytes is 2,
  // and 0 stays 0.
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
      // Both bad states break out to the one "bad-range" after the switch, which also covers any
      // value the switch does not list.
      break;
  }
  return "bad-range";
}

std::string BadRangeReason(const SlotFacts& slot, std::uint64_t fileSize) {
  const auto dataSize = static_cast<unsigned long long>(DataSize(fileSize));
  if (slot.state == BankEntryState::START_AFTER_END) {
    return Format("start %u after end %u", slot.start, slot.end);
  }
  // For a range past the data area, the start is named when it alone is already past it, else the
  // end. With 100 data bytes, 120..130 gives "start 120 past ..." and 50..130 gives "end 130 past
  // ...".
  if (slot.state == BankEntryState::PAST_DATA_AREA) {
    return slot.start > dataSize
               ? Format("start %u past the data area of %llu bytes", slot.start, dataSize)
               : Format("end %u past the data area of %llu bytes", slot.end, dataSize);
  }
  return "";
}

std::string SizeProblem(std::uint64_t fileSize) {
  // A file of exactly BANK_FILE_LIMIT bytes is still within the limit.
  if (fileSize <= BANK_FILE_LIMIT) return {};
  return std::to_string(fileSize) + " bytes, more than the " + std::to_string(BANK_FILE_LIMIT) +
         " bytes the editor loads";
}

BankResult GatherBankFacts(std::span<const std::uint8_t> file, SampleBank& bank, BankFacts& facts) {
  // Facts and bank are cleared first, so a failed load leaves facts with only fileSize set.
  facts = BankFacts{};
  facts.fileSize = file.size();
  BankReset(bank);
  // ANY_BANK_SIZE lets a file past the editor's limit load too; SizeProblem reports that
  // separately.
  const BankResult result = BankLoadAllFromBytes(bank, file, ANY_BANK_SIZE);
  if (result != BANK_OK) return result;
  const std::array<std::uint16_t, BANK_SLOTS> duplicates = BankDuplicates(bank);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    // Start and end come from the directory entry as stored, while length comes from the loaded
    // slot, so the two can disagree: a placeholder or bad range still gets the bytes LOAD puts
    // there.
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
  // The bank's own total, which counts identical samples once, not a sum of the slot lengths.
  facts.total = bank.total;
  return BANK_OK;
}

std::string ListText(const BankFacts& facts) {
  std::string out = "slot      start        end  length   kb  shared  status\n";
  for (const SlotFacts& s : facts.slots) {
    // Fixed widths keep the columns under the header line; a value wider than its column pushes
    // the rest of that row right.
    out += Format("%4u %10u %10u %7u %4u  ", s.slot, s.start, s.end, s.length, s.kb);
    // The sharing slot (or "-") left-aligned in 6 columns.
    out += s.sharedWith == NO_DUPLICATE ? std::string("-     ") : Format("%-6u", s.sharedWith);
    out += "  ";
    out += StatusWord(s.state);
    if (IsBadRange(s.state)) out += ": " + BadRangeReason(s, facts.fileSize);
    out += '\n';
  }
  out += Format("total %u bytes (%u Kb)\nfile size %llu bytes\n", facts.total, KbOf(facts.total),
                static_cast<unsigned long long>(facts.fileSize));
  return out;
}

std::string ListJson(const BankFacts& facts) {
  nlohmann::ordered_json slots = nlohmann::ordered_json::array();
  for (const SlotFacts& s : facts.slots) {
    // shared_with starts as null and is overwritten below, so its key keeps its place before
    // status in every object; reason, when present, comes last.
    nlohmann::ordered_json slot = {{"slot", s.slot},
                                   {"start", s.start},
                                   {"end", s.end},
                                   {"length", s.length},
                                   {"kb", s.kb},
                                   {"shared_with", nullptr},
                                   {"status", StatusWord(s.state)}};
    if (s.sharedWith != NO_DUPLICATE) slot["shared_with"] = s.sharedWith;
    if (IsBadRange(s.state)) slot["reason"] = BadRangeReason(s, facts.fileSize);
    slots.push_back(std::move(slot));
  }
  const nlohmann::ordered_json document = {
      {"slots", std::move(slots)}, {"total", facts.total}, {"file_size", facts.fileSize}};
  std::string out;
  // Written with AppendJson rather than dump so that each slot takes one line.
  AppendJson(out, document, 0, false);
  out += '\n';
  return out;
}

std::vector<std::string> VerifyBank(std::span<const std::uint8_t> file) {
  const std::unique_ptr<SampleBank> bank = std::make_unique<SampleBank>();
  BankReset(*bank);
  const BankResult loaded = BankLoadAllFromBytes(*bank, file, ANY_BANK_SIZE);
  return VerifyLoadedBank(file, loaded, *bank);
}

std::vector<std::string> VerifyLoadedBank(std::span<const std::uint8_t> file, BankResult loaded,
                                          SampleBank& bank) {
  std::vector<std::string> problems;
  if (std::string size = SizeProblem(file.size()); !size.empty()) problems.push_back(size);
  // A failed load ends the checks: without a loaded bank there is no directory to compare with.
  // The size problem, if any, stays first.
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
  // First pass: report each range that starts after its end or runs past the data area, and track
  // the furthest end of the other entries for the trailing-bytes check.
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    entries[i] = ReadBankFileEntry(file, i);
    const BankFileEntry& e = entries[i];
    if (e.state == BankEntryState::START_AFTER_END) {
      problems.push_back(Format("entry %u: range %u..%u starts after its end", i, e.start, e.end));
    } else if (e.state == BankEntryState::PAST_DATA_AREA) {
      problems.push_back(Format("entry %u: range %u..%u reaches past the data area of %u bytes", i,
                                e.start, e.end, dataSize));
    } else {
      lastEnd = std::max(lastEnd, e.end);
    }
    // Emptied before BuildBankDirectory runs, so the expected ranges below leave these slots out.
    if (e.state != BankEntryState::USABLE) EmptySlot(bank, i);
  }
  // Set from the bad ranges alone; the loop below also sets it after its first report.
  reported = !problems.empty();

  BuildBankDirectory(bank);
  const std::array<std::uint16_t, BANK_SLOTS> duplicates = BankDuplicates(bank);
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const BankFileEntry& e = entries[i];
    // What SAVEALL would write for slot i, from the directory BuildBankDirectory just filled in.
    const std::uint32_t wantStart = bank.startOffsets[i];
    const std::uint32_t wantEnd = bank.endOffsets[i];
    const bool bad =
        e.state == BankEntryState::START_AFTER_END || e.state == BankEntryState::PAST_DATA_AREA;
    // Bad entries were reported already, and an entry that matches needs nothing.
    if (bad || (e.start == wantStart && e.end == wantEnd)) continue;
    const std::uint16_t d = duplicates[i];
    std::uint16_t sharer = BANK_SLOTS;
    // sharer is the first earlier usable entry with exactly this range; only a usable entry looks
    // for one.
    for (std::uint16_t j = 0; j < i && e.state == BankEntryState::USABLE; ++j) {
      if (entries[j].state == BankEntryState::USABLE && entries[j].start == e.start &&
          entries[j].end == e.end) {
        sharer = j;
        break;
      }
    }
    // d is the lowest slot with identical bytes. When it comes earlier but this entry points
    // elsewhere, the same sample is stored twice. For example, if slots 3 and 7 hold the same
    // bytes, entry 3 is 0..500 and entry 7 is 900..1400, then entry 7 is reported with both
    // ranges.
    const bool sharesWithHolder = d < i && entries[d].start == e.start && entries[d].end == e.end;
    if (d < i && !sharesWithHolder) {
      problems.push_back(Format(
          "entry %u: range %u..%u holds the same %u bytes as entry %u (%u..%u); SAVEALL stores "
          "identical samples once",
          i, e.start, e.end, e.end - e.start, d, entries[d].start, entries[d].end));
    } else if (sharer < BANK_SLOTS && e.end - e.start <= PLACEHOLDER_BYTES) {
      // Only the shortest samples are never shared by SAVEALL; longer ones
      // sharing a range fall to the place SAVEALL gives them, below.
      problems.push_back(Format(
          "entry %u: range %u..%u is shared with entry %u; SAVEALL gives samples of %u bytes or "
          "fewer a range of their own",
          i, e.start, e.end, sharer, PLACEHOLDER_BYTES));
    } else if (!reported) {
      // A plain position difference is reported only while nothing else has been; every later one
      // is skipped by the continue below.
      problems.push_back(Format("entry %u: range %u..%u, where SAVEALL puts this slot at %u..%u", i,
                                e.start, e.end, wantStart, wantEnd));
    } else {
      continue;
    }
    // Any report, including the two kinds above that are always given, stops later plain position
    // reports.
    reported = true;
  }

  // Entries 69..255 all point at the end of the data, as one empty range.
  std::uint16_t firstOdd = BANK_ENTRIES;
  int oddCount = 0;
  for (std::uint16_t i = BANK_SLOTS; i < BANK_ENTRIES; ++i) {
    const BankFileEntry e = ReadBankFileEntry(file, i);
    // Each entry from 69 on must be the empty range total..total. Only the first odd one is
    // printed, with a count: if entries 100 and 200 are odd, one line names entry 100 and ends "(2
    // of entries 69 to 255 differ)".
    if (e.start != bank.total || e.end != bank.total) {
      if (firstOdd == BANK_ENTRIES) firstOdd = i;
      ++oddCount;
    }
  }
  if (oddCount > 0) {
    const BankFileEntry e = ReadBankFileEntry(file, firstOdd);
    problems.push_back(Format(
        "entry %u: range %u..%u, where SAVEALL writes %u..%u (%d of entries %u to %u differ)",
        firstOdd, e.start, e.end, bank.total, bank.total, oddCount, BANK_SLOTS, BANK_ENTRIES - 1));
  }
  // lastEnd covers only entries that were not bad, so bytes reached only by a bad range count as
  // trailing.
  if (dataSize > lastEnd) {
    problems.push_back(Format("data area: %u bytes after the last range (%u..%u)",
                              dataSize - lastEnd, lastEnd, dataSize));
  }
  if (bank.total > BANK_DATA_LIMIT) {
    problems.push_back(Format("total: %u bytes, over the limit of %u bytes (%u Kb)", bank.total,
                              BANK_DATA_LIMIT, KbOf(BANK_DATA_LIMIT)));
  }
  // Nothing above may miss a difference from what SAVEALL writes. With the
  // same directory and a data area of `total` bytes the data are the same
  // too: SAVEALL would write each sample where it was just read from.
  if (problems.empty()) {
    // The final sweep over all entries, slots and trailing ones alike, runs only when nothing was
    // found. It stops at the first difference, so it prints one line.
    for (std::uint16_t i = 0; i < BANK_ENTRIES; ++i) {
      const BankFileEntry e = ReadBankFileEntry(file, i);
      if (e.start != bank.startOffsets[i] || e.end != bank.endOffsets[i]) {
        problems.push_back(Format("entry %u: range %u..%u, where SAVEALL writes %u..%u", i, e.start,
                                  e.end, bank.startOffsets[i], bank.endOffsets[i]));
        break;
      }
    }
    // With an identical directory, a data area longer or shorter than total is the only difference
    // left.
    if (problems.empty() && dataSize != bank.total) {
      problems.push_back(
          Format("data area: %u bytes, where SAVEALL writes %u", dataSize, bank.total));
    }
  }
  return problems;
}

std::vector<std::uint16_t> DifferingSlots(const SampleBank& a, const SampleBank& b) {
  std::vector<std::uint16_t> slots;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const SampleSlot& x = a.slots[i];
    const SampleSlot& y = b.slots[i];
    // Lengths are compared first, so memcmp only runs on two samples of the same non-zero length;
    // two empty slots count as equal.
    if (x.length != y.length ||
        (x.length != 0 && std::memcmp(x.data.get(), y.data.get(), x.length) != 0)) {
      slots.push_back(i);
    }
  }
  return slots;
}

}  // namespace klavonex::banktool
