// Terminal input from anywhere: the input's first byte chooses the code
// page, whether a cursor position report is awaited, whether mouse
// reporting is on, whether the decoder knows a set of terminals' own key
// strings and the length of the pieces; the rest is what the terminal sent.
// It is decoded whole, byte by byte and in those pieces, and the three must
// agree on every key, mouse report and position report. The same bytes are
// then read as a stream of escape sequences, each of the shape ESC, '[' or
// 'O', parameter bytes, intermediate bytes and one final byte (with the
// bytes an X10 mouse report, while the mouse is on, and a Linux console
// F-key carry after theirs), which is decoded whole and byte by byte.
//
// What must hold for any input: however the bytes are cut, the decoder
// reads the same. A stream of sequences gives at most one key a sequence,
// and no typed character but the keypad's own (ESC O j .. ESC O y, ESC O X):
// no sequence is ever cut short into typed characters.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

using namespace platform;

// Everything a decoder gave, in one list per kind.
struct Decoded {
  std::vector<KeyPress> keys;
  std::vector<int> mouse;    // button, pressed, motion, row, column
  std::vector<int> reports;  // row, column

  bool operator==(const Decoded&) const = default;
  void Clear() {
    keys.clear();
    mouse.clear();
    reports.clear();
  }
};

// Key strings of several terminals' terminfo entries, among them ones that
// the xterm forms read otherwise (SCO's F1 is ESC [ M), that start with a
// control key, that come in 8-bit form, and two with the same bytes.
const std::vector<KeyString> TERMINAL_KEYS = {
    {"kcbt", "\x1b\t"},
    {"kf1", "\x1b[M"},
    {"kcbt2", "\x1b[Z"},
    {"kf14", "\x1b[Z"},
    {"kcuu1",
     "\x1b"
     "A"},
    {"kf5", "\x1b?t"},
    {"kDN3", "\x1b\x1b[B"},
    {"kf2",
     "\x01"
     "A\r"},
    {"kf6",
     "\x9b"
     "17~"},
    {"kf7", "\x1b[230z"},
    {"kfnd", "\x1b[1~"},
    {"kcan", "\x1b[8;9x"},
    {"kLFT5", "\x1bOd"},
    {"kf15", "\x1b[1;2R"},
    {"kf20", "\x1b[34~"},
    {"kf40", "\x1b[z"},
    {"kf63", "\x1b[63;3~"},
    {"kf3", "\x1b[[C"},
};

// What a decoder is told before any input.
struct Setup {
  CodePage page = CodePage::CP437;
  bool reportAwaited = false;
  bool mouseOn = false;
  bool terminalKeys = false;
};

void Take(KeyDecoder& decoder, Decoded& out) {
  KeyPress key;
  while (decoder.NextKey(key)) out.keys.push_back(key);
  MouseReport report;
  while (decoder.NextMouse(report)) {
    out.mouse.insert(out.mouse.end(),
                     {report.button, report.pressed, report.motion, report.row, report.column});
  }
  int row = 0;
  int column = 0;
  while (decoder.NextPositionReport(row, column)) {
    out.reports.push_back(row);
    out.reports.push_back(column);
  }
}

// Decodes `bytes` fed in pieces of `pieceBytes` (all at once for 0), then
// after a pause, as the programs do when nothing more comes.
// A fresh decoder for `setup`: copies share the key table, so it is built
// once per code page, as a program builds it once per run.
KeyDecoder FreshDecoder(const Setup& setup) {
  static const KeyDecoder WITH_KEYS[] = {KeyDecoder(CodePage::CP437, TERMINAL_KEYS),
                                         KeyDecoder(CodePage::CP865, TERMINAL_KEYS)};
  if (!setup.terminalKeys) return KeyDecoder(setup.page);
  return WITH_KEYS[setup.page == CodePage::CP437 ? 0 : 1];
}

void Decode(std::string_view bytes, std::size_t pieceBytes, const Setup& setup, Decoded& out) {
  KeyDecoder decoder = FreshDecoder(setup);
  decoder.AwaitPositionReport(setup.reportAwaited);
  decoder.SetMouseReporting(setup.mouseOn);
  if (pieceBytes == 0) pieceBytes = bytes.size() + 1;
  for (std::size_t at = 0; at < bytes.size(); at += pieceBytes) {
    decoder.Feed(bytes.substr(at, pieceBytes));
    Take(decoder, out);
  }
  decoder.Resolve();
  Take(decoder, out);
  if (decoder.waiting()) __builtin_trap();
}

// The input's bytes made into whole sequences, and the typed characters
// those sequences may give (the keypad's), in order.
struct SequenceStream {
  std::string bytes;
  std::string keypad;
  std::size_t sequences = 0;
};

// Each sequence takes one byte for its form: bit 0 chooses SS3 or CSI,
// bits 1-2 the number of intermediate bytes and bits 3-7, doubled, the
// number of parameter bytes (up to 62, past the longest sequence the
// decoder waits for). Each byte after it gives one byte of the sequence.
void MakeSequences(std::span<const std::uint8_t> input, bool mouseOn, SequenceStream& stream) {
  constexpr std::string_view KEYPAD = "*+,-./0123456789";
  std::size_t at = 0;
  auto next = [&](std::uint8_t& byte) {
    if (at >= input.size()) return false;
    byte = input[at++];
    return true;
  };
  std::uint8_t form = 0;
  while (next(form)) {
    const bool ss3 = (form & 1) != 0;
    const int intermediates = (form >> 1) & 3;
    const int parameters = (form >> 3) * 2;
    std::string sequence = ss3 ? "\x1bO" : "\x1b[";
    std::uint8_t byte = 0;
    bool whole = true;
    for (int i = 0; i < parameters && (whole = next(byte)); ++i) {
      sequence.push_back(static_cast<char>(0x30 + (byte & 0x0F)));
    }
    for (int i = 0; i < intermediates && whole && (whole = next(byte)); ++i) {
      sequence.push_back(static_cast<char>(0x20 + (byte & 0x0F)));
    }
    if (!whole || !next(byte)) break;
    const char final = static_cast<char>(0x40 + byte % 63);
    sequence.push_back(final);
    // ESC [ M carries three bytes of an X10 mouse report while the mouse is
    // on, ESC [ [ the letter of a Linux console F-key: any bytes at all.
    if (!ss3 && sequence.size() == 3) {
      const int carried = final == 'M' && mouseOn ? 3 : final == '[' ? 1 : 0;
      for (int i = 0; i < carried && (whole = next(byte)); ++i) {
        sequence.push_back(static_cast<char>(byte));
      }
      if (!whole) break;
    }
    // A keypad key, unless the sequence is too long to be one.
    if (ss3 && intermediates == 0 && sequence.size() - 1 <= KeyDecoder::LONGEST_SEQUENCE) {
      if (final >= 'j' && final <= 'y') stream.keypad.push_back(KEYPAD[final - 'j']);
      if (final == 'X') stream.keypad.push_back('=');
    }
    stream.bytes += sequence;
    ++stream.sequences;
  }
}

void CheckSequences(const SequenceStream& stream, const Decoded& decoded) {
  if (decoded.keys.size() > stream.sequences) __builtin_trap();
  std::string typed;
  for (const KeyPress& key : decoded.keys) {
    if (key.code >= 0x20 && key.code != CODE_DELETE_CHAR) {
      typed.push_back(static_cast<char>(key.code));
    }
  }
  if (typed != stream.keypad) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  Setup setup;
  setup.page = (options & 1) != 0 ? CodePage::CP865 : CodePage::CP437;
  setup.reportAwaited = (options & 2) != 0;
  setup.mouseOn = (options & 4) != 0;
  setup.terminalKeys = (options & 8) != 0;
  const std::size_t pieceBytes = 2 + (options >> 4);  // 2 to 17
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());

  // The decoded results live across inputs, so each input reuses their room.
  static Decoded whole, single, pieces;
  whole.Clear();
  single.Clear();
  pieces.Clear();
  Decode(bytes, 0, setup, whole);
  Decode(bytes, 1, setup, single);
  Decode(bytes, pieceBytes, setup, pieces);
  if (single != whole || pieces != whole) __builtin_trap();

  static SequenceStream stream;
  stream.bytes.clear();
  stream.keypad.clear();
  stream.sequences = 0;
  MakeSequences(input, setup.mouseOn, stream);
  whole.Clear();
  single.Clear();
  Decode(stream.bytes, 0, setup, whole);
  Decode(stream.bytes, 1, setup, single);
  CheckSequences(stream, whole);
  CheckSequences(stream, single);
  return 0;
}
