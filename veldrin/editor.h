// The modem setup dialogue from start to end: the first screen with the
// settings read from the batch files, the question whether to change them,
// the numbered edit menu, and the rewrite of both files on leaving it.
#pragma once

#include <array>
#include <cstddef>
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
// The same eight lines as texts (code page 865), without line ends.
constexpr std::size_t CURRENT_CONFIG_LINES = 8;
std::array<std::string, CURRENT_CONFIG_LINES> CurrentConfigLines(const ModemConfig& config);

// The settings the edit menu offers, in its order: keys 1 to 7 are 0 to 6.
constexpr std::size_t EDITABLE_SETTINGS = 7;
// Takes `typed` as the line typed for edit-menu setting `setting` (0 to 6):
// upper-cased, backslashes doubled in the three command strings, cut to the
// field's length. False when it had to be cut.
bool TakeTypedLine(ModemConfig& config, std::size_t setting, std::string_view typed);
// The seven numbered settings of the edit screen, one per line.
void ShowEditList(Console& console, const ModemConfig& config);

}  // namespace veldrin
