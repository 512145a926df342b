// What every program of the set does alike around its own work: --help
// prints the program's usage on standard output, --version its name and
// version, and either ends the program with status 0; and at the end, output
// that could not be written is a failure, as with any other command-line
// tool.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>

namespace platform {

enum class StandardOption { NONE, HELP, VERSION };

// --help or --version as the first argument; anything else belongs to the
// program itself (tintra's two file names, klavonex's own options).
StandardOption FindStandardOption(int argc, const char* const* argv);

// The version of the set, the same for every program ("1.1.0").
const char* ProgramVersion();

// Answers --help with `usage` and --version with "PROGRAM VERSION" on `out`.
// The exit status when one of them was asked for: 0 (RunProgram then tells
// whether standard output could be written). Nothing, and nothing printed,
// for any other command line.
std::optional<int> AnswerStandardOption(int argc, const char* const* argv, const char* program,
                                        const char* usage, std::FILE* out);

// An argument the program does not take: "PROGRAM: unexpected argument
// 'ARG'" and "Try 'PROGRAM --help'." on standard error; gives the status 2.
int UnexpectedArgument(const char* program, const char* argument);

// The whole of every program's main: answers --help and --version with
// `usage` (null: `body` answers them itself), else runs `body`. Then it makes
// sure standard output was written and closed: a failed write or close is
// told as "PROGRAM: write error: REASON" on standard error, and a status of
// 0 becomes 1.
int RunProgram(int argc, const char* const* argv, const char* program, const char* usage,
               const std::function<int()>& body);

}  // namespace platform
