// The one reader of what a terminal sends: keys, mouse reports and cursor
// position reports, decoded from raw bytes for both interactive programs.
//
// Keys come out the PC way (keys.h). Every complete escape sequence is
// read whole: CSI with parameters and modifiers, SS3 (keypad keys in
// application mode), Alt with a key, mouse reports (X10 and SGR) and
// bracketed-paste markers.
// A sequence that means no key is dropped, so its bytes never turn into
// typed characters.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/terminal/code_page.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/terminal_charset.h"

namespace platform {

struct MouseReport {
  enum Button : std::uint8_t {
    LEFT,
    MIDDLE,
    RIGHT,
    ANY,    // an X10 release, which does not say which button came up
    OTHER,  // the wheel and extra buttons
  };
  Button button = LEFT;
  bool pressed = false;
  bool motion = false;  // the pointer moved with this button down (or none)
  int row = 0;          // 0-based cell
  int column = 0;
};

class KeyDecoder {
 public:
  // A sequence with more bytes than this before its final byte is garbage,
  // not a key: it is dropped whole, whether it arrives at once or in pieces.
  static constexpr std::size_t LONGEST_SEQUENCE = 32;

  // `typedText` says how characters beyond ASCII arrive: in UTF-8, or in
  // the character set of the locale in force (read with mbrtowc).
  explicit KeyDecoder(CodePage page, TypedText typedText = TypedText::UTF8)
      : page_(page), typedText_(typedText) {}

  void Feed(std::string_view bytes);
  // Nothing more arrived after an Escape, an unfinished sequence or a
  // partial character: a lone Escape is the Escape key, ESC O is Alt-O,
  // anything else unfinished is dropped.
  void Resolve();
  // True while the bytes so far end in an unfinished sequence.
  bool waiting() const { return !pending_.empty() || skipping_ != Skip::NONE; }
  // Whether a cursor position report (ESC [ row ; column R) is awaited: the
  // program has asked where the cursor is (ESC [ 6 n). The first one that
  // comes while awaited is the answer, for NextPositionReport, and ends the
  // wait; at any other time the same bytes are the key they also spell, F3
  // with modifiers (Shift-F3 is ESC [ 1 ; 2 R).
  void AwaitPositionReport(bool awaited) { reportAwaited_ = awaited; }

  bool NextKey(KeyPress& key);
  bool NextMouse(MouseReport& report);
  bool NextPositionReport(int& row, int& column);

 private:
  void Decode(bool resolve);
  // Each consumes one sequence at the start of pending_; false when it is
  // incomplete and more bytes may still come.
  bool DecodeEscape(bool resolve);
  bool DecodeSs3(bool resolve);
  bool DecodeCsi(bool resolve);
  bool DecodeUtf8(bool resolve);
  bool DecodeLocaleCharacter(bool resolve);
  // Drops the first `length` bytes, an unfinished sequence: at a pause, all
  // there is of it; otherwise the start of one too long to be a key, whose
  // rest is then dropped as it comes.
  void DropUnfinished(std::size_t length, bool resolve);
  // Drops what pending_ holds of a sequence whose start was too long.
  void SkipRest();
  void PushMouse(int buttonCode, bool pressed, int row, int column);

  CodePage page_;
  TypedText typedText_;
  std::string pending_;
  // After the start of a sequence too long to be a key: the rest of it is
  // dropped as it comes, up to and with its final byte. Its parameter bytes
  // may still come until an intermediate byte has.
  enum class Skip : std::uint8_t { NONE, PARAMETERS, INTERMEDIATES };
  Skip skipping_ = Skip::NONE;
  bool reportAwaited_ = false;
  std::deque<KeyPress> keys_;
  std::deque<MouseReport> mouse_;
  std::deque<std::pair<int, int>> reports_;
};

}  // namespace platform
