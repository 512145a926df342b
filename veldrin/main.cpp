// veldrin: shows and edits the modem settings kept in BATCH/MODEMRX.BAT and
// BATCH/MODEMTX.BAT under the current directory. Without arguments it is the
// dialogue; --show and --set do the same for scripts.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "veldrin/editor.h"
#include "veldrin/settings_commands.h"
#include "veldrin/terminal_console.h"

namespace {

constexpr char USAGE[] =
    "Usage: veldrin\n"
    "       veldrin --show [--json]\n"
    "       veldrin --set SETTING=VALUE...\n"
    "Shows and edits the modem settings for two-player modem games of the game,\n"
    "kept in BATCH/MODEMRX.BAT (answering side) and BATCH/MODEMTX.BAT (dialling\n"
    "side) under the current folder, and rewrites both files when you leave the\n"
    "editing menu with Q.\n"
    "\n"
    "  --show       print the eight settings as the first screen shows them\n"
    "  --json       with --show: as a JSON object\n"
    "  --set        change settings and write both files as Q in the dialogue\n"
    "               does; SETTING is init, answer, originate, phone, speed,\n"
    "               port or irq, VALUE is typed as in the dialogue\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "See veldrin(1).\n";

}  // namespace

int main(int argc, char** argv) {
  return platform::RunProgram(argc, argv, "veldrin", USAGE, [&] {
    // Any argument is a command for scripts; a mistyped one must not start
    // the dialogue.
    if (argc > 1) {
      return veldrin::RunSettingsCommand(std::vector<std::string>(argv + 1, argv + argc), stdout,
                                         stderr);
    }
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
  });
}
