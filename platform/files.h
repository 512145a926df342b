// POSIX file services used by all three programs.
//
// The formats themselves are parsed from memory; this layer only opens, reads
// and saves. Saving is always atomic: the bytes go to a temporary file in the
// target's directory, which is renamed over the target only once every byte
// is written and flushed, so a failed or interrupted save never leaves a
// half-written file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Finds the on-disk spelling of `path`, one component at a time: an exact
// match first, else the first entry of that directory whose name differs only
// in ASCII letter case. Components that match nothing are kept as written, so
// a file about to be created gets the name as given.
std::string ResolvePathIgnoringCase(std::string_view path);

// A regular file opened for reading. Directories, devices and anything that
// cannot be opened count as "not there".
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // True when `path` names a regular file that could be opened.
  bool Open(const std::string& path);
  // The file's length in bytes; false when it cannot be found.
  bool Length(std::uint64_t& length) const;
  // Reads up to `count` bytes at `offset`; returns how many arrived.
  std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) const;

 private:
  int fd_ = -1;
};

// Reads a whole regular file. False when it is not there or a read fails.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// Reads everything a command-line input gives: a regular file, or a pipe,
// FIFO or device read to its end; "-" is standard input. False when it
// cannot be opened, is a directory, or a read fails.
bool ReadWholeInput(const std::string& path, std::vector<std::uint8_t>& bytes);

// Writes a file through a temporary in the same directory. Nothing appears
// under the target's name until Commit succeeds; a writer destroyed without a
// successful Commit removes its temporary and leaves the target untouched.
// A symbolic link is followed: the file it leads to is replaced and the
// link stays. A target that exists and is neither a file nor a directory
// (a device, a FIFO, /dev/stdout) is written directly, as it cannot be
// replaced by a file.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // Creates the temporary for `target`. False when the directory does not
  // exist or cannot be written, or the target names a directory.
  bool Create(const std::string& target);
  // Appends bytes; false after any short or failed write.
  bool Write(const void* bytes, std::size_t count);
  // Flushes, closes and renames over the target. False when any write,
  // the flush, the close or the rename failed; the target is then untouched.
  bool Commit();
  // Like Commit, but never replaces a file: the bytes appear under the first
  // of `names` (paths in the target's directory) that no file has, and
  // `chosen` gives its index. False when a step failed or every name is
  // taken (ErrorNumber EEXIST); the temporary is then removed.
  bool CommitAsNew(const std::vector<std::string>& names, std::size_t& chosen);
  // The error number (errno) of the first failed step since Create; 0 when
  // none failed. Lets a caller report why a save failed.
  int ErrorNumber() const { return error_; }

 private:
  void Discard();
  bool Fail(int errorNumber);
  bool FlushAndClose();

  int fd_ = -1;
  bool direct_ = false;  // writing the target itself (a device or a pipe)
  bool failed_ = false;
  int error_ = 0;
  std::string target_;
  std::string temporary_;
};

// Saves `bytes` as `target` atomically; the one-call form of AtomicFileWriter.
bool WriteFileAtomically(const std::string& target, const void* bytes, std::size_t count);

}  // namespace platform
