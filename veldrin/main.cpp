// veldrin: shows and edits the modem settings kept in BATCH/MODEMRX.BAT and
// BATCH/MODEMTX.BAT under the current directory. Takes no arguments.
#include <cstdio>
#include <cstring>

#include "veldrin/editor.h"
#include "veldrin/terminal_console.h"

int main() {
  veldrin::TerminalConsole console;
  int status = 0;
  if (console.Open()) {
    veldrin::ModemConfig config;
    veldrin::EditorState editor;
    status = veldrin::RunModemSetup(config, editor, console);
  }
  console.Close();
  // With the terminal itself failing, the report can only go to stderr.
  veldrin::ConsoleStatus consoleStatus = console.Status();
  if (consoleStatus.state == veldrin::ConsoleState::FAILED) {
    std::fprintf(stderr, "\nVELDRIN - Error: the console failed, error number %d (%s)\n",
                 consoleStatus.errorNumber, std::strerror(consoleStatus.errorNumber));
    status = consoleStatus.errorNumber;
  }
  return status;
}
