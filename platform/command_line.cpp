#include "platform/command_line.h"

#include <cerrno>
#include <cstring>

namespace platform {

StandardOption FindStandardOption(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return StandardOption::NONE;
  if (std::strcmp(argv[1], "--help") == 0) return StandardOption::HELP;
  if (std::strcmp(argv[1], "--version") == 0) return StandardOption::VERSION;
  return StandardOption::NONE;
}

const char* ProgramVersion() {
  return PROGRAM_VERSION;
}

std::optional<int> AnswerStandardOption(int argc, const char* const* argv, const char* program,
                                        const char* usage, std::FILE* out) {
  switch (FindStandardOption(argc, argv)) {
    case StandardOption::HELP:
      std::fputs(usage, out);
      break;
    case StandardOption::VERSION:
      std::fprintf(out, "%s %s\n", program, ProgramVersion());
      break;
    case StandardOption::NONE:
      return std::nullopt;
  }
  // Whether it could be written is told where the program ends (RunProgram).
  return 0;
}

int UnexpectedArgument(const char* program, const char* argument) {
  std::fprintf(stderr, "%s: unexpected argument '%s'\nTry '%s --help'.\n", program, argument,
               program);
  return 2;
}

int RunProgram(int argc, const char* const* argv, const char* program, const char* usage,
               const std::function<int()>& body) {
  std::optional<int> answered;
  if (usage != nullptr) answered = AnswerStandardOption(argc, argv, program, usage, stdout);
  errno = 0;
  int status = answered ? *answered : body();
  // A large write that failed went past the buffer and left it empty: its
  // reason is the error number it left behind.
  const int lastError = errno;
  // A full disk or a closed pipe shows only when the buffer is flushed or the
  // stream closed; both are checked, as a shell script relies on the status.
  // Standard output closed from the start (>&-) with nothing written to it
  // is no failure.
  errno = 0;
  int error = std::fflush(stdout) != 0 ? errno : 0;
  const bool failed = std::ferror(stdout) != 0;
  if (std::fclose(stdout) != 0 && error == 0 && errno != EBADF) error = errno;
  if (error == 0 && !failed) return status;
  if (error == 0) error = lastError;
  std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error != 0 ? error : EIO));
  return status == 0 ? 1 : status;
}

}  // namespace platform
