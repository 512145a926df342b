// The modem setup dialogue from start to end: the first screen with the
// settings read from the batch files, the question whether to change them,
// the numbered edit menu, and the rewrite of both files on leaving it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "veldrin/console.h"
#include "veldrin/modem_config.h"

namespace veldrin {

constexpr int EXIT_DONE = 0;     // declined to edit, or both files written
constexpr int EXIT_FATAL = 1;    // a batch file could not be opened
constexpr int EXIT_BREAK = 255;  // Ctrl-Break
// Any other input or output failure exits with its error number.

// The dialogue's own variables, besides the settings.
struct EditorState {
  std::uint8_t menuKey = 0;      // last key read at the question or in the menu
  std::uint8_t extendedKey = 0;  // scan code of a key without a character, else 0; never decides
  bool keepEditing = false;      // cleared by Q; still set after a setting was edited
  std::string inputLine;         // the line typed for a setting
};

// Runs the whole dialogue on `console` with the batch files under
// `directory`; gives the exit status. On a break the batch files are left as
// they were.
int RunModemSetup(ModemConfig& config, EditorState& editor, Console& console,
                  const std::string& directory = ".");

// Ends the current line and writes "VELDRIN - Error: " and `message` on a
// line of their own; gives EXIT_FATAL, the status the run ends with.
int FatalError(Console& console, std::string_view message);

// `count` horizontal rule characters at the cursor, without a line end.
void DrawRule(Console& console, int count);
// The eight settings of the first screen, one per line.
void ShowCurrentConfig(Console& console, const ModemConfig& config);
// The seven numbered settings of the edit screen, one per line.
void ShowEditList(Console& console, const ModemConfig& config);

}  // namespace veldrin
