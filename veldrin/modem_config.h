// The modem settings and the batch-file format that stores them.
//
// Two DOS batch files hold the settings: the answer file, run on the machine
// that waits for the call, and the originate file, run on the machine that
// dials. Each sets NETINFO for the game and starts it; the settings
// themselves live in REM lines and are read back from there on the next
// run. Everything here works on bytes in memory (texts are code page 865
// bytes, never converted); opening and saving the files is batch_files.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace veldrin {

// A text of at most LIMIT bytes. Every assignment keeps only the first LIMIT
// bytes: a longer value is cut silently, never refused.
template <std::size_t LIMIT>
class FieldText {
 public:
  static constexpr std::size_t limit = LIMIT;

  void Assign(std::string_view text) { text_.assign(text.substr(0, LIMIT)); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;  // invariant: size() <= LIMIT
};

// One instance for the whole run, empty at start. The three command strings
// hold the stored form, with every backslash the user typed doubled.
struct ModemConfig {
  FieldText<30> modemName;         // carried along; no screen edits it
  FieldText<5> speed;              // baud, decimal digits
  FieldText<4> portAddress;        // I/O address, hexadecimal digits
  FieldText<2> portIrq;            // IRQ, decimal digits
  FieldText<30> initString;        // stored form
  FieldText<30> answerCommand;     // stored form
  FieldText<30> originateCommand;  // stored form
  FieldText<30> telephoneNumber;   // written as held, backslashes single
};

// Letters a-z and the Nordic æ, ø, å (code page 865) to capitals; every
// other byte unchanged. The length never changes.
std::string UpperNordic(std::string_view text);
// Every backslash doubled; the result cut at DOUBLED_TEXT_LIMIT bytes.
constexpr std::size_t DOUBLED_TEXT_LIMIT = 255;
std::string DoubleBackslashes(std::string_view text);
// Every run of two or more backslashes shown as one. Not the inverse of
// DoubleBackslashes: four stored backslashes (two typed) show as one.
std::string CollapseBackslashes(std::string_view text);

enum class BatchSide : std::uint8_t { ANSWER, ORIGINATE };

// Splits batch-file bytes into lines the way the settings are read back:
// a line ends at CR, and an LF right after that CR is skipped; a lone LF is
// part of the line; Ctrl-Z (0x1A) ends the text; a line keeps its first
// BATCH_LINE_LIMIT bytes and the rest up to its CR is skipped. Bytes can be
// fed in pieces of any size.
constexpr std::size_t BATCH_LINE_LIMIT = 255;
class BatchLineReader {
 public:
  using LineSink = std::function<void(std::string_view line)>;

  explicit BatchLineReader(LineSink sink) : sink_(std::move(sink)) {}
  void Feed(std::string_view bytes);
  // The physical end of the file: hands over an unfinished last line.
  void Finish();
  // True once Ctrl-Z was seen; later bytes are ignored.
  bool ended() const { return ended_; }

 private:
  // Hands the line over and starts the next.
  void EndLine();

  LineSink sink_;
  std::array<char, BATCH_LINE_LIMIT> line_;  // the line's first lineLength_ bytes
  std::size_t lineLength_ = 0;
  bool lineOpen_ = false;  // bytes arrived since the last line end
  bool afterCarriageReturn_ = false;
  bool ended_ = false;
};

// Takes the settings one line holds. A key word counts anywhere in the line
// and in any letter case; its value is the rest of the line after the key
// word and the one character that follows it, in the line's own case. The
// answer file gives MODEMNAME, PREINIT, DIAL, SPEED, PORTADD and PORTIRQ; the
// originate file DIAL and NUMBER. Every line that has a key word assigns its
// field again, so the last one wins.
void ApplyBatchLine(ModemConfig& config, BatchSide side, std::string_view line);
// ApplyBatchLine for every line of a whole file's bytes.
void ApplyBatchText(ModemConfig& config, BatchSide side, std::string_view bytes);

// The whole file for one side: 13 lines, each ending in CR LF.
std::string BuildBatchFile(const ModemConfig& config, BatchSide side);
// The value NETINFO is set to: -M_P, -M_I, -M_B and -M_D switches, the last
// holding the modem script for that side.
std::string BuildNetInfo(const ModemConfig& config, BatchSide side);

// Who made this program; ends both banners and the second line of each batch
// file. Free of the seven key words, which would otherwise be read back.
inline constexpr std::string_view MAKERS_NOTICE = "(Linux edition)";

}  // namespace veldrin
