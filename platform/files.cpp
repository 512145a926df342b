#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Gives the temporary the name `name` unless a file already has it:
// renameat2 where the file system knows RENAME_NOREPLACE, else a hard link
// and the removal of the temporary. 0 when done, else the error number
// (EEXIST: the name is taken).
int PlaceWithoutReplacing(const std::string& temporary, const std::string& name) {
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (link(temporary.c_str(), name.c_str()) != 0) return errno;
  unlink(temporary.c_str());
  return 0;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` whose name equals `name` ignoring case, or `name`.
std::string FindInDirectory(const std::string& directory, std::string_view name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::string(name);
  std::string found(name);
  while (dirent* entry = readdir(dir)) {
    if (EqualIgnoringCase(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

// The path a save of `target` writes: `target` itself, or, through any
// symbolic links, the file they lead to, which need not exist yet.
std::string FinalTarget(const std::string& target) {
  std::string path = target;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // An existing file is found by the system itself; /proc's links to
    // pipes (/dev/stdout) name no path and are written directly anyway.
    if (stat(path.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) return path;
      char* real = realpath(path.c_str(), nullptr);
      if (real == nullptr) return path;
      std::string found(real);
      std::free(real);
      return found;
    }
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t length = readlink(path.c_str(), link.data(), PATH_MAX);
    if (length <= 0) return path;
    std::string next(link.data(), static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (next[0] != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = next;
  }
  return path;
}

}  // namespace

std::string ResolvePathIgnoringCase(std::string_view path) {
  std::string resolved;
  std::size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    resolved.push_back('/');
    pos = 1;
  }
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view component = path.substr(pos, slash - pos);
    if (!component.empty()) {
      std::string exact = resolved + std::string(component);
      if (component == "." || component == ".." || Exists(exact)) {
        resolved = exact;
      } else {
        resolved += FindInDirectory(resolved, component);
      }
    }
    if (slash < path.size()) resolved += '/';
    pos = slash + 1;
  }
  return resolved;
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

bool InputFile::Open(const std::string& path) {
  if (fd_ >= 0) close(fd_);
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return false;
  struct stat st;
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool InputFile::Length(std::uint64_t& length) const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0 || st.st_size < 0) return false;
  length = static_cast<std::uint64_t>(st.st_size);
  return true;
}

std::size_t InputFile::ReadAt(std::uint64_t offset, void* into, std::size_t count) const {
  std::size_t done = 0;
  auto* out = static_cast<char*>(into);
  while (fd_ >= 0 && done < count) {
    ssize_t got = pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  InputFile file;
  std::uint64_t length = 0;
  if (!file.Open(path) || !file.Length(length)) return false;
  bytes.resize(length);
  return file.ReadAt(0, bytes.data(), bytes.size()) == bytes.size();
}

bool ReadWholeInput(const std::string& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (path != "-" && ReadWholeFile(path, bytes)) return true;
  const int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  std::uint8_t piece[64 * 1024];
  while (ok) {
    const ssize_t got = read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    bytes.insert(bytes.end(), piece, piece + got);
  }
  if (fd != STDIN_FILENO) close(fd);
  return ok;
}

AtomicFileWriter::~AtomicFileWriter() {
  Discard();
}

bool AtomicFileWriter::Fail(int errorNumber) {
  if (error_ == 0) error_ = errorNumber != 0 ? errorNumber : EIO;
  return false;
}

void AtomicFileWriter::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

bool AtomicFileWriter::Create(const std::string& target) {
  Discard();
  failed_ = false;
  error_ = 0;
  direct_ = false;
  if (target.empty()) return Fail(ENOENT);
  // The file a symbolic link leads to is the one replaced; the link stays.
  target_ = FinalTarget(target);
  struct stat st;
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe (/dev/stdout, a FIFO) cannot be replaced by a
    // file: it is written as it is, and no temporary is needed.
    fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return Fail(errno);
    direct_ = true;
    return true;
  }

  std::size_t slash = target_.rfind('/');
  std::string directory = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (base.empty()) return Fail(EISDIR);
  std::string pattern = directory + "." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkstemp(name.data());
  if (fd_ < 0) return Fail(errno);
  temporary_ = name.data();
  fcntl(fd_, F_SETFD, FD_CLOEXEC);

  // A replaced file keeps its permissions; a new one gets the usual 0666 less umask.
  mode_t mode = 0;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd_, mode);
  return true;
}

bool AtomicFileWriter::Write(const void* bytes, std::size_t count) {
  if (fd_ < 0 || failed_) return Fail(EBADF);
  const char* from = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t put = write(fd_, from, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failed_ = true;
      return Fail(put < 0 ? errno : ENOSPC);
    }
    from += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

bool AtomicFileWriter::FlushAndClose() {
  if (fd_ < 0 || failed_) return Fail(EBADF);
  // A pipe or a terminal has nothing to flush to a disk.
  bool ok = direct_ || fsync(fd_) == 0;
  if (!ok) Fail(errno);
  if (close(fd_) != 0) ok = Fail(errno);
  fd_ = -1;
  return ok;
}

bool AtomicFileWriter::Commit() {
  bool ok = FlushAndClose();
  if (ok && !direct_ && rename(temporary_.c_str(), target_.c_str()) != 0) ok = Fail(errno);
  if (ok) {
    temporary_.clear();
  } else {
    Discard();
  }
  return ok;
}

bool AtomicFileWriter::CommitAsNew(const std::vector<std::string>& names, std::size_t& chosen) {
  if (direct_) {
    Discard();
    return Fail(EEXIST);  // the target is there: never written over
  }
  bool ok = FlushAndClose();
  int error = EEXIST;
  for (std::size_t i = 0; ok && i < names.size(); ++i) {
    error = PlaceWithoutReplacing(temporary_, names[i]);
    if (error == 0) {
      chosen = i;
      temporary_.clear();
      return true;
    }
    if (error != EEXIST) break;
  }
  if (ok) Fail(error);
  Discard();
  return false;
}

bool WriteFileAtomically(const std::string& target, const void* bytes, std::size_t count) {
  AtomicFileWriter writer;
  return writer.Create(target) && writer.Write(bytes, count) && writer.Commit();
}

}  // namespace platform
