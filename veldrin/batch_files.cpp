/*
 * Reads the two batch files chunk by chunk into a line reader that applies every line to the
 * config, the answer side first. It writes both files through atomic writers and commits them only
 * once both temporary files are complete and no cancellation is reported. Every outcome comes back
 * as a BatchResult that holds a status, the side concerned and an error number. BatchErrorText
 * turns that result into the user's message, naming the DOS form of the file rather than the path
 * found on disk.
 */
#include "veldrin/batch_files.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace veldrin {
namespace {

constexpr std::size_t READ_CHUNK = 64 * 1024;

// Substitutes EIO when errno was left at 0, so READ_FAILED and WRITE_FAILED always carry a nonzero
// number. A short read from a file that shrank may set no errno at all.
BatchResult Failure(BatchStatus status, BatchSide side, int errorNumber) {
  BatchResult result;
  result.status = status;
  result.side = side;
  result.errorNumber = errorNumber != 0 ? errorNumber : EIO;
  return result;
}

BatchResult ReadSide(ModemConfig& config, const std::string& directory, BatchSide side) {
  platform::InputFile file;
  if (!file.Open(BatchFilePath(directory, side))) {
    // The error number stays 0 here; BatchErrorText prints no number for CANNOT_OPEN.
    BatchResult result;
    result.status = BatchStatus::CANNOT_OPEN;
    result.side = side;
    return result;
  }
  std::uint64_t length = 0;
  // errno is cleared before each call so a stale value from an earlier call is never reported;
  // when the call sets none, Failure supplies EIO.
  errno = 0;
  if (!file.Length(length)) return Failure(BatchStatus::READ_FAILED, side, errno);

  BatchLineReader reader([&](std::string_view line) { ApplyBatchLine(config, side, line); });
  std::vector<char> chunk(READ_CHUNK);
  // The length is taken once, before the loop. A 150 KiB file is read as 64, 64 and 22 KiB. The
  // loop also stops early once the reader reports that it has ended, leaving the rest unread.
  for (std::uint64_t offset = 0; offset < length && !reader.ended();) {
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(READ_CHUNK, length - offset));
    errno = 0;
    std::size_t got = file.ReadAt(offset, chunk.data(), want);
    // A file that shrank while being read counts as a failed read too.
    if (got != want) return Failure(BatchStatus::READ_FAILED, side, errno);
    reader.Feed(std::string_view(chunk.data(), got));
    offset += got;
  }
  // Finish runs after the last chunk, including when the loop stopped early.
  reader.Finish();
  return BatchResult{};
}

}  // namespace

std::string_view BatchFileName(BatchSide side) {
  // The backslash form is only for display; BatchFilePath builds the path with forward slashes.
  return side == BatchSide::ANSWER ? "BATCH\\MODEMRX.BAT" : "BATCH\\MODEMTX.BAT";
}

std::string BatchFilePath(const std::string& directory, BatchSide side) {
  std::string relative = side == BatchSide::ANSWER ? "BATCH/MODEMRX.BAT" : "BATCH/MODEMTX.BAT";
  // An empty directory means the current one, and a slash is added only when missing: "games"
  // gives "games/BATCH/MODEMRX.BAT", while "/x/" stays "/x/". The whole path is then matched on
  // disk regardless of letter case.
  std::string base = directory.empty() ? "." : directory;
  if (base.back() != '/') base += '/';
  return platform::ResolvePathIgnoringCase(base + relative);
}

BatchResult ReadModemConfig(ModemConfig& config, const std::string& directory) {
  // The originate file is read only when the answer file succeeded; settings applied before a
  // failure stay in config.
  BatchResult result = ReadSide(config, directory, BatchSide::ANSWER);
  if (!result.ok()) return result;
  return ReadSide(config, directory, BatchSide::ORIGINATE);
}

BatchResult WriteModemBatchFiles(const ModemConfig& config, const std::string& directory,
                                 const std::function<bool()>& cancelled) {
  // Both file texts are built before any temporary file is created.
  const std::string answer = BuildBatchFile(config, BatchSide::ANSWER);
  const std::string originate = BuildBatchFile(config, BatchSide::ORIGINATE);
  platform::AtomicFileWriter answerWriter;
  platform::AtomicFileWriter originateWriter;
  if (!answerWriter.Create(BatchFilePath(directory, BatchSide::ANSWER)) ||
      !answerWriter.Write(answer.data(), answer.size())) {
    return Failure(BatchStatus::WRITE_FAILED, BatchSide::ANSWER, answerWriter.ErrorNumber());
  }
  if (!originateWriter.Create(BatchFilePath(directory, BatchSide::ORIGINATE)) ||
      !originateWriter.Write(originate.data(), originate.size())) {
    return Failure(BatchStatus::WRITE_FAILED, BatchSide::ORIGINATE, originateWriter.ErrorNumber());
  }
  // The last moment at which both old files can still stay as they were.
  if (cancelled && cancelled()) return BatchResult{BatchStatus::CANCELLED};
  // Answer is committed before originate, and only after the cancellation check has passed.
  if (!answerWriter.Commit()) {
    return Failure(BatchStatus::WRITE_FAILED, BatchSide::ANSWER, answerWriter.ErrorNumber());
  }
  if (!originateWriter.Commit()) {
    return Failure(BatchStatus::WRITE_FAILED, BatchSide::ORIGINATE, originateWriter.ErrorNumber());
  }
  return BatchResult{};
}

std::string BatchErrorText(const BatchResult& result) {
  std::string name(BatchFileName(result.side));
  switch (result.status) {
    case BatchStatus::OK:
    case BatchStatus::CANCELLED:
      return std::string();
    case BatchStatus::CANNOT_OPEN:
      return "Cannot open " + name;
    case BatchStatus::READ_FAILED:
      return "Cannot read " + name + ", error number " + std::to_string(result.errorNumber) + " (" +
             std::strerror(result.errorNumber) + ")";
    case BatchStatus::WRITE_FAILED:
      return "Cannot write " + name + ", error number " + std::to_string(result.errorNumber) +
             " (" + std::strerror(result.errorNumber) + ")";
  }
  // Reached only for a status value outside the enumerators.
  return std::string();
}

}  // namespace veldrin
