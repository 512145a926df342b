/*
 * Turns the bytes of a menu file into a MenuScript in two passes. First the text is cleaned as DOS
 * text mode would clean it, cut into physical lines of at most PHYSICAL_LINE_CHARS characters, and
 * each significant line is stored. Only when the load is not refused does ReadDirectives tokenize
 * every stored line and index the BOX lines. ReadToken, TextWidth, ParseNumber and SameWord are
 * the shared readers of stored lines, their tokens and their words.
 */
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
  // ASCII only: 'a' (97) becomes 'A' (65), and every other byte, code page 437 letters included,
  // is left as it is.
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Stores the part of one physical line after its leading blanks when it is
// significant: at least 4 characters (newline included), no ';' first.
// `split` tells that the physical line goes on in the next piece.
void StoreIfSignificant(MenuScript& script, std::string_view physical, std::uint32_t fileLine,
                        bool split) {
  // Examples: "  BOX x\n" is stored as "BOX x\n" (6 characters), "BOX\n" just reaches 4 and is
  // kept, and "ab\n" or a line of only blanks is dropped.
  std::size_t start = 0;
  while (start < physical.size() && IsBlank(physical[start])) ++start;
  std::string_view rest = physical.substr(start);
  // The line is a C string: a NUL byte ends it.
  rest = rest.substr(0, rest.find('\0'));
  if (rest.size() < 4 || rest[0] == ';') return;
  // Writes lines[lineCount] without a bound check; the caller stops before lineCount reaches
  // MENU_LINE_LIMIT.
  MenuLine& line = script.lines[script.lineCount++];
  // A rest of 150 characters keeps 119 and is marked cut. The text array has MENU_LINE_CHARS + 1
  // cells, so the NUL at text[119] fits, and 119 fits the 8-bit length.
  std::size_t kept = rest.size() < MENU_LINE_CHARS ? rest.size() : MENU_LINE_CHARS;
  std::memcpy(line.text.data(), rest.data(), kept);
  line.text[kept] = '\0';
  line.length = static_cast<std::uint8_t>(kept);
  line.fileLine = fileLine;
  line.cut = split || kept < rest.size();
}

// Reads every stored line into its tokens and indexes the BOX lines.
void ReadDirectives(MenuScript& script) {
  script.tokens.clear();
  // One leading 0, so that line n's tokens run from firstToken[n] to firstToken[n + 1]; the vector
  // ends with lineCount + 1 entries.
  script.firstToken.assign(1, 0);
  script.kinds.clear();
  for (std::uint16_t n = 0; n < script.lineCount; ++n) {
    std::string_view text = script.Line(n);
    std::string_view token;
    DirectiveKind kind = DirectiveKind::NONE;
    // ReadToken returns 0 only when no token is left, because a token always ends at least one
    // character in. The first token decides the kind, and a line without any token stays NONE.
    // Offsets fit 8 bits because a stored line holds at most 119 characters.
    for (std::uint16_t pos = 0; (pos = ReadToken(text, pos, token)) != 0;) {
      if (kind == DirectiveKind::NONE) kind = DirectiveKindOf(token);
      script.tokens.push_back(TokenSpan{static_cast<std::uint8_t>(token.data() - text.data()),
                                        static_cast<std::uint8_t>(token.size())});
    }
    script.firstToken.push_back(static_cast<std::uint32_t>(script.tokens.size()));
    script.kinds.push_back(kind);
    // A BOX line past BOX_LIMIT keeps its BOX kind but gets no index entry. A BOX without a second
    // token gets the empty span, which reads as no name.
    if (kind == DirectiveKind::BOX && script.boxCount < BOX_LIMIT) {
      const std::uint32_t words = script.firstToken[n + 1] - script.firstToken[n];
      const TokenSpan name = words > 1 ? script.tokens[script.firstToken[n] + 1] : TokenSpan{};
      script.boxNames[script.boxCount] = name;
      script.boxIndex[script.boxCount++] = n;
    }
  }
}

}  // namespace

MenuLoadResult LoadMenuScript(MenuScript& script, std::span<const std::uint8_t> bytes) {
  // Whatever was loaded before is forgotten; lines past lineCount are never read.
  script.lineCount = 0;
  script.boxCount = 0;
  script.tokens.clear();
  script.firstToken.clear();
  script.kinds.clear();
  // Text mode as the file was written on DOS: carriage returns vanish and
  // Ctrl-Z ends the file.
  const char* rest = reinterpret_cast<const char*>(bytes.data());
  const char* const ctrlZ =
      bytes.empty() ? nullptr : static_cast<const char*>(std::memchr(rest, CTRL_Z, bytes.size()));
  const char* const textEnd = ctrlZ != nullptr ? ctrlZ : rest + bytes.size();
  std::string text;
  text.reserve(static_cast<std::size_t>(textEnd - rest));
  // Every carriage return is dropped, not only one before a newline: "A\r\nB" and "A\rB\n" both
  // lose their '\r'.
  while (rest < textEnd) {
    const void* cr = std::memchr(rest, '\r', static_cast<std::size_t>(textEnd - rest));
    const char* const stop = cr != nullptr ? static_cast<const char*>(cr) : textEnd;
    text.append(rest, stop);
    rest = stop + (stop < textEnd ? 1 : 0);
  }

  std::size_t pos = 0;
  std::uint32_t fileLine = 1;
  // A 500-character line without a newline becomes pieces of 198, 198 and 104. fileLine rises only
  // after a piece that ends in '\n', so all three pieces share one file line.
  while (script.lineCount < MENU_LINE_LIMIT && pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    const bool split = end - pos > PHYSICAL_LINE_CHARS;
    if (split) end = pos + PHYSICAL_LINE_CHARS;
    StoreIfSignificant(script, std::string_view(text).substr(pos, end - pos), fileLine, split);
    if (text[end - 1] == '\n') ++fileLine;
    pos = end;
  }
  // The limit counts even when nothing follows the last line.
  if (script.lineCount >= MENU_LINE_LIMIT) return MenuLoadResult::TOO_BIG;
  if (script.lineCount < 2) return MenuLoadResult::TOO_SHORT;
  // A refused load leaves the token vectors empty, so DirectiveAt then gives NONE for every line.
  ReadDirectives(script);
  return MenuLoadResult::LOADED;
}

MenuLoadResult LoadMenuScript(MenuScript& script, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadWholeFile(path, bytes)) return MenuLoadResult::CANNOT_OPEN;
  return LoadMenuScript(script, bytes);
}

Directive MenuScript::DirectiveAt(std::size_t number) const {
  Directive directive;
  if (number >= lineCount || number >= kinds.size()) return directive;
  directive.line = static_cast<std::uint16_t>(number);
  directive.text = Line(number);
  directive.tokens = std::span<const TokenSpan>(tokens).subspan(
      firstToken[number], firstToken[number + 1] - firstToken[number]);
  directive.kind = kinds[number];
  return directive;
}

const char* MenuLoadMessage(MenuLoadResult result) {
  switch (result) {
    case MenuLoadResult::CANNOT_OPEN:
      return "ERROR - Could not open menu file 'test.mnu'\n ";
    case MenuLoadResult::TOO_BIG:
      return "ERROR - Menu file 'test.mnu' is to big\n";
    case MenuLoadResult::LOADED:
    case MenuLoadResult::TOO_SHORT:
      break;
  }
  return "";
}

// Example: "TEXT 'a b' x" read from position 4 skips the blank, reads "'a b'" and returns 10. A
// ';' ends the line only where a token would start; inside a word it is part of the word.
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

// Quotes add nothing wherever they stand, so "'Hi'" is 2 wide. A field code adds its table's cells
// and skips its chars.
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
    const FieldCodeAt at = ReadFieldCode(token, i);
    if (!at.WithinToken()) return 0;
    width += at.code->cells;
    i += at.code->chars;
  }
  return static_cast<std::uint16_t>(width);
}

// Each digit is clamped at once, so a long number never overflows. "12345678901" gives 999999999,
// "-7x" gives -7, and "+" gives 0. A blank between the sign and the digits ends the number.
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
