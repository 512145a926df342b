// The tintra program: command line, messages and exit status, around the
// in-memory remap and the shared file services.
#pragma once

#include <cstdio>

namespace tintra {

// Runs the whole program with `argv[1]` as the source and `argv[2]` as the
// destination (further arguments are ignored). Every message goes to `out`.
// Returns the process exit status: 1 after any error it reports, else 0.
int RunTintra(int argc, const char* const* argv, std::FILE* out);

}  // namespace tintra
