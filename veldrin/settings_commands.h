// veldrin for scripts: --show prints the settings the batch files hold,
// --set changes some of them and writes both files exactly as leaving the
// edit menu with Q does after typing the same values.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace veldrin {

// Status of a command line the program does not take.
constexpr int EXIT_USAGE = 2;

// Runs `args` (the command line without the program's name, not empty) on
// the batch files under `directory`. Settings go to `out`; warnings, errors
// and usage mistakes to `err`. Gives the exit status: 0 done, 2 a usage
// mistake (nothing read or written), and for a batch file that cannot be
// opened, read or written the same status as the dialogue.
int RunSettingsCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                       const std::string& directory = ".");

}  // namespace veldrin
