#include "veldrin/keyboard.h"

#include <array>
#include <vector>

#include "veldrin/code_page.h"

namespace veldrin {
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
    {72, 72, 141, 152},    // Up
    {80, 80, 145, 160},    // Down
    {77, 77, 116, 157},    // Right
    {75, 75, 115, 155},    // Left
    {71, 71, 119, 151},    // Home
    {79, 79, 117, 159},    // End
    {82, 82, 146, 162},    // Insert
    {83, 83, 147, 163},    // Delete
    {73, 73, 132, 153},    // Page Up
    {81, 81, 118, 161},    // Page Down
    {76, 76, 143, 76},     // keypad 5
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
}};

constexpr std::size_t LONGEST_SEQUENCE = 32;

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl). Ctrl wins over
// Alt, Alt over Shift, as on the PC keyboard.
std::uint8_t ScanCode(NamedKey key, int modifier) {
  int bits = modifier > 1 ? modifier - 1 : 0;
  int column = (bits & 4) ? 2 : (bits & 2) ? 3 : (bits & 1) ? 1 : 0;
  return SCAN_CODES[key][column];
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
      return NO_KEY;
  }
}

// Alt with a letter or digit: ESC followed by the character.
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

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  Decode(false);
}

void KeyDecoder::Resolve() {
  Decode(true);
}

bool KeyDecoder::NextKey(KeyPress& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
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
    if (lead == KEY_ESCAPE) {
      if (!DecodeEscape(resolve)) return;
    } else if (lead < 0x80) {
      keys_.push_back(KeyPress{lead, 0});
      pending_.erase(0, 1);
    } else if (!DecodeUtf8(resolve)) {
      return;
    }
  }
}

bool KeyDecoder::DecodeEscape(bool resolve) {
  // An unfinished sequence that nothing completes was the Escape key itself,
  // followed by whatever was typed after it.
  auto lone_escape = [&] {
    if (!resolve) return false;
    keys_.push_back(KeyPress{KEY_ESCAPE, 0});
    pending_.erase(0, 1);
    return true;
  };
  if (pending_.size() < 2) return lone_escape();
  const char second = pending_[1];

  if (second == 'O') {
    if (pending_.size() < 3) return lone_escape();
    NamedKey key = KeyOfFinal(pending_[2]);
    if (key != NO_KEY) keys_.push_back(KeyPress{0, ScanCode(key, 1)});
    pending_.erase(0, 3);
    return true;
  }
  if (second != '[') {
    std::uint8_t scan = AltScanCode(second);
    if (scan != 0) {
      keys_.push_back(KeyPress{0, scan});
      pending_.erase(0, 2);
    } else {
      keys_.push_back(KeyPress{KEY_ESCAPE, 0});
      pending_.erase(0, 1);
    }
    return true;
  }

  // ESC [ [ A..E: F1 to F5 on the Linux console.
  if (pending_.size() >= 3 && pending_[2] == '[') {
    if (pending_.size() < 4) return lone_escape();
    char letter = pending_[3];
    if (letter >= 'A' && letter <= 'E') {
      keys_.push_back(KeyPress{0, ScanCode(static_cast<NamedKey>(F1 + (letter - 'A')), 1)});
    }
    pending_.erase(0, 4);
    return true;
  }

  // ESC [ parameters intermediates final
  std::size_t i = 2;
  while (i < pending_.size() && pending_[i] >= 0x30 && pending_[i] <= 0x3F) ++i;
  while (i < pending_.size() && pending_[i] >= 0x20 && pending_[i] <= 0x2F) ++i;
  if (i >= pending_.size()) {
    if (i > LONGEST_SEQUENCE) {  // garbage, not a sequence: drop it
      pending_.clear();
      return true;
    }
    return lone_escape();
  }
  const char final = pending_[i];
  const std::string body = pending_.substr(2, i - 2);
  pending_.erase(0, i + (final >= 0x40 && final <= 0x7E ? 1 : 0));
  if (final < 0x40 || final > 0x7E) return true;                       // malformed: dropped
  if (!body.empty() && (body[0] < '0' || body[0] > ';')) return true;  // private: dropped

  std::vector<int> numbers{0};
  for (char c : body) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9' && numbers.back() < 10000) {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  const int modifier = numbers.size() > 1 ? numbers[1] : 1;
  if (final == 'R' && numbers.size() == 2) {
    reports_.emplace_back(numbers[0], numbers[1]);
  } else if (final == 'Z') {
    keys_.push_back(KeyPress{0, 15});  // Shift-Tab
  } else if (final == '~') {
    NamedKey key = KeyOfTilde(numbers[0]);
    if (key != NO_KEY) keys_.push_back(KeyPress{0, ScanCode(key, modifier)});
  } else {
    NamedKey key = KeyOfFinal(final);
    if (key != NO_KEY) keys_.push_back(KeyPress{0, ScanCode(key, modifier)});
  }
  return true;
}

bool KeyDecoder::DecodeUtf8(bool resolve) {
  auto lead = static_cast<std::uint8_t>(pending_[0]);
  std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                                                      : 0;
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
  if (TypedCharacterToCodePage(character, byte)) keys_.push_back(KeyPress{byte, 0});
  return true;
}

LineEdit LineEditor::Append(std::string_view text) {
  LineEdit edit;
  std::size_t room = limit_ - typed_.size();
  edit.appended = std::string(text.substr(0, room));
  typed_ += edit.appended;
  return edit;
}

LineEdit LineEditor::Apply(KeyPress key) {
  LineEdit edit;
  if (key.extended()) return edit;
  switch (key.code) {
    case KEY_ENTER:
      edit.finished = true;
      return edit;
    case KEY_BACKSPACE:
    case KEY_DELETE_CHAR:
    case KEY_CTRL_S:
      if (!typed_.empty()) {
        typed_.pop_back();
        edit.erased = 1;
      }
      return edit;
    case KEY_ESCAPE:
    case KEY_CTRL_A:
      edit.erased = typed_.size();
      typed_.clear();
      return edit;
    case KEY_CTRL_D:
      if (typed_.size() < previous_.size()) return Append(previous_.substr(typed_.size(), 1));
      return edit;
    case KEY_CTRL_F:
      if (typed_.size() < previous_.size()) return Append(previous_.substr(typed_.size()));
      return edit;
    default:
      if (key.code < 0x20) return edit;  // other control keys do nothing
      char c = static_cast<char>(key.code);
      return Append(std::string_view(&c, 1));
  }
}

}  // namespace veldrin
