// Pairs of batch files from anywhere. The input holds both: its first two
// bytes (little-endian) give the answer file's length, the originate file is
// the rest. They are read from memory, whole and in pieces, the two files a
// save writes are built, and those are read back. Nothing touches the disk:
// the file functions only move these bytes.
//
// What must hold for any input: the reader agrees with itself however the
// bytes are cut. When the built files hold each key word only in its own REM
// line, they read back to the same settings (and so build the same bytes
// again). A value that holds a key word, or a NETINFO line that spells one,
// is read back differently by design.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "veldrin/modem_config.h"

namespace {

using namespace veldrin;

bool SameSettings(const ModemConfig& a, const ModemConfig& b) {
  return a.modemName.text() == b.modemName.text() && a.speed.text() == b.speed.text() &&
         a.portAddress.text() == b.portAddress.text() && a.portIrq.text() == b.portIrq.text() &&
         a.initString.text() == b.initString.text() &&
         a.answerCommand.text() == b.answerCommand.text() &&
         a.originateCommand.text() == b.originateCommand.text() &&
         a.telephoneNumber.text() == b.telephoneNumber.text();
}

// The lines the reader gives for both sides, each after its length, so
// that two readings can be compared byte for byte. Fed whole, the lines
// also go to the settings, as the file reader hands a file's bytes over;
// fed in pieces of `pieceBytes`, only the lines are kept: the settings are
// a function of the lines.
void ReadLines(std::string_view answer, std::string_view originate, std::size_t pieceBytes,
               std::string& lines, ModemConfig* config) {
  lines.clear();
  for (BatchSide side : {BatchSide::ANSWER, BatchSide::ORIGINATE}) {
    const std::string_view text = side == BatchSide::ANSWER ? answer : originate;
    BatchLineReader reader([&](std::string_view line) {
      const char length[2] = {static_cast<char>(line.size()), static_cast<char>(line.size() >> 8)};
      lines.append(length, 2).append(line);
      if (config != nullptr) ApplyBatchLine(*config, side, line);
    });
    for (std::size_t at = 0; at < text.size(); at += pieceBytes) {
      reader.Feed(text.substr(at, pieceBytes));
    }
    reader.Finish();
  }
}

// True when every key word a side reads occurs only in the REM line that
// carries it, so that nothing but that line assigns its field.
bool KeyWordsOnlyInTheirLines(std::string_view text, BatchSide side) {
  // Each key word, and the start of the line that carries it.
  struct Key {
    std::string_view word;
    std::string_view line;
  };
  static constexpr std::array<Key, 6> ANSWER_KEYS = {{{"MODEMNAME", "REM MODEMNAME "},
                                                      {"PREINIT", "REM PREINIT "},
                                                      {"DIAL", "REM DIAL "},
                                                      {"SPEED", "REM SPEED "},
                                                      {"PORTADD", "REM PORTADD "},
                                                      {"PORTIRQ", "REM PORTIRQ "}}};
  static constexpr std::array<Key, 2> ORIGINATE_KEYS = {
      {{"DIAL", "REM DIAL "}, {"NUMBER", "REM NUMBER "}}};
  const std::span<const Key> keys = side == BatchSide::ANSWER
                                        ? std::span<const Key>(ANSWER_KEYS)
                                        : std::span<const Key>(ORIGINATE_KEYS);
  bool plain = true;
  BatchLineReader reader([&](std::string_view line) {
    const std::string upper = UpperNordic(line);
    for (const Key& key : keys) {
      // In its own line the key word comes first, whatever the value holds.
      if (upper.find(key.word) != std::string::npos && !upper.starts_with(key.line)) {
        plain = false;
      }
    }
  });
  reader.Feed(text);
  reader.Finish();
  return plain;
}

// Both sides read whole, as the file reader reads a file's bytes.
ModemConfig ReadWhole(std::string_view answer, std::string_view originate) {
  ModemConfig config;
  ApplyBatchText(config, BatchSide::ANSWER, answer);
  ApplyBatchText(config, BatchSide::ORIGINATE, originate);
  return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t split = std::min<std::size_t>(data[0] | (data[1] << 8), input.size());
  const std::string_view answer = input.substr(0, split);
  const std::string_view originate = input.substr(split);

  // Read whole, and again in pieces of a length the input chooses, single
  // bytes among them; the lines must be the same. The buffers are kept
  // from one input to the next.
  static std::string whole;
  static std::string pieces;
  ModemConfig read;
  ReadLines(answer, originate, std::max<std::size_t>(input.size(), 1), whole, &read);
  const std::size_t pieceBytes = 1 + (size > 2 ? data[2] : 0);
  ReadLines(answer, originate, pieceBytes, pieces, nullptr);
  if (pieces != whole) __builtin_trap();

  const std::string savedAnswer = BuildBatchFile(read, BatchSide::ANSWER);
  const std::string savedOriginate = BuildBatchFile(read, BatchSide::ORIGINATE);
  // The built files are a function of the settings alone, so settings that
  // read back the same also build the same bytes again.
  if (SameSettings(ReadWhole(savedAnswer, savedOriginate), read)) return 0;
  // Only a key word outside its own line may change what is read back.
  if (KeyWordsOnlyInTheirLines(savedAnswer, BatchSide::ANSWER) &&
      KeyWordsOnlyInTheirLines(savedOriginate, BatchSide::ORIGINATE)) {
    __builtin_trap();
  }
  return 0;
}
