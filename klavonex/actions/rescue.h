// The rescue file: the bank in memory written to disk when the editor is
// ended from outside (Ctrl-C, a signal, a closed terminal) while it holds
// work that no bank file has, so that hours of loading are not lost.
#pragma once

#include <string>

#include "klavonex/bank/bank.h"

namespace klavonex {

// RESCUE.SFX, then RESCUE1.SFX up to RESCUE99.SFX: every name fits the
// 12-character file-name field, so the file loads back with LOADALL.
constexpr int RESCUE_NUMBERS = 99;

struct RescueOutcome {
  bool written = false;
  std::string path;  // the file written, or the folder it was meant for
  int error = 0;     // errno of the failed step; EEXIST when every name is taken
};

// Writes the bank in the layout SAVEALL gives it, whatever its size, as a
// new file in `directory` under the first free rescue name. Never replaces
// a file, and leaves nothing behind when it fails.
RescueOutcome WriteRescueFile(SampleBank& bank, const std::string& directory);

// The one line that tells the user where the bank went, or why it could not
// be written.
std::string RescueMessage(const RescueOutcome& outcome);

}  // namespace klavonex
