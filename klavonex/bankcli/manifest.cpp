/*
 * Turns the text of a build manifest into checked slot lines. Each line is cut at its first '#',
 * split on blanks and read as SLOT FILE [FROM]. A line that breaks a rule adds a fault with its
 * 1-based line number and is dropped, and reading goes on, so one pass reports every fault.
 * namedOn remembers which line first claimed each slot, so duplicates can be reported.
 */
#include "klavonex/bankcli/manifest.h"

#include <array>

#include "klavonex/bank/bank.h"

namespace klavonex::banktool {
namespace {

// A slot number 0..68 in decimal; false for anything else.
bool ReadSlotNumber(std::string_view word, std::uint16_t& slot) {
  // Rejecting more than three digits before adding them up keeps value small, so the multiply
  // cannot overflow; a padded word such as "007" still reads as 7.
  if (word.empty() || word.size() > 3) return false;
  unsigned value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value >= BANK_SLOTS) return false;
  slot = static_cast<std::uint16_t>(value);
  return true;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t\r\f\v", at);
    if (start == std::string_view::npos) break;
    // find_first_of gives npos for the last word, and min turns that into the line's end.
    const std::size_t end = std::min(line.find_first_of(" \t\r\f\v", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace

bool NamesRawSample(std::string_view file) {
  // Writing the bound as i + 4 <= size avoids unsigned wraparound on names shorter than four
  // characters. OR-ing with 0x20 folds ASCII capitals to lower case, and the match may sit
  // anywhere in the name, so "KICK.RAW.BAK" also counts as raw.
  for (std::size_t i = 0; i + 4 <= file.size(); ++i) {
    if (file[i] == '.' && (file[i + 1] | 0x20) == 'r' && (file[i + 2] | 0x20) == 'a' &&
        (file[i + 3] | 0x20) == 'w') {
      return true;
    }
  }
  return false;
}

std::vector<ManifestLine> ReadManifest(std::string_view text, std::vector<ManifestFault>& faults) {
  const std::string notASlot = "is not a number from 0 to " + std::to_string(BANK_SLOTS - 1);
  std::vector<ManifestLine> lines;
  // Zero can mean "not named" because line numbers start at 1.
  std::array<int, BANK_SLOTS> namedOn{};  // line that named each slot, 0 when none
  int lineNumber = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t newline = text.find('\n', at);
    std::string_view line =
        text.substr(at, newline == std::string_view::npos ? text.npos : newline - at);
    // A final line with no newline is still read, and the loop then ends at the text's end.
    at = newline == std::string_view::npos ? text.size() : newline + 1;
    ++lineNumber;
    // Everything after a '#' is dropped, so a file name cannot contain '#'.
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;

    auto fault = [&](std::string message) { faults.push_back({lineNumber, std::move(message)}); };
    ManifestLine entry;
    entry.lineNumber = lineNumber;
    if (words.size() < 2) {
      fault("expected SLOT FILE [FROM]");
      continue;
    }
    if (words.size() > 3) {
      fault("expected SLOT FILE [FROM], found " + std::to_string(words.size()) +
            " words (file names cannot hold blanks)");
      continue;
    }
    if (!ReadSlotNumber(words[0], entry.slot)) {
      fault("slot '" + std::string(words[0]) + "' " + notASlot);
      continue;
    }
    entry.file = words[1];
    entry.raw = NamesRawSample(entry.file);
    entry.from = entry.slot;
    if (words.size() == 3) {
      if (entry.raw) {
        fault(entry.file + " is a raw sample, used whole: it has no slot to take");
        continue;
      }
      if (!ReadSlotNumber(words[2], entry.from)) {
        fault("slot to take '" + std::string(words[2]) + "' " + notASlot);
        continue;
      }
    }
    // This check runs last, so a line rejected for another reason never claims its slot, and a
    // later valid line for that slot is accepted.
    if (namedOn[entry.slot] != 0) {
      fault("slot " + std::to_string(entry.slot) + " is already named on line " +
            std::to_string(namedOn[entry.slot]));
      continue;
    }
    namedOn[entry.slot] = lineNumber;
    lines.push_back(std::move(entry));
  }
  return lines;
}

}  // namespace klavonex::banktool
