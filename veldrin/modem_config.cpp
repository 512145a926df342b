#include "veldrin/modem_config.h"

#include <array>
#include <cstring>

namespace veldrin {
namespace {

// The capital of every byte, looked up rather than tested: every line read
// is upper-cased once to find its key words.
constexpr std::array<char, 256> CAPITALS = [] {
  std::array<char, 256> capitals{};
  for (int byte = 0; byte < 256; ++byte) {
    int capital = byte >= 'a' && byte <= 'z' ? byte - 32 : byte;
    if (byte == 0x91) capital = 0x92;  // æ -> Æ
    if (byte == 0x9B) capital = 0x9D;  // ø -> Ø
    if (byte == 0x86) capital = 0x8F;  // å -> Å
    capitals[byte] = static_cast<char>(capital);
  }
  return capitals;
}();

// The letters A to Z as bits 0 to 25; every other byte as no bit.
constexpr std::array<std::uint32_t, 256> LETTER_BITS = [] {
  std::array<std::uint32_t, 256> bits{};
  for (int letter = 'A'; letter <= 'Z'; ++letter) bits[letter] = 1u << (letter - 'A');
  return bits;
}();

constexpr std::uint32_t LettersOf(std::string_view text) {
  std::uint32_t letters = 0;
  for (char c : text) letters |= LETTER_BITS[static_cast<std::uint8_t>(c)];
  return letters;
}

// Upper-cases `text` into `out` and gives the capital letters A to Z it
// then holds, so that a key word with a letter the line lacks is not
// searched for. Out of line, so that the fuzz build can leave this byte
// loop without coverage tracing (fuzz/coverage_ignorelist.txt).
[[gnu::noinline]] std::uint32_t CapitalsInto(std::string_view text, char* out) {
  std::uint32_t letters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char capital = CAPITALS[static_cast<std::uint8_t>(text[i])];
    out[i] = capital;
    letters |= LETTER_BITS[static_cast<std::uint8_t>(capital)];
  }
  return letters;
}

// A key word of the REM lines, with its letters.
struct KeyWord {
  constexpr explicit KeyWord(std::string_view text) : word(text), letters(LettersOf(text)) {}
  std::string_view word;
  std::uint32_t letters;
};

constexpr KeyWord MODEMNAME("MODEMNAME");
constexpr KeyWord PREINIT("PREINIT");
constexpr KeyWord DIAL("DIAL");
constexpr KeyWord SPEED("SPEED");
constexpr KeyWord PORTADD("PORTADD");
constexpr KeyWord PORTIRQ("PORTIRQ");
constexpr KeyWord NUMBER("NUMBER");

}  // namespace

std::string UpperNordic(std::string_view text) {
  std::string out(text.size(), '\0');
  CapitalsInto(text, out.data());
  return out;
}

std::string DoubleBackslashes(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\\') out += '\\';
  }
  if (out.size() > DOUBLED_TEXT_LIMIT) out.resize(DOUBLED_TEXT_LIMIT);
  return out;
}

std::string CollapseBackslashes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out += c;
  }
  return out;
}

namespace {

// Bytes before the first CR or Ctrl-Z, all of `bytes` when there is none.
// A plain loop, as pieces are often a few bytes long, and out of line, so
// that the fuzz build can leave it without coverage tracing: the caller
// branches on what ends the line.
[[gnu::noinline]] std::size_t LineLength(std::string_view bytes) {
  std::size_t length = 0;
  while (length < bytes.size() && bytes[length] != '\r' && bytes[length] != '\x1A') ++length;
  return length;
}

}  // namespace

void BatchLineReader::Feed(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && !ended_) {
    if (afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      if (bytes[at] == '\n') {
        ++at;
        continue;
      }
    }
    // The bytes up to the next CR or Ctrl-Z go into the line in one piece,
    // as far as the line has room.
    const std::size_t end = at + LineLength(bytes.substr(at));
    if (end > at) {
      lineOpen_ = true;
      const std::size_t taken = std::min(end - at, line_.size() - lineLength_);
      std::memcpy(line_.data() + lineLength_, bytes.data() + at, taken);
      lineLength_ += taken;
    }
    if (end == bytes.size()) return;
    if (bytes[end] == '\x1A') {
      Finish();
      ended_ = true;
      return;
    }
    EndLine();
    afterCarriageReturn_ = true;
    at = end + 1;
  }
}

void BatchLineReader::Finish() {
  if (ended_ || !lineOpen_) return;
  EndLine();
}

void BatchLineReader::EndLine() {
  sink_(std::string_view(line_.data(), lineLength_));
  lineLength_ = 0;
  lineOpen_ = false;
}

namespace {

// `letters` are those of `upper`, the line in capitals.
template <std::size_t LIMIT>
void TakeValue(std::string_view line, std::string_view upper, std::uint32_t letters,
               const KeyWord& keyWord, FieldText<LIMIT>& field) {
  if ((letters & keyWord.letters) != keyWord.letters) return;
  std::size_t at = upper.find(keyWord.word);
  if (at == std::string_view::npos) return;
  // The one character after the key word is the separator, normally a space.
  std::size_t from = at + keyWord.word.size() + 1;
  field.Assign(from < line.size() ? line.substr(from) : std::string_view());
}

}  // namespace

void ApplyBatchLine(ModemConfig& config, BatchSide side, std::string_view line) {
  // A line from a file is at most BATCH_LINE_LIMIT bytes and is upper-cased
  // on the stack; a longer one given directly is upper-cased in full.
  std::array<char, BATCH_LINE_LIMIT> buffer;
  std::string longer;
  char* capitals = buffer.data();
  if (line.size() > buffer.size()) {
    longer.resize(line.size());
    capitals = longer.data();
  }
  const std::uint32_t letters = CapitalsInto(line, capitals);
  const std::string_view upper(capitals, line.size());
  if (side == BatchSide::ANSWER) {
    TakeValue(line, upper, letters, MODEMNAME, config.modemName);
    TakeValue(line, upper, letters, PREINIT, config.initString);
    TakeValue(line, upper, letters, DIAL, config.answerCommand);
    TakeValue(line, upper, letters, SPEED, config.speed);
    TakeValue(line, upper, letters, PORTADD, config.portAddress);
    TakeValue(line, upper, letters, PORTIRQ, config.portIrq);
  } else {
    TakeValue(line, upper, letters, DIAL, config.originateCommand);
    TakeValue(line, upper, letters, NUMBER, config.telephoneNumber);
  }
}

void ApplyBatchText(ModemConfig& config, BatchSide side, std::string_view bytes) {
  BatchLineReader reader([&](std::string_view line) { ApplyBatchLine(config, side, line); });
  reader.Feed(bytes);
  reader.Finish();
}

namespace {

void AppendNetInfo(std::string& out, const ModemConfig& config, BatchSide side) {
  out += "-M_P";
  out += config.portAddress.text();
  out += " -M_I";
  out += config.portIrq.text();
  out += " -M_B";
  out += config.speed.text();
  out += " -M_D";
  out += config.initString.text();
  out += "\\R\\2";
  if (side == BatchSide::ANSWER) {
    out += config.answerCommand.text();
  } else {
    out += config.originateCommand.text();
    out += config.telephoneNumber.text();
  }
  out += "\\R\\0\\2";
}

// One line of the file: its parts, then CR LF.
void AppendLine(std::string& out, std::string_view head, std::string_view value = {}) {
  out += head;
  out += value;
  out += "\r\n";
}

}  // namespace

std::string BuildNetInfo(const ModemConfig& config, BatchSide side) {
  std::string out;
  AppendNetInfo(out, config, side);
  return out;
}

std::string BuildBatchFile(const ModemConfig& config, BatchSide side) {
  const std::string& dial =
      side == BatchSide::ANSWER ? config.answerCommand.text() : config.originateCommand.text();
  // Built in one buffer: the 13 lines with their values stay under 1 KB.
  std::string out;
  out.reserve(1024);
  AppendLine(out, "@ECHO OFF");
  AppendLine(out, "REM Created by Tarvo Modem Setup Utility ", MAKERS_NOTICE);
  AppendLine(out, "REM ** PLEASE DO NOT EDIT THIS FILE **");
  AppendLine(out, "REM MODEMNAME ", config.modemName.text());
  AppendLine(out, "REM PREINIT ", config.initString.text());
  AppendLine(out, "REM DIAL ", dial);
  AppendLine(out, "REM NUMBER ", config.telephoneNumber.text());
  AppendLine(out, "REM SPEED ", config.speed.text());
  AppendLine(out, "REM PORTADD ", config.portAddress.text());
  AppendLine(out, "REM PORTIRQ ", config.portIrq.text());
  out += "SET NETINFO=";
  AppendNetInfo(out, config, side);
  out += "\r\n";
  AppendLine(out, "@CLS");
  AppendLine(out, "@BIN\\TARV.EXE");
  return out;
}

}  // namespace veldrin
