#include "platform/command_line.h"

#include <cstring>

namespace platform {

StandardOption FindStandardOption(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return StandardOption::NONE;
  if (std::strcmp(argv[1], "--help") == 0) return StandardOption::HELP;
  if (std::strcmp(argv[1], "--version") == 0) return StandardOption::VERSION;
  return StandardOption::NONE;
}

const char* ProgramVersion() { return PROGRAM_VERSION; }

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
  // `klavonex --help > /dev/full` must not claim success.
  return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}

}  // namespace platform
