// The rescue file: the bank in memory written to disk when the editor is
// ended from outside (Ctrl-C, a signal, a closed terminal) while it holds
// work that no bank file has, so that hours of loading are not lost.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "klavonex/bank/bank.h"

namespace klavonex {

// RESCUE.SFX, then RESCUE1.SFX up to RESCUE99.SFX: every name fits the
// 12-character file-name field, so the file loads back with LOADALL.
constexpr int RESCUE_NUMBERS = 99;

struct RescueOutcome {
  bool written = false;
  std::string path;  // the file written, or the folder it was meant for
  int error = 0;     // errno of the failed step; EEXIST when every name is taken
  // The file is larger than Load bank takes: only klavonex-bank reads it.
  bool overLoadLimit = false;
  // The places tried first, where it could not be written, with the errno.
  std::vector<std::pair<std::string, int>> refused;
};

// Writes the bank in the layout SAVEALL gives it, whatever its size, as a
// new file in `directory` under the first free rescue name. Never replaces
// a file, and leaves nothing behind when it fails.
RescueOutcome WriteRescueFile(SampleBank& bank, const std::string& directory);

// The same in the first of `places` where it can be written; a place that
// does not exist yet is made first (private to the user).
RescueOutcome WriteRescueFile(SampleBank& bank, const std::vector<std::string>& places);

// Where a rescue file may go, in order: the folder the editor started in,
// the user's state folder ($XDG_STATE_HOME/klavonex when that is an
// absolute path, else ~/.local/state/klavonex), and the temporary folder
// ($TMPDIR when absolute, else /tmp). Null or empty values count as unset.
std::vector<std::string> RescuePlaces(const std::string& startDirectory, const char* stateHome,
                                      const char* home, const char* temporary);
// The same from this process's environment.
std::vector<std::string> RescuePlaces(const std::string& startDirectory);

// The line that tells the user where the bank went, or why it could not be
// written anywhere; for a file Load bank refuses, a second line with the
// command that gets its samples back.
std::string RescueMessage(const RescueOutcome& outcome);

}  // namespace klavonex
