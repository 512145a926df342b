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

enum CheckSeverity : std::uint8_t { CHECK_ERROR, CHECK_WARNING };

// What a diagnostic is about; each kind has one severity.
enum CheckKind : std::uint8_t {
  // Errors: the editor refuses the file, or a part of it cannot work.
  CHECK_NO_START_BOX,
  CHECK_TOO_MANY_LINES,
  CHECK_TOO_FEW_LINES,
  CHECK_MALFORMED_LINE,   // a box with it cannot open
  CHECK_EMPTY_BOX,        // no row or nothing wide
  CHECK_BOX_TOO_BIG,
  CHECK_UNKNOWN_BOX,      // OPEN, HELP or a box a verb or condition opens
  CHECK_UNCLOSED_QUOTE,
  CHECK_UNKNOWN_VERB,
  CHECK_MISSING_ARGUMENT, // a verb or HELP without what it needs
  CHECK_BELONGS_TO_NOTHING,
  CHECK_UNNAMED_BOX,
  // Warnings: the editor goes on, but something is never seen or done.
  CHECK_UNREACHABLE_BOX,
  CHECK_DUPLICATE_BOX,
  CHECK_TOO_MANY_BOXES,
  CHECK_TOO_MANY_ENTRIES,
  CHECK_LINE_CUT,
  CHECK_UNKNOWN_FIELD_CODE,
  CHECK_AT_OUTSIDE_BOX,
  CHECK_UNKNOWN_KEYWORD,
  CHECK_UNKNOWN_CONDITION,
  CHECK_NEVER_PERFORMED,
  CHECK_OUTSIDE_ANY_BOX,
};

CheckSeverity SeverityOf(CheckKind kind);

struct MenuDiagnostic {
  std::uint32_t fileLine = 0;  // 1-based line of the file
  CheckKind kind = CHECK_NO_START_BOX;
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
