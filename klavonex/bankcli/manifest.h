// The build manifest of klavonex-bank: plain text, one line per slot,
//   SLOT FILE [FROM]
// SLOT 0..68; FILE relative to the manifest's folder, a raw sample used whole
// when its name contains ".RAW" in any letter case, else a bank file whose
// entry FROM (default SLOT) is taken as LOAD takes it. `#` starts a comment,
// blank lines are ignored, a slot named twice is a fault.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace klavonex::banktool {

struct ManifestLine {
  int lineNumber = 0;
  std::uint16_t slot = 0;
  std::string file;
  bool raw = false;
  std::uint16_t from = 0;  // the bank file's entry; SLOT unless given
};

struct ManifestFault {
  int lineNumber = 0;
  std::string text;
};

// True when a file name marks a raw sample: ".RAW" in any letter case.
bool NamesRawSample(std::string_view file);

// The slot lines of a manifest; every fault found goes to `faults`.
std::vector<ManifestLine> ReadManifest(std::string_view text, std::vector<ManifestFault>& faults);

}  // namespace klavonex::banktool
