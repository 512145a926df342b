// Real filing faults for the save tests: a small tmpfs of the test's own,
// filled up or made read-only, in a mount namespace private to the test
// process, and the few process and directory helpers the tests share.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace faults {

// Moves this process into a mount namespace of its own (once). Mounts made
// afterwards are seen by it and its children only, and go away with them
// even if a test crashes. False, with the reason, where that is not
// permitted (no CAP_SYS_ADMIN, as in most containers without privileges).
inline bool EnterPrivateMountNamespace(std::string& why) {
  static int entered = -1;
  static std::string reason;
  if (entered < 0) {
    entered = 0;
    if (unshare(CLONE_NEWNS) != 0) {
      reason = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      // Without this, mounts could propagate back to the host's namespace.
      reason = std::string("making / private: ") + std::strerror(errno);
    } else {
      entered = 1;
    }
  }
  why = reason;
  return entered == 1;
}

// A tmpfs of a given size mounted on a directory, unmounted at destruction.
class SmallDevice {
 public:
  SmallDevice() = default;
  SmallDevice(const SmallDevice&) = delete;
  SmallDevice& operator=(const SmallDevice&) = delete;
  ~SmallDevice() {
    if (!directory_.empty()) umount2(directory_.c_str(), MNT_DETACH);
  }

  // Creates `directory` and mounts the device there.
  bool Mount(const std::string& directory, std::size_t bytes, std::string& why) {
    if (mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
      why = "mkdir: " + std::string(std::strerror(errno));
      return false;
    }
    if (!EnterPrivateMountNamespace(why)) return false;
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why = "mount -t tmpfs: " + std::string(std::strerror(errno));
      return false;
    }
    directory_ = directory;
    return true;
  }

  std::size_t FreeBytes() const {
    struct statvfs st;
    if (statvfs(directory_.c_str(), &st) != 0) return 0;
    return static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
  }

  // Fills the device with the file FILLER until exactly `bytesLeft` (whole
  // pages) stay free. False when that could not be arranged.
  bool FillLeaving(std::size_t bytesLeft) {
    const int fd = open((directory_ + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    std::vector<char> block(4096, 'F');
    off_t size = 0;
    while (true) {
      const ssize_t put = write(fd, block.data(), block.size());
      if (put <= 0) break;
      size += put;
    }
    const bool ok = errno == ENOSPC && size >= static_cast<off_t>(bytesLeft) &&
                    ftruncate(fd, size - static_cast<off_t>(bytesLeft)) == 0;
    close(fd);
    return ok && FreeBytes() == bytesLeft;
  }

  bool MakeReadOnly() {
    return mount(nullptr, directory_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string directory_;
};

// Works in `directory` until destroyed, then returns to where it was.
class InDirectory {
 public:
  explicit InDirectory(const std::string& directory)
      : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    entered_ = chdir(directory.c_str()) == 0;
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
  ~InDirectory() {
    if (previous_ >= 0) {
      if (fchdir(previous_) != 0) std::abort();
      close(previous_);
    }
  }
  bool entered() const { return entered_; }

 private:
  int previous_;
  bool entered_ = false;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in a directory, temporaries included.
inline std::set<std::string> Listing(const std::string& directory) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Starts a program in `directory` with its output going to `output` (a file
// path; /dev/null to drop it). With `removeDirectory` the child removes its
// own, empty working directory before the program starts, so the program
// runs in a directory that has vanished.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& directory,
                   const std::string& output, bool removeDirectory = false) {
  const pid_t child = fork();
  if (child != 0) return child;
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
  if (chdir(directory.c_str()) != 0) _exit(126);
  if (removeDirectory && rmdir(directory.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Waits for a child; its exit status, or 128 + the signal that ended it.
inline int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace faults
