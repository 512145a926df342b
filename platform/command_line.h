// The two options every program of the set answers alike: --help prints the
// program's usage on standard output, --version its name and version, and
// either ends the program with status 0.
#pragma once

#include <cstdio>
#include <optional>

namespace platform {

enum class StandardOption { NONE, HELP, VERSION };

// --help or --version as the first argument; anything else belongs to the
// program itself (tintra's two file names, klavonex's own options).
StandardOption FindStandardOption(int argc, const char* const* argv);

// The version of the set, the same for every program ("1.1.0").
const char* ProgramVersion();

// Answers --help with `usage` and --version with "PROGRAM VERSION" on `out`.
// The exit status when one of them was asked for: 0, or 1 when `out` could
// not be written. Nothing, and nothing printed, for any other command line.
std::optional<int> AnswerStandardOption(int argc, const char* const* argv, const char* program,
                                        const char* usage, std::FILE* out);

}  // namespace platform
