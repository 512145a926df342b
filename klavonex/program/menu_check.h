// The menu-file checker (`klavonex --check`): reads a menu with the editor's
// own loader, directives and layout, and tells what the editor would do
// wrong or silently ignore, by the line of the file it comes from.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace klavonex {

enum class CheckSeverity : std::uint8_t { ERROR, WARNING };

// What a diagnostic is about; each kind has one severity.
enum class CheckKind : std::uint8_t {
  // Errors: the editor refuses the file, or a part of it cannot work.
  NO_START_BOX,
  TOO_MANY_LINES,
  TOO_FEW_LINES,
  MALFORMED_LINE,  // a box with it cannot open
  EMPTY_BOX,       // no row or nothing wide
  BOX_TOO_BIG,
  UNKNOWN_BOX,  // OPEN, HELP or a box a verb or condition opens
  UNCLOSED_QUOTE,
  UNKNOWN_VERB,
  MISSING_ARGUMENT,  // a verb or HELP without what it needs
  BELONGS_TO_NOTHING,
  UNNAMED_BOX,
  // Warnings: the editor goes on, but something is never seen or done.
  UNREACHABLE_BOX,
  DUPLICATE_BOX,
  TOO_MANY_BOXES,
  TOO_MANY_ENTRIES,
  LINE_CUT,
  UNKNOWN_FIELD_CODE,
  AT_OUTSIDE_BOX,
  UNKNOWN_KEYWORD,
  UNKNOWN_CONDITION,
  NEVER_PERFORMED,
  OUTSIDE_ANY_BOX,
  CTRL_Z_ENDS_FILE,  // lines after a Ctrl-Z, which the editor never reads
  UTF8_TEXT,         // a text written in UTF-8, drawn as code page 437
};

CheckSeverity SeverityOf(CheckKind kind);

struct MenuDiagnostic {
  std::uint32_t fileLine = 0;  // 1-based line of the file
  CheckKind kind = CheckKind::NO_START_BOX;
  std::string message;
};

struct MenuScript;

// The diagnostics for a menu file's bytes, in file order.
std::vector<MenuDiagnostic> CheckMenu(std::span<const std::uint8_t> bytes);
// The same for a script that loaded.
std::vector<MenuDiagnostic> CheckMenuScript(const MenuScript& script);

// `klavonex --check [FILE]`: checks FILE (null: the menu file the editor
// would read), prints one line per diagnostic and a summary on `out`, and
// gives the exit status: 0 without errors, 1 with errors, 2 when the file
// cannot be read (told on `err`).
int RunMenuCheck(const char* path, std::FILE* out, std::FILE* err);

}  // namespace klavonex
