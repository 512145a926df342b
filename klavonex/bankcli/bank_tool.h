// klavonex-bank: the editor's sound banks from the command line, for scripts
// and builds. Every command reads and writes bank files with the editor's
// own bank code; outputs are saved atomically.
#pragma once

#include <cstdio>

namespace klavonex::banktool {

// Runs the program: argv[1] is the command (list, extract, build, verify,
// diff) or --help / --version. Results go to `out`, messages of failures to
// `err` as "klavonex-bank: FILE: what is wrong". Returns the exit status:
// 0 done, 1 a failure (or, for verify and diff, problems or differences
// found), 2 a usage error (or a bank diff cannot read).
// `askedForHelp`: the command's help was asked for (klavonex-bank help
// COMMAND), whatever follows it.
int RunBankTool(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                bool askedForHelp = false);

}  // namespace klavonex::banktool
