#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <vector>

namespace platform {
namespace {

// Keys without a character and their PC scan codes: alone, with Shift, with
// Ctrl and with Alt.
enum NamedKey : std::uint8_t {
  UP,
  DOWN,
  RIGHT,
  LEFT,
  HOME,
  END,
  INSERT,
  DELETE,
  PAGE_UP,
  PAGE_DOWN,
  CENTER,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  NO_KEY,
};
constexpr std::array<std::array<std::uint8_t, 4>, NO_KEY> SCAN_CODES = {{
    {SCAN_UP, 72, 141, 152},         // Up
    {SCAN_DOWN, 80, 145, 160},       // Down
    {SCAN_RIGHT, 77, 116, 157},      // Right
    {SCAN_LEFT, 75, 115, 155},       // Left
    {SCAN_HOME, 71, 119, 151},       // Home
    {SCAN_END, 79, 117, 159},        // End
    {SCAN_INSERT, 82, 146, 162},     // Insert
    {SCAN_DELETE, 83, 147, 163},     // Delete
    {SCAN_PAGE_UP, 73, 132, 153},    // Page Up
    {SCAN_PAGE_DOWN, 81, 118, 161},  // Page Down
    {SCAN_CENTER, 76, 143, 76},      // keypad 5
    {SCAN_F1, 84, 94, 104},          // F1
    {SCAN_F2, 85, 95, 105},          // F2
    {SCAN_F3, 86, 96, 106},          // F3
    {SCAN_F4, 87, 97, 107},          // F4
    {SCAN_F5, 88, 98, 108},          // F5
    {SCAN_F6, 89, 99, 109},          // F6
    {SCAN_F7, 90, 100, 110},         // F7
    {SCAN_F8, 91, 101, 111},         // F8
    {SCAN_F9, 92, 102, 112},         // F9
    {SCAN_F10, 93, 103, 113},        // F10
    {SCAN_F11, 135, 137, 139},       // F11
    {SCAN_F12, 136, 138, 140},       // F12
}};

// The keypad in application mode: ESC O j .. ESC O y.
constexpr std::string_view KEYPAD_CHARACTERS = "*+,-./0123456789";

bool IsParameter(char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediate(char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool IsFinal(char c) {
  return c >= 0x40 && c <= 0x7E;
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl). Ctrl wins over
// Alt, Alt over Shift, as on the PC keyboard.
KeyPress NamedKeyPress(NamedKey key, int modifier) {
  int bits = modifier > 1 ? modifier - 1 : 0;
  int column = (bits & 4) ? 2 : (bits & 2) ? 3 : (bits & 1) ? 1 : 0;
  return KeyPress{0, SCAN_CODES[key][column], SCAN_CODES[key][0]};
}

// The final letter of ESC [ ... or ESC O ...
NamedKey KeyOfFinal(char final) {
  switch (final) {
    case 'A':
      return UP;
    case 'B':
      return DOWN;
    case 'C':
      return RIGHT;
    case 'D':
      return LEFT;
    case 'H':
      return HOME;
    case 'F':
      return END;
    case 'E':
    case 'G':  // keypad 5 on the Linux console
      return CENTER;
    case 'P':
      return F1;
    case 'Q':
      return F2;
    case 'R':
      return F3;
    case 'S':
      return F4;
    default:
      return NO_KEY;
  }
}

// The number of ESC [ n ~.
NamedKey KeyOfTilde(int number) {
  switch (number) {
    case 1:
    case 7:
      return HOME;
    case 2:
      return INSERT;
    case 3:
      return DELETE;
    case 4:
    case 8:
      return END;
    case 5:
      return PAGE_UP;
    case 6:
      return PAGE_DOWN;
    case 11:
      return F1;
    case 12:
      return F2;
    case 13:
      return F3;
    case 14:
      return F4;
    case 15:
      return F5;
    case 17:
      return F6;
    case 18:
      return F7;
    case 19:
      return F8;
    case 20:
      return F9;
    case 21:
      return F10;
    case 23:
      return F11;
    case 24:
      return F12;
    default:
      return NO_KEY;  // 200 and 201 mark a paste; nothing else is a key
  }
}

// Alt with a letter or digit: its PC scan code, or 0.
std::uint8_t AltScanCode(char c) {
  constexpr std::string_view ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr std::uint8_t FIRST[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  for (int r = 0; r < 3; ++r) {
    std::size_t at = ROWS[r].find(c);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(FIRST[r] + at);
  }
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  return 0;
}

// Bytes in the UTF-8 character that `lead` starts; 0 when it starts none.
std::size_t Utf8Length(std::uint8_t lead) {
  return lead >= 0xF0 && lead <= 0xF4   ? 4
         : lead >= 0xE0 && lead <= 0xEF ? 3
         : lead >= 0xC2 && lead <= 0xDF ? 2
                                        : 0;
}

// The numbers of a parameter string, "1;5" -> {1, 5}; an empty one is 0.
std::vector<int> Numbers(std::string_view body) {
  std::vector<int> numbers{0};
  for (char c : body) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9' && numbers.back() < 10000) {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

// ESC [ and ESC O for the 8-bit CSI and SS3 bytes, which never start a
// UTF-8 character; anything else as it is.
std::string SevenBitForm(std::string_view bytes) {
  if (!bytes.empty() && static_cast<std::uint8_t>(bytes[0]) == 0x9B) {
    return "\x1b[" + std::string(bytes.substr(1));
  }
  if (!bytes.empty() && static_cast<std::uint8_t>(bytes[0]) == 0x8F) {
    return "\x1bO" + std::string(bytes.substr(1));
  }
  return std::string(bytes);
}

// A keypad key in application mode, ESC O j .. ESC O y or ESC O X.
bool IsKeypadForm(std::string_view bytes) {
  return bytes.size() == 3 && bytes.substr(0, 2) == "\x1bO" &&
         ((bytes[2] >= 'j' && bytes[2] <= 'y') || bytes[2] == 'X');
}

// What a terminfo key capability is to the decoder.
enum class Capability : std::uint8_t {
  IGNORED,  // left to the rest of the decoder
  NO_KEY,   // read whole, means nothing
  KEY,
};

// xterm's modifier numbers (1 + 1 Shift, 2 Alt, 4 Ctrl) of the function
// keys past F12 as ncurses numbers them: F13-F24 Shift, F25-F36 Ctrl,
// F37-F48 Ctrl-Shift, F49-F60 Alt, F61-F63 Alt-Shift.
constexpr int FUNCTION_KEY_MODIFIERS[] = {1, 2, 5, 6, 3, 4};

// The key a terminfo key capability names: the standard ones, the shifted
// ones (kLFT) and ncurses' extended ones with xterm's modifier number
// (kUP, kDN, kLFT5, kHOM3 ...).
Capability CapabilityKey(std::string_view name, std::string_view bytes, KeyPress& key) {
  if (name == "kmous") return Capability::IGNORED;  // the start of a mouse report
  // The keypad's characters, also in application mode.
  struct KeypadCharacter {
    std::string_view name;
    char character;
  };
  constexpr KeypadCharacter KEYPAD[] = {
      {"kpADD", '+'}, {"kpSUB", '-'}, {"kpMUL", '*'}, {"kpDIV", '/'},
      {"kpDOT", '.'}, {"kpCMA", ','}, {"kpZRO", '0'},
  };
  for (const KeypadCharacter& k : KEYPAD) {
    if (name == k.name) {
      key = KeyPress{static_cast<std::uint8_t>(k.character), 0, 0};
      return Capability::KEY;
    }
  }
  if (name.size() == 3 && name.substr(0, 2) == "kp" && name[2] >= '0' && name[2] <= '9') {
    key = KeyPress{static_cast<std::uint8_t>(name[2]), 0, 0};
    return Capability::KEY;
  }
  // Any other key with the bytes of a keypad character types that character.
  if (IsKeypadForm(bytes)) return Capability::IGNORED;

  if (name == "kbs") {
    key = KeyPress{CODE_BACKSPACE, 0, 0};
    return Capability::KEY;
  }
  if (name == "kent") {
    key = KeyPress{CODE_ENTER, 0, 0};
    return Capability::KEY;
  }
  if (name.substr(0, 4) == "kcbt") {  // back-tab, and the Linux console's second one
    key = KeyPress{0, SCAN_SHIFT_TAB, SCAN_SHIFT_TAB};
    return Capability::KEY;
  }
  if (name.size() >= 3 && name.substr(0, 2) == "kf") {
    int number = 0;
    for (char c : name.substr(2)) {
      if (c < '0' || c > '9') return Capability::NO_KEY;
      number = number * 10 + (c - '0');
    }
    if (number == 0) number = 10;  // F0 is F10 where a terminal has it
    if (number > 63) return Capability::NO_KEY;
    key = NamedKeyPress(static_cast<NamedKey>(F1 + (number - 1) % 12),
                        FUNCTION_KEY_MODIFIERS[(number - 1) / 12]);
    return Capability::KEY;
  }
  struct Named {
    std::string_view name;
    NamedKey key;
    int modifier;
  };
  constexpr Named STANDARD[] = {
      {"kcuu1", UP, 1},      {"kcud1", DOWN, 1},     {"kcuf1", RIGHT, 1},  {"kcub1", LEFT, 1},
      {"khome", HOME, 1},    {"kend", END, 1},       {"kich1", INSERT, 1}, {"kdch1", DELETE, 1},
      {"kpp", PAGE_UP, 1},   {"knp", PAGE_DOWN, 1},  {"kb2", CENTER, 1},   {"kbeg", CENTER, 1},
      {"kp5", CENTER, 1},    {"ka1", HOME, 1},       {"ka2", UP, 1},       {"ka3", PAGE_UP, 1},
      {"kb1", LEFT, 1},      {"kb3", RIGHT, 1},      {"kc1", END, 1},      {"kc2", DOWN, 1},
      {"kc3", PAGE_DOWN, 1}, {"kri", UP, 2},         {"kind", DOWN, 2},    {"kll", END, 1},
      {"kprv", PAGE_UP, 1},  {"knxt", PAGE_DOWN, 1},
  };
  for (const Named& n : STANDARD) {
    if (name == n.name) {
      key = NamedKeyPress(n.key, n.modifier);
      return Capability::KEY;
    }
  }
  // Shifted and modified: a base name, then nothing (Shift) or a modifier
  // number from 2 to 8.
  constexpr std::pair<std::string_view, NamedKey> MODIFIED[] = {
      {"kUP", UP},       {"kDN", DOWN},       {"kRIT", RIGHT},  {"kLFT", LEFT},
      {"kHOM", HOME},    {"kEND", END},       {"kIC", INSERT},  {"kDC", DELETE},
      {"kPRV", PAGE_UP}, {"kNXT", PAGE_DOWN}, {"kBEG", CENTER},
  };
  for (const auto& [base, named] : MODIFIED) {
    if (name.substr(0, base.size()) != base) continue;
    std::string_view rest = name.substr(base.size());
    if (rest.empty()) {
      key = NamedKeyPress(named, 2);
      return Capability::KEY;
    }
    if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '8') {
      key = NamedKeyPress(named, rest[0] - '0');
      return Capability::KEY;
    }
  }
  return Capability::NO_KEY;
}

}  // namespace

KeyDecoder::KeyDecoder(CodePage page, const std::vector<KeyString>& terminalKeys,
                       TypedText typedText)
    : page_(page), typedText_(typedText) {
  auto keys = std::make_shared<TerminalKeys>();
  for (const KeyString& string : terminalKeys) {
    const std::string bytes = SevenBitForm(string.bytes);
    // A string of one byte, or one that starts with a character, is what
    // it is: Backspace stays Backspace where a terminal's Left sends ^H.
    if (bytes.size() < 2) continue;
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if ((lead >= 0x20 && lead < 0x7F) || (lead >= 0xC2 && lead <= 0xF4)) continue;
    TerminalKey entry;
    entry.bytes = bytes;
    const Capability capability = CapabilityKey(string.capability, bytes, entry.key);
    if (capability == Capability::IGNORED) continue;
    entry.isKey = capability == Capability::KEY;
    entry.named = entry.isKey;
    if (!entry.isKey) {
      // A key the programs have no name for (Find, Help ...) is still what
      // the xterm forms read in its bytes when they read one key there, as
      // ESC [ 1 ~ is Home; otherwise it is dropped whole.
      KeyDecoder plain(page);
      plain.Feed(bytes);
      plain.Resolve();
      KeyPress first;
      KeyPress second;
      entry.isKey = plain.NextKey(first) && !plain.NextKey(second);
      entry.key = first;
    }
    keys->sorted.push_back(entry);
  }
  // Of several capabilities with the same bytes, the first that names a key
  // of ours counts (kend over kll where a terminal gives both to End), else
  // the first.
  std::stable_sort(keys->sorted.begin(), keys->sorted.end(),
                   [](const TerminalKey& a, const TerminalKey& b) {
                     return a.bytes != b.bytes ? a.bytes < b.bytes : a.named && !b.named;
                   });
  keys->sorted.erase(
      std::unique(keys->sorted.begin(), keys->sorted.end(),
                  [](const TerminalKey& a, const TerminalKey& b) { return a.bytes == b.bytes; }),
      keys->sorted.end());
  for (const TerminalKey& entry : keys->sorted) {
    keys->leads[static_cast<std::uint8_t>(entry.bytes[0])] = true;
    keys->longest = std::max(keys->longest, entry.bytes.size());
  }
  if (!keys->sorted.empty()) terminalKeys_ = std::move(keys);
}

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  Decode(false);
}

void KeyDecoder::Resolve() {
  Decode(true);
  skipping_ = Skip::NONE;  // what comes after a pause is new input
}

bool KeyDecoder::NextKey(KeyPress& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

bool KeyDecoder::NextMouse(MouseReport& report) {
  if (mouse_.empty()) return false;
  report = mouse_.front();
  mouse_.pop_front();
  return true;
}

bool KeyDecoder::NextPositionReport(int& row, int& column) {
  if (reports_.empty()) return false;
  row = reports_.front().first;
  column = reports_.front().second;
  reports_.pop_front();
  return true;
}

void KeyDecoder::Decode(bool resolve) {
  while (!pending_.empty()) {
    auto lead = static_cast<std::uint8_t>(pending_[0]);
    if (skipping_ != Skip::NONE) {
      SkipRest();
      continue;
    }
    if (lead == 0x9B || lead == 0x8F) {
      pending_.replace(0, 1, lead == 0x9B ? "\x1b[" : "\x1bO");
      continue;
    }
    if (terminalKeys_ != nullptr && terminalKeys_->leads[lead]) {
      const Match match = DecodeTerminalKey(resolve);
      if (match == Match::WAIT) return;
      if (match == Match::TAKEN) continue;
    }
    if (lead == CODE_ESCAPE) {
      if (!DecodeEscape(resolve)) return;
    } else if (lead < 0x80) {
      keys_.push_back(KeyPress{lead, 0, 0});
      pending_.erase(0, 1);
    } else if (typedText_ == TypedText::LOCALE ? !DecodeLocaleCharacter(resolve)
                                               : !DecodeUtf8(resolve)) {
      return;
    }
  }
}

KeyDecoder::Match KeyDecoder::DecodeTerminalKey(bool resolve) {
  // While the mouse is on, ESC [ M starts a mouse report; while a position
  // report is awaited, ESC [ row ; column R is that report.
  if (mouseReporting_ && pending_.compare(0, 3, "\x1b[M") == 0) return Match::NONE;
  const std::vector<TerminalKey>& sorted = terminalKeys_->sorted;
  auto less = [](const TerminalKey& entry, std::string_view bytes) { return entry.bytes < bytes; };
  // Whether the bytes so far begin a longer string: then its rest may still come.
  if (!resolve && pending_.size() < terminalKeys_->longest) {
    auto next = std::lower_bound(sorted.begin(), sorted.end(), std::string_view(pending_), less);
    if (next != sorted.end() && next->bytes.size() > pending_.size() &&
        next->bytes.compare(0, pending_.size(), pending_) == 0) {
      return Match::WAIT;
    }
  }
  for (std::size_t length = std::min(pending_.size(), terminalKeys_->longest); length >= 2;
       --length) {
    const std::string_view start(pending_.data(), length);
    auto at = std::lower_bound(sorted.begin(), sorted.end(), start, less);
    if (at == sorted.end() || at->bytes != start) continue;
    if (reportAwaited_ && start.substr(0, 2) == "\x1b[" && start.back() == 'R') {
      return Match::NONE;
    }
    if (at->isKey) keys_.push_back(at->key);
    pending_.erase(0, length);
    return Match::TAKEN;
  }
  return Match::NONE;
}

void KeyDecoder::DropUnfinished(std::size_t length, bool resolve) {
  if (!resolve) {
    skipping_ = IsIntermediate(pending_[length - 1]) ? Skip::INTERMEDIATES : Skip::PARAMETERS;
  }
  pending_.erase(0, length);
}

void KeyDecoder::SkipRest() {
  std::size_t i = 0;
  while (i < pending_.size()) {
    const char c = pending_[i];
    if (IsParameter(c) && skipping_ == Skip::PARAMETERS) {
      ++i;
    } else if (IsIntermediate(c)) {
      skipping_ = Skip::INTERMEDIATES;
      ++i;
    } else {
      // The final byte ends it; any other byte is no part of it and is read
      // as usual.
      if (IsFinal(c)) ++i;
      skipping_ = Skip::NONE;
      break;
    }
  }
  pending_.erase(0, i);
}

bool KeyDecoder::DecodeEscape(bool resolve) {
  if (pending_.size() < 2) {
    if (!resolve) return false;
    keys_.push_back(KeyPress{CODE_ESCAPE, 0, 0});
    pending_.erase(0, 1);
    return true;
  }
  const char second = pending_[1];
  if (second == '[') return DecodeCsi(resolve);
  if (second == 'O') return DecodeSs3(resolve);
  auto byte = static_cast<std::uint8_t>(second);
  if (byte < 0x20 || byte == 0x7F) {
    // Escape, then a control key (another Escape starts over).
    keys_.push_back(KeyPress{CODE_ESCAPE, 0, 0});
    pending_.erase(0, 1);
    return true;
  }
  if (byte < 0x80) {
    // Alt with a printable key: a letter or digit has its PC scan code,
    // anything else means nothing.
    std::uint8_t scan = AltScanCode(second);
    if (scan != 0) keys_.push_back(KeyPress{0, scan, 0});
    pending_.erase(0, 2);
    return true;
  }
  // Alt with a character beyond ASCII: dropped whole.
  std::size_t length = 1 + std::max<std::size_t>(Utf8Length(byte), 1);
  if (pending_.size() < length && !resolve) return false;
  pending_.erase(0, length);
  return true;
}

bool KeyDecoder::DecodeSs3(bool resolve) {
  // ESC O, an optional modifier number, one final byte; intermediate bytes
  // make a sequence that means no key.
  std::size_t i = 2;
  while (i < pending_.size() && IsParameter(pending_[i])) ++i;
  const std::size_t parametersEnd = i;
  while (i < pending_.size() && IsIntermediate(pending_[i])) ++i;
  if (i >= pending_.size()) {
    if (!resolve && i <= LONGEST_SEQUENCE) return false;
    // Nothing followed: ESC O was Alt-O, typed.
    if (i == 2) keys_.push_back(KeyPress{0, AltScanCode('o'), 0});
    DropUnfinished(i, resolve);
    return true;
  }
  const char final = pending_[i];
  if (!IsFinal(final)) {  // broken off: the prefix is dropped
    pending_.erase(0, i);
    return true;
  }
  if (i > LONGEST_SEQUENCE || parametersEnd != i) {
    pending_.erase(0, i + 1);
    return true;
  }
  const std::vector<int> numbers = Numbers(std::string_view(pending_).substr(2, i - 2));
  pending_.erase(0, i + 1);
  if (final == 'M') {
    keys_.push_back(KeyPress{CODE_ENTER, 0, 0});  // keypad Enter
  } else if (final == 'I') {
    keys_.push_back(KeyPress{CODE_TAB, 0, 0});
  } else if (final == 'X') {
    keys_.push_back(KeyPress{'=', 0, 0});
  } else if (final >= 'j' && final <= 'y') {
    keys_.push_back(KeyPress{static_cast<std::uint8_t>(KEYPAD_CHARACTERS[final - 'j']), 0, 0});
  } else if (NamedKey key = KeyOfFinal(final); key != NO_KEY) {
    keys_.push_back(NamedKeyPress(key, numbers.back() > 0 ? numbers.back() : 1));
  }
  return true;
}

bool KeyDecoder::DecodeCsi(bool resolve) {
  // ESC [ [ A..E: F1 to F5 on the Linux console.
  if (pending_.size() >= 3 && pending_[2] == '[') {
    if (pending_.size() < 4) {
      if (resolve) pending_.erase(0, 3);
      return resolve;
    }
    char letter = pending_[3];
    if (letter >= 'A' && letter <= 'E') {
      keys_.push_back(NamedKeyPress(static_cast<NamedKey>(F1 + (letter - 'A')), 1));
    }
    pending_.erase(0, 4);
    return true;
  }
  // ESC [ M and three bytes: an X10 mouse report, while the mouse is on.
  if (mouseReporting_ && pending_.size() >= 3 && pending_[2] == 'M') {
    if (pending_.size() < 6) {
      if (resolve) pending_.clear();
      return resolve;
    }
    int code = static_cast<std::uint8_t>(pending_[3]) - 32;
    int column = static_cast<std::uint8_t>(pending_[4]) - 33;
    int row = static_cast<std::uint8_t>(pending_[5]) - 33;
    pending_.erase(0, 6);
    PushMouse(code, (code & 3) != 3, row, column);
    return true;
  }

  // ESC [ parameters intermediates final
  std::size_t i = 2;
  while (i < pending_.size() && IsParameter(pending_[i])) ++i;
  while (i < pending_.size() && IsIntermediate(pending_[i])) ++i;
  if (i >= pending_.size()) {
    if (!resolve && i <= LONGEST_SEQUENCE) return false;
    DropUnfinished(i, resolve);  // never finished: dropped whole
    return true;
  }
  const char final = pending_[i];
  if (!IsFinal(final)) {  // broken off by a byte that is no part of it
    pending_.erase(0, i);
    return true;
  }
  if (i > LONGEST_SEQUENCE) {
    pending_.erase(0, i + 1);
    return true;
  }
  const std::string body = pending_.substr(2, i - 2);
  pending_.erase(0, i + 1);

  const std::vector<int> numbers = Numbers(body);
  if (!body.empty() && body[0] == '<') {
    // SGR mouse: ESC [ < button ; column ; row M (press) or m (release).
    if ((final == 'M' || final == 'm') && numbers.size() == 3) {
      PushMouse(numbers[0], final == 'M', numbers[2] - 1, numbers[1] - 1);
    }
    return true;
  }
  if (!body.empty() && (body[0] < '0' || body[0] > ';')) return true;  // private: dropped

  const int modifier = numbers.size() > 1 ? numbers[1] : 1;
  if (final == 'R' && numbers.size() == 2 && reportAwaited_) {
    reports_.emplace_back(numbers[0], numbers[1]);
    reportAwaited_ = false;
  } else if (final == 'M' && numbers.size() == 3) {
    // urxvt's mouse report: ESC [ button+32 ; column ; row M.
    int code = numbers[0] - 32;
    PushMouse(code, (code & 3) != 3, numbers[2] - 1, numbers[1] - 1);
  } else if (final == 'Z') {
    keys_.push_back(KeyPress{0, SCAN_SHIFT_TAB, SCAN_SHIFT_TAB});
  } else if (final == '~') {
    NamedKey key = KeyOfTilde(numbers[0]);
    if (key != NO_KEY) keys_.push_back(NamedKeyPress(key, modifier));
  } else if (NamedKey key = KeyOfFinal(final); key != NO_KEY) {
    keys_.push_back(NamedKeyPress(key, modifier));
  }
  return true;
}

void KeyDecoder::PushMouse(int buttonCode, bool pressed, int row, int column) {
  MouseReport report;
  report.pressed = pressed;
  report.motion = (buttonCode & 32) != 0;
  report.row = row;
  report.column = column;
  if ((buttonCode & (64 | 128)) != 0) {
    report.button = MouseReport::OTHER;
  } else {
    constexpr MouseReport::Button LOW_BITS[] = {MouseReport::LEFT, MouseReport::MIDDLE,
                                                MouseReport::RIGHT, MouseReport::ANY};
    report.button = LOW_BITS[buttonCode & 3];
  }
  mouse_.push_back(report);
}

bool KeyDecoder::DecodeUtf8(bool resolve) {
  auto lead = static_cast<std::uint8_t>(pending_[0]);
  std::size_t length = Utf8Length(lead);
  if (length == 0) {  // not a lead byte
    pending_.erase(0, 1);
    return true;
  }
  char32_t character = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= pending_.size()) {
      if (resolve) pending_.erase(0, k);
      return resolve;
    }
    auto next = static_cast<std::uint8_t>(pending_[k]);
    if ((next & 0xC0) != 0x80) {  // broken character: drop its start
      pending_.erase(0, k);
      return true;
    }
    character = (character << 6) | (next & 0x3F);
  }
  pending_.erase(0, length);
  std::uint8_t byte = 0;
  if (TypedCharacterToCodePage(page_, character, byte)) keys_.push_back(KeyPress{byte, 0, 0});
  return true;
}

// A character of the locale's own set (ISO-8859-1 and the like, whose
// terminals send æ as the one byte e6): a byte it does not know is dropped,
// and an unfinished one is dropped whole at a pause.
bool KeyDecoder::DecodeLocaleCharacter(bool resolve) {
  wchar_t wide = 0;
  std::mbstate_t state{};
  const std::size_t length = std::mbrtowc(&wide, pending_.data(), pending_.size(), &state);
  if (length == static_cast<std::size_t>(-2)) {
    if (resolve) pending_.clear();
    return resolve;
  }
  if (length == static_cast<std::size_t>(-1) || length == 0) {
    pending_.erase(0, 1);
    return true;
  }
  pending_.erase(0, length);
  std::uint8_t byte = 0;
  if (TypedCharacterToCodePage(page_, static_cast<char32_t>(wide), byte)) {
    keys_.push_back(KeyPress{byte, 0, 0});
  }
  return true;
}

}  // namespace platform
