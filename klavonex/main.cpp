// klavonex: the sound-bank editor. Takes no arguments; reads KLAVONEX.MNU
// from the directory it is started in.
#include <cstdio>

#include "klavonex/console/terminal_console.h"
#include "klavonex/menu/program.h"

int main() {
  klavonex::TerminalConsole console;
  return klavonex::RunKlavonex(console, stdout);
}
