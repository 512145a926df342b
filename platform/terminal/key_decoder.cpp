#include "platform/terminal/key_decoder.h"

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

}  // namespace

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
    } else if (lead == CODE_ESCAPE) {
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
  // ESC [ M and three bytes: an X10 mouse report.
  if (pending_.size() >= 3 && pending_[2] == 'M') {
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
