// klavonex: the sound-bank editor. Reads KLAVONEX.MNU from the directory it
// is started in; `klavonex --check [FILE]` checks a menu file instead.
#include <cstdio>
#include <cstring>

#include "klavonex/console/terminal_console.h"
#include "klavonex/menu/menu_check.h"
#include "klavonex/menu/program.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
    return klavonex::RunMenuCheck(argc > 2 ? argv[2] : nullptr, stdout, stderr);
  }
  klavonex::TerminalConsole console;
  return klavonex::RunKlavonex(console, stdout);
}
