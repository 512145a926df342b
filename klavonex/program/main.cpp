// klavonex: the sound-bank editor. Reads KLAVONEX.MNU from the directory it
// is started in, else the user's own or the installed one; `klavonex --check
// [FILE]` checks a menu file instead.
#include <cstdio>
#include <cstring>
#include <string>

#include "klavonex/bank/bank.h"
#include "klavonex/console/console.h"
#include "klavonex/console/terminal_console.h"
#include "klavonex/program/menu_check.h"
#include "klavonex/program/program.h"
#include "platform/command_line.h"

namespace {

const std::string USAGE =
    "Usage: klavonex [--check [FILE]]\n"
    "The sound-bank editor: a full-screen, mouse-driven editor of the game's\n" +
    std::to_string(klavonex::BANK_SLOTS) + "-slot sound bank, in a terminal of at least " +
    std::to_string(klavonex::SCREEN_COLUMNS) + "x" + std::to_string(klavonex::SCREEN_ROWS) +
    ". Every box and button\n"
    "comes from the menu file KLAVONEX.MNU, taken from the current folder, else\n"
    "from $XDG_DATA_HOME/klavonex/ (~/.local/share/klavonex/), else from the\n"
    "installed one.\n"
    "\n"
    "  --check [FILE]  check a menu file (default: the one the editor would read)\n"
    "                  and print its errors and warnings; no screen is opened\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "See klavonex(1) and, for the menu language, klavonex.mnu(5).\n";

}  // namespace

int main(int argc, char** argv) {
  return platform::RunProgram(argc, argv, "klavonex", USAGE.c_str(), [&] {
    if (argc > 1 && std::strcmp(argv[1], "--check") == 0 && argc <= 3) {
      return klavonex::RunMenuCheck(argc > 2 ? argv[2] : nullptr, stdout, stderr);
    }
    // The editor itself takes no arguments: a mistyped option must not start
    // it as if nothing had been said.
    if (argc > 1) {
      return platform::UnexpectedArgument(
          "klavonex", argv[argc > 3 && std::strcmp(argv[1], "--check") == 0 ? 3 : 1]);
    }
    klavonex::TerminalConsole console;
    // Start-up refusals are errors: they go to standard error.
    return klavonex::RunKlavonex(console, stderr);
  });
}
