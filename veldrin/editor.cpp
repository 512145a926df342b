/*
 * Runs the setup dialogue. It reads and shows the current settings, then asks Y/N. In the edit
 * loop, a digit edits one setting through the SETTING_ITEMS table and redraws the screen, while Q
 * ends the loop and triggers the rewrite of both files. Console stops are checked after every read
 * and around the write, and ConsoleStopped maps them to an exit status; file errors go through
 * FileFailure. EditorState carries the last key and the typed line between steps. A typed value
 * passes through TakeTypedLine, which upper-cases it, doubles backslashes in command strings and
 * assigns it to the config field.
 */
#include "veldrin/editor.h"

#include <array>

#include "platform/terminal/keys.h"
#include "veldrin/batch_files.h"

namespace veldrin {
namespace {

constexpr char RULE_CHARACTER = '\xC4';  // the single horizontal line
// 78 columns is wide enough to cover the menu prompt's second row, about 60 characters, which the
// help overwrites on rows 13 and 14.
constexpr std::size_t HELP_WIDTH = 78;   // help lines cover the menu prompt

// One setting of the edit menu.
struct SettingItem {
  // The menu digit. key - '1' is the index into SETTING_ITEMS and the setting number passed to
  // TakeTypedLine.
  char key;
  std::string_view help1;
  std::string_view help2;
  std::string_view currentLabel;  // both labels are equally long, so the
  std::string_view enterLabel;    // typed text starts under the value
  // Command strings are stored with doubled backslashes and shown collapsed.
  bool commandString;
  // Returns a reference into config. assign may keep fewer characters than it is given, which
  // TakeTypedLine detects by comparing sizes.
  const std::string& (*value)(const ModemConfig& config);
  void (*assign)(ModemConfig& config, std::string_view text);
};

// The order must match the menu keys, since '3' selects index 2 both here and in TakeTypedLine.
const std::array<SettingItem, 7> SETTING_ITEMS = {{
    {'1', "Enter the new initialization string for your modem. Please check your",
     "modem manual for information.", "Current Init string....: ", "Enter new Init string..: ",
     true, [](const ModemConfig& c) -> const std::string& { return c.initString.text(); },
     [](ModemConfig& c, std::string_view t) { c.initString.Assign(t); }},
    {'2', "Enter the new Answer command for your modem. Please check your",
     "modem manual for information. On most modems the command is ATA",
     "Current Answer command..: ", "Enter Answer command....: ", true,
     [](const ModemConfig& c) -> const std::string& { return c.answerCommand.text(); },
     [](ModemConfig& c, std::string_view t) { c.answerCommand.Assign(t); }},
    {'3', "Enter the new Originate (Dial) command for your modem. Please check your",
     "modem manual for information. On most modems the command is ATDT",
     "Current Originate command....: ", "Enter new Originate command..: ", true,
     [](const ModemConfig& c) -> const std::string& { return c.originateCommand.text(); },
     [](ModemConfig& c, std::string_view t) { c.originateCommand.Assign(t); }},
    {'4', "Enter the new telephone number you wish to dial to contact the other player.",
     "Area codes etc. should be included in the number.",
     "Current Telephone number....: ", "Enter new Telephone number..: ", false,
     [](const ModemConfig& c) -> const std::string& { return c.telephoneNumber.text(); },
     [](ModemConfig& c, std::string_view t) { c.telephoneNumber.Assign(t); }},
    {'5', "Enter the speed at which your machine should communicate with your modem.",
     "Even though your modem have greater speeds, the recommended speed is 9600",
     "Current Machine to modem speed....: ", "Enter new Machine to modem speed..: ", false,
     [](const ModemConfig& c) -> const std::string& { return c.speed.text(); },
     [](ModemConfig& c, std::string_view t) { c.speed.Assign(t); }},
    {'6', "Enter the new COM port I/O address for your modem serial port.",
     "The default address for COM1 is 3F8. The default for COM2 is 2F8",
     "Current COM port I/O address......: ", "Enter new COM port I/O address....: ", false,
     [](const ModemConfig& c) -> const std::string& { return c.portAddress.text(); },
     [](ModemConfig& c, std::string_view t) { c.portAddress.Assign(t); }},
    {'7', "Enter the new COM port IRQ number for your modem serial port.",
     "The default IRQ for COM1 is 4. The default for COM2 is 3",
     "Current COM port IRQ number....: ", "Enter new COM port IRQ number..: ", false,
     [](const ModemConfig& c) -> const std::string& { return c.portIrq.text(); },
     [](ModemConfig& c, std::string_view t) { c.portIrq.Assign(t); }},
}};

void WriteLine(Console& console, std::string_view text) {
  console.WriteText(text);
  console.WriteLineEnd();
}

// Version and mark are joined with no space: Banner("1.1", "") gives "Tarvo Modem Setup Utility
// v.1.1 " followed by the notice.
std::string Banner(std::string_view version, std::string_view mark) {
  return "Tarvo Modem Setup Utility v." + std::string(version) + std::string(mark) + " " +
         std::string(MAKERS_NOTICE);
}

// Never truncates; a text longer than width is returned unchanged.
std::string PadRight(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

char UpperLetter(std::uint8_t code) {
  // Only ASCII a to z are shifted, for example 'y' (121) becomes 'Y' (89); every other code,
  // upper-half bytes included, is returned as is.
  return static_cast<char>(code >= 'a' && code <= 'z' ? code - 32 : code);
}

// A key as it arrives: a code, and for a key without a character the scan
// code that follows.
bool ReadMenuKey(Console& console, EditorState& editor) {
  if (!console.ReadKey(editor.menuKey)) return false;
  // Reset so that a scan code from an earlier key is not carried over. A code of 0 pulls the scan
  // code with a second read, and a false from either read means the console stopped.
  editor.extendedKey = 0;
  return editor.menuKey != 0 || console.ReadKey(editor.extendedKey);
}

// The console stopped: a break is shown and ends with 255, a failure with
// its error number.
int ConsoleStopped(Console& console) {
  ConsoleStatus status = console.Status();
  // Callers reach this only after the console stopped, so any state other than FAILED is treated
  // as a break.
  if (status.state == ConsoleState::FAILED) return status.errorNumber;
  console.ShowBreak();
  return EXIT_BREAK;
}

bool Stopped(const Console& console) {
  return console.Status().state != ConsoleState::OPEN;
}

// Read and write failures other than a missing file: reported with their
// error number, which is also the exit status.
int FileFailure(Console& console, const BatchResult& result) {
  // A missing file ends with EXIT_FATAL (1). Other failures print the same prefix and return the
  // error number, which Failure keeps nonzero.
  if (result.status == BatchStatus::CANNOT_OPEN) return FatalError(console, BatchErrorText(result));
  console.WriteLineEnd();
  console.WriteText("VELDRIN - Error: ");
  WriteLine(console, BatchErrorText(result));
  return result.errorNumber;
}

void DrawEditScreen(Console& console, const ModemConfig& config) {
  // Layout: banner on row 1, rule on row 2, title on row 3, rule on row 4, the seven settings on
  // rows 5 to 11, rule on row 12 and the two-line prompt on rows 13 and 14. The cursor is left
  // after the prompt, where the key is read without echo.
  console.ClearScreen();
  WriteLine(console, Banner("1.1", ""));
  DrawRule(console, 79);
  console.WriteLineEnd();
  WriteLine(console, "Editing configuration           ");
  DrawRule(console, 28);
  console.WriteLineEnd();
  ShowEditList(console, config);
  DrawRule(console, 28);
  console.WriteLineEnd();
  WriteLine(console, "Please type the number in front");
  console.WriteText("of the setting you wish to edit, or press Q to end editing: ");
}

// Shows the help and the current value of one setting and takes the new one.
bool EditSetting(Console& console, ModemConfig& config, EditorState& editor,
                 const SettingItem& item) {
  // Rows 13 and 14 take the help in place of the prompt; the current value goes on row 16 and the
  // input on row 17.
  console.MoveCursor(1, 13);
  WriteLine(console, PadRight(item.help1, HELP_WIDTH));
  WriteLine(console, PadRight(item.help2, HELP_WIDTH));
  console.MoveCursor(1, 16);
  console.WriteText(item.currentLabel);
  const std::string& value = item.value(config);
  WriteLine(console, item.commandString ? CollapseBackslashes(value) : value);
  console.WriteText(item.enterLabel);
  if (!console.ReadLine(editor.inputLine)) return false;
  editor.inputLine = UpperNordic(editor.inputLine);
  // The result of TakeTypedLine is not checked; the redrawn edit list shows what was kept.
  TakeTypedLine(config, static_cast<std::size_t>(item.key - '1'), editor.inputLine);
  return true;
}

}  // namespace

int FatalError(Console& console, std::string_view message) {
  // The line end first puts the message on its own row even when the cursor is mid-line, as after
  // "Reading current configuration...".
  console.WriteLineEnd();
  console.WriteText("VELDRIN - Error: ");
  WriteLine(console, message);
  return EXIT_FATAL;
}

void DrawRule(Console& console, int count) {
  console.WriteText(std::string(static_cast<std::size_t>(count), RULE_CHARACTER));
}

std::array<std::string, CURRENT_CONFIG_LINES> CurrentConfigLines(const ModemConfig& config) {
  // Unlike the edit list, these lines include the modem name; the speed gets " baud" appended.
  return {
      "Modemname...............: " + config.modemName.text(),
      "Init string.............: " + CollapseBackslashes(config.initString.text()),
      "Answer command..........: " + CollapseBackslashes(config.answerCommand.text()),
      "Originate command.......: " + CollapseBackslashes(config.originateCommand.text()),
      "Telephone number........: " + config.telephoneNumber.text(),
      "Machine to modem speed..: " + config.speed.text() + " baud",
      "COM port I/O address....: " + config.portAddress.text(),
      "COM port IRQ number.....: " + config.portIrq.text(),
  };
}

void ShowCurrentConfig(Console& console, const ModemConfig& config) {
  for (const std::string& line : CurrentConfigLines(config)) WriteLine(console, line);
}

bool TakeTypedLine(ModemConfig& config, std::size_t setting, std::string_view typed) {
  // at() throws std::out_of_range for a setting of 7 or more.
  const SettingItem& item = SETTING_ITEMS.at(setting);
  const std::string upper = UpperNordic(typed);
  const std::string value = item.commandString ? DoubleBackslashes(upper) : upper;
  // There is no keeping the old value: an empty line empties the setting.
  item.assign(config, value);
  // The comparison uses the length after doubling. Typed "AT\N" (4 characters) becomes "AT\\N"
  // (5), and false means assign kept fewer than those 5.
  return item.value(config).size() == value.size();
}

void ShowEditList(Console& console, const ModemConfig& config) {
  WriteLine(console,
            "1) Init string.............: " + CollapseBackslashes(config.initString.text()));
  WriteLine(console,
            "2) Answer command..........: " + CollapseBackslashes(config.answerCommand.text()));
  WriteLine(console,
            "3) Originate command.......: " + CollapseBackslashes(config.originateCommand.text()));
  WriteLine(console, "4) Telephone number........: " + config.telephoneNumber.text());
  WriteLine(console, "5) Machine to modem speed..: " + config.speed.text() + " baud");
  WriteLine(console, "6) COM port I/O address....: " + config.portAddress.text());
  WriteLine(console, "7) COM port IRQ number.....: " + config.portIrq.text());
}

int RunModemSetup(ModemConfig& config, EditorState& editor, Console& console,
                  const std::string& directory) {
  // The first screen.
  console.ClearScreen();
  WriteLine(console, Banner("0.1", "\xE0"));
  DrawRule(console, 79);
  console.WriteLineEnd();
  console.WriteText("Reading current configuration...");
  // Checked before reading, so a break during the first output stops before any file is opened.
  if (Stopped(console)) return ConsoleStopped(console);
  BatchResult read = ReadModemConfig(config, directory);
  if (!read.ok()) return FileFailure(console, read);
  // Back to column 1 of the same row. The 32-character title, which is 21 letters plus 11 spaces,
  // exactly overwrites the 32 characters of "Reading current configuration...".
  console.MoveCursor(1, console.CursorRow());
  WriteLine(console, "Current configuration           ");  // as long as the text it covers
  DrawRule(console, 25);
  console.WriteLineEnd();
  ShowCurrentConfig(console, config);
  DrawRule(console, 25);
  console.WriteLineEnd();
  console.WriteText("Do you wish to change these settings (y/N) ? ");

  // The question: Y edits; N or Enter ends without writing anything.
  while (true) {
    // Any key other than Enter, Y or N in either case is ignored, including keys without a
    // character, whose code is 0.
    if (!ReadMenuKey(console, editor)) return ConsoleStopped(console);
    editor.menuKey = static_cast<std::uint8_t>(UpperLetter(editor.menuKey));
    if (editor.menuKey == platform::CODE_ENTER || editor.menuKey == 'Y' || editor.menuKey == 'N') {
      break;
    }
  }
  // Enter and N both end with EXIT_DONE and write nothing.
  if (editor.menuKey != 'Y') return EXIT_DONE;

  // The edit menu, drawn again after every edited setting, until Q.
  do {
    // The outer loop redraws the whole edit screen; the inner loop reads keys without redrawing.
    DrawEditScreen(console, config);
    do {
      editor.keepEditing = true;
      if (!ReadMenuKey(console, editor)) return ConsoleStopped(console);
      if (editor.menuKey >= '1' && editor.menuKey <= '7') {
        if (!EditSetting(console, config, editor, SETTING_ITEMS[editor.menuKey - '1'])) {
          return ConsoleStopped(console);
        }
        // 'Q' here only leaves the inner loop. keepEditing is still true, so the outer loop
        // redraws the screen with the new value; a typed Q or q clears keepEditing and ends both
        // loops.
        editor.menuKey = 'Q';
      } else if (editor.menuKey == 'Q' || editor.menuKey == 'q') {
        editor.keepEditing = false;
      } else {
        // Any other key, including one without a character, is ignored and the menu waits for the
        // next.
        editor.menuKey = 0;
      }
    } while (UpperLetter(editor.menuKey) != 'Q');
  } while (editor.keepEditing);

  // Checked before writing, so a break left over from editing writes nothing.
  if (Stopped(console)) return ConsoleStopped(console);
  // A break while the files are written still ends with "^C" and 255; up to
  // the moment they replace the old ones, it leaves both untouched.
  BatchResult written =
      WriteModemBatchFiles(config, directory, [&console] { return Stopped(console); });
  // Checked before the write result, so a break during the write ends with "^C" and 255 whether or
  // not writing succeeded.
  if (Stopped(console)) return ConsoleStopped(console);
  if (!written.ok()) return FileFailure(console, written);
  return EXIT_DONE;
}

}  // namespace veldrin
