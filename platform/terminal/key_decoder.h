// The one reader of what a terminal sends: keys, mouse reports and cursor
// position reports, decoded from raw bytes for both interactive programs.
//
// Keys come out the PC way (keys.h). The key strings of the terminal's own
// terminfo entry are read first, each as the key its capability names;
// then every complete escape sequence of the xterm kind is read whole: CSI
// with parameters and modifiers, SS3 (keypad keys in application mode), Alt
// with a key, mouse reports (X10 while mouse reporting is on, and SGR) and
// bracketed-paste markers. The 8-bit CSI and SS3 bytes count as ESC [ and
// ESC O.
// A sequence that means no key is dropped, so its bytes never turn into
// typed characters.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// One key string of a terminal's terminfo entry: the capability's name
// ("kcuu1", "kf13", "kLFT5") and the bytes the key sends.
struct KeyString {
  std::string capability;
  std::string bytes;
};

class KeyDecoder {
 public:
  // A sequence with more bytes than this before its final byte is garbage,
  // not a key: it is dropped whole, whether it arrives at once or in pieces.
  static constexpr std::size_t LONGEST_SEQUENCE = 32;

  // `terminalKeys`: the key strings of the terminal's terminfo entry. Of
  // several with the same bytes, the first that names a key counts. Strings
  // of one byte, or that start with a character, stay the characters they
  // are; a keypad key that sends a keypad character in application mode
  // (ESC O q) keeps typing it. `typedText` says how characters beyond ASCII
  // arrive: in UTF-8, or in the character set of the locale in force (read
  // with mbrtowc).
  explicit KeyDecoder(CodePage page, const std::vector<KeyString>& terminalKeys = {},
                      TypedText typedText = TypedText::UTF8);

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
  // Whether the program has switched the terminal's mouse reports on. Only
  // then is ESC [ M the start of an X10 mouse report; otherwise it is the
  // key the terminal's entry names (F1 on SCO consoles) or nothing, and the
  // bytes after it are typed. Off at first.
  void SetMouseReporting(bool on) { mouseReporting_ = on; }

  bool NextKey(KeyPress& key);
  bool NextMouse(MouseReport& report);
  bool NextPositionReport(int& row, int& column);

 private:
  // One of the terminal's own key strings, sorted by its bytes.
  struct TerminalKey {
    std::string bytes;
    bool isKey = false;  // false: a string that means no key here, dropped whole
    bool named = false;  // the capability names the key, not its xterm form
    KeyPress key;
  };
  struct TerminalKeys {
    std::vector<TerminalKey> sorted;
    std::array<bool, 256> leads{};  // the first bytes of those strings
    std::size_t longest = 0;
  };
  enum class Match : std::uint8_t { NONE, TAKEN, WAIT };

  void Decode(bool resolve);
  // The longest of the terminal's own key strings at the start of pending_.
  Match DecodeTerminalKey(bool resolve);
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
  // Shared by copies: a decoder is made afresh whenever its input starts over.
  std::shared_ptr<const TerminalKeys> terminalKeys_;
  std::string pending_;
  // After the start of a sequence too long to be a key: the rest of it is
  // dropped as it comes, up to and with its final byte. Its parameter bytes
  // may still come until an intermediate byte has.
  enum class Skip : std::uint8_t { NONE, PARAMETERS, INTERMEDIATES };
  Skip skipping_ = Skip::NONE;
  bool reportAwaited_ = false;
  bool mouseReporting_ = false;
  std::deque<KeyPress> keys_;
  std::deque<MouseReport> mouse_;
  std::deque<std::pair<int, int>> reports_;
};

}  // namespace platform
