// Runs a program the way a user's shell would, in a given directory, and
// collects its standard output and exit status.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tintra::testing {

struct ProcessResult {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string output;
};

struct ProcessLimits {
  std::optional<rlim_t> fileSize;  // RLIMIT_FSIZE: writes past it fail
};

inline ProcessResult RunProcess(const std::vector<std::string>& args,
                                const std::filesystem::path& directory,
                                const ProcessLimits& limits = {}) {
  ProcessResult result;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    if (chdir(directory.c_str()) != 0) _exit(126);
    // A write past the size limit then fails with EFBIG instead of killing.
    signal(SIGXFSZ, SIG_IGN);
    if (limits.fileSize) {
      rlimit limit{*limits.fileSize, *limits.fileSize};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  if (child < 0) {
    close(pipeEnds[0]);
    return result;
  }
  char buffer[65536];
  ssize_t got;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int wstatus = 0;
  while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  return result;
}

}  // namespace tintra::testing
