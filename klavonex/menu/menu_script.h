// The menu file: every box, text, entry and action of the editor.
//
// KLAVONEX.MNU is read once at start into a MenuScript of significant lines,
// and each stored line is read once into a Directive: its kind, its tokens
// and its line number. Layout, drawing, the click handler, the verbs and the
// menu checker all work from the directives. Lines never change after
// loading, so a token is a view into its stored line and stays valid as long
// as the script does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "klavonex/menu/menu_language.h"

namespace klavonex {

constexpr char MENU_FILE_NAME[] = "KLAVONEX.MNU";
// The box the editor opens first; every menu file defines it.
constexpr char START_BOX[] = "start";
// Significant lines are fewer than this; a file reaching it is refused.
constexpr std::uint16_t MENU_LINE_LIMIT = 2000;
// Characters kept of one significant line, newline included; longer lines
// are stored cut to this length.
constexpr std::size_t MENU_LINE_CHARS = 119;
// A longer physical line is read as several lines.
constexpr std::size_t PHYSICAL_LINE_CHARS = 198;
// BOX lines past this many are not indexed and so never open.
constexpr std::uint16_t BOX_LIMIT = 256;
// A box name longer than this never matches.
constexpr std::size_t BOX_NAME_LIMIT = 91;

// One significant line, from its first non-blank character, with its newline
// when the file had one.
struct MenuLine {
  std::array<char, MENU_LINE_CHARS + 1> text{};  // NUL-terminated
  std::uint8_t length = 0;
  // Where it came from, for messages about the file: the 1-based line of the
  // file, and whether the line was longer than what was kept of it.
  std::uint32_t fileLine = 0;
  bool cut = false;
};

// Where one token lies in its stored line.
struct TokenSpan {
  std::uint8_t start = 0;
  std::uint8_t length = 0;
};

// A stored line read into words. Obtained from the script each time it is
// needed; it points into the script and lives no longer than it.
struct Directive {
  DirectiveKind kind = DirectiveKind::NONE;
  std::uint16_t line = 0;             // its number in the MenuScript
  std::string_view text;              // the stored line
  std::span<const TokenSpan> tokens;  // every token of the line, the keyword first

  // Token i of the line (0: the keyword); empty past the last one. A token
  // is never empty, so an empty view means it is missing.
  std::string_view Token(std::size_t i) const {
    return i < tokens.size() ? text.substr(tokens[i].start, tokens[i].length) : std::string_view{};
  }
  std::string_view Keyword() const { return Token(0); }
  // Argument i, the token after the keyword counted from 0.
  std::string_view Argument(std::size_t i) const { return Token(i + 1); }
  std::size_t ArgumentCount() const { return tokens.empty() ? 0 : tokens.size() - 1; }
};

// The loaded menu file; read-only once LoadMenuScript succeeded. Line
// numbers everywhere are indexes into `lines`.
struct MenuScript {
  std::array<MenuLine, MENU_LINE_LIMIT> lines{};
  std::uint16_t lineCount = 0;
  // Line numbers of the lines whose first token is BOX, in file order.
  std::array<std::uint16_t, BOX_LIMIT> boxIndex{};
  std::uint16_t boxCount = 0;
  // Where each indexed BOX line holds its name (length 0: none): boxes are
  // looked up by name at every press and every check.
  std::array<TokenSpan, BOX_LIMIT> boxNames{};
  // The tokens of every line, line after line; firstToken[n] is where line
  // n's begin, firstToken[n + 1] where they end.
  std::vector<TokenSpan> tokens;
  std::vector<std::uint32_t> firstToken;
  std::vector<DirectiveKind> kinds;  // of every line

  // The text of a stored line; empty for a number past the last line, so
  // that readers find no token there.
  std::string_view Line(std::size_t number) const {
    if (number >= lineCount) return {};
    return std::string_view(lines[number].text.data(), lines[number].length);
  }
  // The directive of a stored line; DirectiveKind::NONE without tokens for a
  // number past the last line.
  Directive DirectiveAt(std::size_t number) const;
  // The name of box definition i of boxIndex; empty when its BOX line has
  // no second token.
  std::string_view BoxName(std::size_t i) const {
    return std::string_view(lines[boxIndex[i]].text.data() + boxNames[i].start, boxNames[i].length);
  }
};

enum class MenuLoadResult : std::uint8_t {
  LOADED = 0,
  CANNOT_OPEN = 1,  // missing or unreadable
  TOO_BIG = 2,      // MENU_LINE_LIMIT significant lines or more
  TOO_SHORT = 3,    // fewer than 2 significant lines
};

// Reads a menu file's bytes into `script`, replacing what it held.
MenuLoadResult LoadMenuScript(MenuScript& script, std::span<const std::uint8_t> bytes);
// The same for the menu file at `path`.
MenuLoadResult LoadMenuScript(MenuScript& script, const std::string& path);
// The console message for a result; empty when there is none to print.
const char* MenuLoadMessage(MenuLoadResult result);

// Reads the token of `text` that starts at or after `position` into `token`
// and returns the position just after it; 0 when no token is left (end of
// line, a ';' comment, or a quote that is never closed).
std::uint16_t ReadToken(std::string_view text, std::uint16_t position, std::string_view& token);

// Layout width of a text token in cells: field codes count with their field
// widths; 0 for the whole text when it holds an unknown or cut-off code.
std::uint16_t TextWidth(std::string_view token);

// A number of the menu file: optional blanks and sign, then decimal digits
// up to the first non-digit; no digits give 0. Very long numbers saturate.
long ParseNumber(std::string_view token);

// True when the two words are equal without regard to ASCII letter case.
bool SameWord(std::string_view a, std::string_view b);

}  // namespace klavonex
