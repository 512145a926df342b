// Reading and saving the two batch files: BATCH/MODEMRX.BAT (answer side) and
// BATCH/MODEMTX.BAT (originate side) under a base directory. The folder and
// file names are found whatever their letter case, and a file is saved under
// the name it was found by.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "veldrin/modem_config.h"

namespace veldrin {

enum class BatchStatus : std::uint8_t { OK, CANNOT_OPEN, READ_FAILED, WRITE_FAILED, CANCELLED };

struct BatchResult {
  BatchStatus status = BatchStatus::OK;
  BatchSide side = BatchSide::ANSWER;  // the file a failure concerns
  int errorNumber = 0;                 // errno of READ_FAILED and WRITE_FAILED, never 0 then

  bool ok() const { return status == BatchStatus::OK; }
};

// The name shown to the user, in the DOS form: "BATCH\MODEMRX.BAT".
std::string_view BatchFileName(BatchSide side);
// Where the file is on disk under `directory`, letter case as found.
std::string BatchFilePath(const std::string& directory, BatchSide side);

// Fills `config` from the answer file, then from the originate file. Stops at
// the first file that cannot be opened (CANNOT_OPEN) or read (READ_FAILED);
// what was read before stays in `config`.
BatchResult ReadModemConfig(ModemConfig& config, const std::string& directory = ".");

// Rewrites both files in full. Each is written to a temporary file beside it
// and both are complete before either replaces its old file, so a failure
// while writing leaves both old files as they were and a failure never
// leaves a truncated file. When `cancelled` says so once both are written,
// neither replaces its old file (CANCELLED): a break during the save leaves
// both files as they were.
BatchResult WriteModemBatchFiles(const ModemConfig& config, const std::string& directory = ".",
                                 const std::function<bool()>& cancelled = {});

// The message for a failed result, without the program's prefix:
// "Cannot open BATCH\MODEMRX.BAT", or for read and write failures the file,
// the error number and its description.
std::string BatchErrorText(const BatchResult& result);

}  // namespace veldrin
