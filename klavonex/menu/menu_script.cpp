#include "klavonex/menu/menu_script.h"

#include <cstring>
#include <vector>

#include "platform/files.h"

namespace klavonex {
namespace {

constexpr char CTRL_Z = 0x1A;

bool IsBlank(char c) {
  return c == ' ' || c == '\n' || c == '\t';
}

char UpperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Stores the part of one physical line after its leading blanks when it is
// significant: at least 4 characters (newline included), no ';' first.
void StoreIfSignificant(MenuScript& script, std::string_view physical) {
  std::size_t start = 0;
  while (start < physical.size() && IsBlank(physical[start])) ++start;
  std::string_view rest = physical.substr(start);
  // The line is a C string: a NUL byte ends it.
  rest = rest.substr(0, rest.find('\0'));
  if (rest.size() < 4 || rest[0] == ';') return;
  MenuLine& line = script.lines[script.lineCount++];
  std::size_t kept = rest.size() < MENU_LINE_CHARS ? rest.size() : MENU_LINE_CHARS;
  std::memcpy(line.text.data(), rest.data(), kept);
  line.text[kept] = '\0';
  line.length = static_cast<std::uint8_t>(kept);
}

}  // namespace

MenuLoadResult LoadMenuScript(MenuScript& script, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadWholeFile(path, bytes)) return MENU_CANNOT_OPEN;

  // Text mode as the file was written on DOS: carriage returns vanish and
  // Ctrl-Z ends the file.
  std::string text;
  text.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    if (b == CTRL_Z) break;
    if (b != '\r') text += static_cast<char>(b);
  }

  std::size_t pos = 0;
  while (script.lineCount < MENU_LINE_LIMIT && pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    if (end - pos > PHYSICAL_LINE_CHARS) end = pos + PHYSICAL_LINE_CHARS;
    StoreIfSignificant(script, std::string_view(text).substr(pos, end - pos));
    pos = end;
  }
  // The limit counts even when nothing follows the last line.
  if (script.lineCount >= MENU_LINE_LIMIT) return MENU_TOO_BIG;
  if (script.lineCount < 2) return MENU_TOO_SHORT;

  for (std::uint16_t n = 0; n < script.lineCount; ++n) {
    std::string_view token;
    if (ReadToken(script.Line(n), 0, token) != 0 && SameWord(token, "BOX") &&
        script.boxCount < BOX_LIMIT) {
      script.boxIndex[script.boxCount++] = n;
    }
  }
  return MENU_LOADED;
}

const char* MenuLoadMessage(MenuLoadResult result) {
  switch (result) {
    case MENU_CANNOT_OPEN:
      return "ERROR - Could not open menu file 'test.mnu'\n ";
    case MENU_TOO_BIG:
      return "ERROR - Menu file 'test.mnu' is to big\n";
    case MENU_LOADED:
    case MENU_TOO_SHORT:
      break;
  }
  return "";
}

std::uint16_t ReadToken(std::string_view text, std::uint16_t position, std::string_view& token) {
  const std::size_t length = text.size();
  if (position >= length) return 0;
  std::size_t p = position;
  while (p < length && IsBlank(text[p])) ++p;
  if (p >= length || text[p] == ';') return 0;

  std::size_t n;
  if (text[p] == '\'' || text[p] == '"') {
    // Either quote character closes a quoted token.
    std::size_t close = text.find_first_of("'\"", p + 1);
    if (close == std::string_view::npos) return 0;
    n = close - p + 1;
  } else {
    n = 0;
    while (p + n < length && !IsBlank(text[p + n])) ++n;
  }
  token = text.substr(p, n);
  return static_cast<std::uint16_t>(p + n);
}

std::uint16_t TextWidth(std::string_view token) {
  unsigned width = 0;
  for (std::size_t i = 0; i < token.size();) {
    char c = token[i];
    if (c == '\'') {
      ++i;
      continue;
    }
    if (c != '{') {
      ++width;
      ++i;
      continue;
    }
    if (i + 1 >= token.size()) return 0;
    std::size_t chars;  // the code's characters, its '{' included
    unsigned cells;
    switch (token[i + 1]) {
      case 'A':
        chars = 5, cells = 1;
        break;
      case 'B':
      case 'F':
        chars = 4, cells = 0;
        break;
      case 'C':
        chars = 2, cells = 12;
        break;
      case 'N':
        chars = 3, cells = 12;
        break;
      case 'S':
        chars = 3, cells = 10;
        break;
      case 'R':
        chars = 4, cells = 10;
        break;
      case 'T':
        chars = 2, cells = 10;
        break;
      case 'P':
        chars = 2, cells = 30;
        break;
      default:
        return 0;
    }
    if (i + chars > token.size()) return 0;
    width += cells;
    i += chars;
  }
  return static_cast<std::uint16_t>(width);
}

long ParseNumber(std::string_view token) {
  constexpr long SATURATION = 999999999;
  std::size_t i = 0;
  while (i < token.size() && IsBlank(token[i])) ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  long value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = value * 10 + (token[i] - '0');
    if (value > SATURATION) value = SATURATION;
  }
  return negative ? -value : value;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperCase(a[i]) != UpperCase(b[i])) return false;
  }
  return true;
}

}  // namespace klavonex
