// Runs a program the way a user's shell would, in a given directory, and
// collects its standard output, standard error and exit status.
#pragma once

#include <fcntl.h>
#include <poll.h>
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
  std::string errors;  // standard error
};

struct ProcessLimits {
  std::optional<rlim_t> fileSize;  // RLIMIT_FSIZE: writes past it fail
};

inline ProcessResult RunProcess(const std::vector<std::string>& args,
                                const std::filesystem::path& directory,
                                const ProcessLimits& limits = {}) {
  ProcessResult result;
  int pipeEnds[2];
  int errorEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  if (pipe(errorEnds) != 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return result;
  }
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(errorEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    close(errorEnds[0]);
    close(errorEnds[1]);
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
  close(errorEnds[1]);
  if (child < 0) {
    close(pipeEnds[0]);
    close(errorEnds[0]);
    return result;
  }
  // Both pipes are read as they fill, so a child that writes much to one
  // never waits on the other.
  pollfd ends[2] = {{pipeEnds[0], POLLIN, 0}, {errorEnds[0], POLLIN, 0}};
  std::string* into[2] = {&result.output, &result.errors};
  char buffer[65536];
  int open = 2;
  while (open > 0) {
    if (poll(ends, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      ssize_t got = read(ends[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        close(ends[i].fd);
        ends[i].fd = -1;
        --open;
        continue;
      }
      into[i]->append(buffer, static_cast<std::size_t>(got));
    }
  }
  for (const pollfd& end : ends) {
    if (end.fd >= 0) close(end.fd);
  }
  int wstatus = 0;
  while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  return result;
}

}  // namespace tintra::testing
