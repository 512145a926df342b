/*
 * Turns the command line either into a report of the stored settings or into assignments applied
 * through the dialogue's own line handling, followed by a rewrite of both batch files. ParseUsage
 * checks every argument and converts each value from UTF-8 into the code page 865 bytes the
 * dialogue's line input would give; any mistake stops the run before a file is touched.
 * RunSettingsCommand then reads the settings. Show prints them as text or JSON, while Set passes
 * each value to TakeTypedLine, warns about odd values and writes both files.
 */
#include "veldrin/settings_commands.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/terminal/code_page.h"
#include "veldrin/batch_files.h"
#include "veldrin/console.h"
#include "veldrin/editor.h"
#include "veldrin/modem_config.h"

namespace veldrin {
namespace {

// The batch files hold code page 865 text, as the dialogue types it.
constexpr platform::CodePage CODE_PAGE = platform::CodePage::CP865;

// The names scripts give the seven settings of the edit menu, in its order.
constexpr std::array<std::string_view, EDITABLE_SETTINGS> SETTING_NAMES = {
    "init", "answer", "originate", "phone", "speed", "port", "irq"};
// Indices into SETTING_NAMES, which follows the edit menu's order; WarnOfOddValues uses them to
// check only the settings the command gave.
constexpr std::size_t SPEED = 4;
constexpr std::size_t PORT = 5;
constexpr std::size_t IRQ = 6;

// Rates a PC serial port runs at (115200 divided by a whole number) that fit
// the five characters of the speed.
constexpr std::array<std::string_view, 13> STANDARD_SPEEDS = {
    "110",  "150",   "300",   "600",   "1200",  "2400", "4800",
    "9600", "14400", "19200", "28800", "38400", "57600"};

struct Assignment {
  std::size_t setting = 0;
  std::string typed;  // code page 865, as the dialogue's line input gives it
};

// Filled in by ParseUsage. A non-empty mistake means the other fields may be partial, and nothing
// is read or written.
struct Usage {
  bool show = false;
  bool json = false;
  std::vector<Assignment> assignments;
  std::string mistake;  // set when the command line is not one veldrin takes
};

int UsageError(std::FILE* err, const std::string& text) {
  std::fprintf(err, "veldrin: %s\nTry 'veldrin --help'.\n", text.c_str());
  return EXIT_USAGE;
}

// The characters of a UTF-8 text; nothing when it is not valid UTF-8.
std::optional<std::u32string> DecodeUtf8(const std::string& text) {
  // iconv converts the whole text in one call into little-endian 32-bit units. An invalid or
  // incomplete sequence either fails or leaves input unconverted, and both give nullopt.
  iconv_t decoder = iconv_open("UTF-32LE", "UTF-8");
  if (decoder == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string input = text;
  // Four output bytes per input byte always suffice, because each UTF-8 character takes at least
  // one byte and becomes exactly four.
  std::string output(4 * text.size(), '\0');
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  const std::size_t done = iconv(decoder, &in, &inLeft, &out, &outLeft);
  iconv_close(decoder);
  if (done == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  std::u32string characters;
  // Each group of four bytes is read least significant first: bytes 41 00 00 00 give U+0041.
  for (const char* at = output.data(); at < out; at += 4) {
    char32_t c = 0;
    for (int k = 3; k >= 0; --k) c = (c << 8) | static_cast<std::uint8_t>(at[k]);
    characters.push_back(c);
  }
  return characters;
}

std::string CodePoint(char32_t c) {
  char text[16];
  // %04X pads to at least four hex digits, so 'é' shows as U+00E9, while a code point above U+FFFF
  // shows all of its digits.
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// A value as the dialogue's line input would have taken it, or the reason
// it could not have: typed characters only, and no more than the line holds.
std::optional<std::string> TypedValue(const std::string& name, const std::string& value,
                                      std::string& mistake) {
  const std::optional<std::u32string> characters = DecodeUtf8(value);
  if (!characters) {
    mistake = "the value of " + name + " is not UTF-8 text";
    return std::nullopt;
  }
  std::string typed;
  for (char32_t c : *characters) {
    std::uint8_t byte = 0;
    // Every character must map to one byte that could be typed in code page 865; the first one
    // that cannot ends the check.
    if (!platform::TypedCharacterToCodePage(CODE_PAGE, c, byte)) {
      std::string shown;
      // Control characters are named only by their code point, so nothing unprintable reaches the
      // message.
      if (c >= 0x20) platform::AppendUtf8(shown, c);
      mistake = "the value of " + name + " holds " + CodePoint(c) +
                (shown.empty() ? "" : " '" + shown + "'") + ", which cannot be typed in veldrin";
      return std::nullopt;
    }
    typed.push_back(static_cast<char>(byte));
  }
  // The limit counts converted bytes, one per character, so a value may have LINE_INPUT_LIMIT
  // characters whatever its length in UTF-8.
  if (typed.size() > LINE_INPUT_LIMIT) {
    mistake = "the value of " + name + " has " + std::to_string(typed.size()) +
              " characters; veldrin takes at most " + std::to_string(LINE_INPUT_LIMIT);
    return std::nullopt;
  }
  return typed;
}

Usage ParseUsage(const std::vector<std::string>& args) {
  Usage usage;
  bool set = false;
  for (const std::string& arg : args) {
    // Only after --set is a word with '=' that does not start with -- an assignment. The name ends
    // at the first '=', so "init=AT=1" sets init to "AT=1"; given before --set, the same word is
    // an unexpected argument.
    if (set && arg.find('=') != std::string::npos && !arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      const auto found = std::find(SETTING_NAMES.begin(), SETTING_NAMES.end(), name);
      if (found == SETTING_NAMES.end()) {
        usage.mistake = "unknown setting '" + name +
                        "' (the settings are init, answer, originate, phone, speed, port, irq)";
        return usage;
      }
      std::optional<std::string> typed = TypedValue(name, arg.substr(equals + 1), usage.mistake);
      if (!typed) return usage;
      // Assignments keep their command-line order, and Set applies them in that order, including
      // repeats of the same setting.
      usage.assignments.push_back(
          {static_cast<std::size_t>(found - SETTING_NAMES.begin()), std::move(*typed)});
    } else if (arg == "--show") {
      usage.show = true;
    } else if (arg == "--json") {
      usage.json = true;
    } else if (arg == "--set") {
      set = true;
    } else if (set && !arg.starts_with("--")) {
      usage.mistake = "'" + arg + "' is no SETTING=VALUE";
      return usage;
    } else {
      usage.mistake = "unexpected argument '" + arg + "'";
      return usage;
    }
  }
  // These checks run only after every argument is seen, so order does not matter: "--json --show"
  // is taken the same as "--show --json".
  if (set && usage.show) {
    usage.mistake = "--show and --set do not go together";
  } else if (usage.json && !usage.show) {
    usage.mistake = "--json goes with --show";
  } else if (set && usage.assignments.empty()) {
    usage.mistake = "--set needs at least one SETTING=VALUE";
  }
  return usage;
}

// A batch file that cannot be opened, read or written ends the run as it
// ends the dialogue: the same message, the same status.
int BatchFailure(std::FILE* err, const BatchResult& result) {
  std::fprintf(err, "VELDRIN - Error: %s\n", BatchErrorText(result).c_str());
  // A file that cannot be opened gives EXIT_FATAL; any other failure exits with the errno held in
  // result.errorNumber.
  return result.status == BatchStatus::CANNOT_OPEN ? EXIT_FATAL : result.errorNumber;
}

std::string Shown(std::string_view text) {
  return platform::CodePageToUtf8(CODE_PAGE, text);
}

int Show(const ModemConfig& config, bool json, std::FILE* out) {
  if (!json) {
    // Plain output repeats the first screen's lines, converted from code page 865 to UTF-8.
    for (const std::string& line : CurrentConfigLines(config)) {
      std::fprintf(out, "%s\n", Shown(line).c_str());
    }
    return EXIT_DONE;
  }
  // The values as the first screen shows them: command strings with single
  // backslashes, as --set takes them.
  nlohmann::ordered_json settings;
  settings["modemname"] = Shown(config.modemName.text());
  settings["init"] = Shown(CollapseBackslashes(config.initString.text()));
  settings["answer"] = Shown(CollapseBackslashes(config.answerCommand.text()));
  settings["originate"] = Shown(CollapseBackslashes(config.originateCommand.text()));
  settings["phone"] = Shown(config.telephoneNumber.text());
  settings["speed"] = Shown(config.speed.text());
  settings["port"] = Shown(config.portAddress.text());
  settings["irq"] = Shown(config.portIrq.text());
  std::fprintf(out, "%s\n", settings.dump(2).c_str());
  return EXIT_DONE;
}

bool AllOf(std::string_view text, bool (*accepted)(char)) {
  // An empty text is never accepted, so an empty port or irq given to --set draws a warning.
  return !text.empty() && std::all_of(text.begin(), text.end(), accepted);
}

// Values the dialogue takes but the modem or the game will not: written all
// the same, with a warning.
void WarnOfOddValues(const ModemConfig& config, const std::vector<Assignment>& assignments,
                     std::FILE* err) {
  // Only values named on the command line are checked; odd values read from the files pass without
  // a warning.
  auto given = [&](std::size_t setting) {
    return std::any_of(assignments.begin(), assignments.end(),
                       [&](const Assignment& a) { return a.setting == setting; });
  };
  const std::string& speed = config.speed.text();
  if (given(SPEED) &&
      std::find(STANDARD_SPEEDS.begin(), STANDARD_SPEEDS.end(), speed) == STANDARD_SPEEDS.end()) {
    std::fprintf(err,
                 "veldrin: warning: speed '%s' is no standard rate (110 to 57600 baud; 9600 is "
                 "the usual one); written as given\n",
                 Shown(speed).c_str());
  }
  const std::string& port = config.portAddress.text();
  if (given(PORT) &&
      !AllOf(port, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
    std::fprintf(err,
                 "veldrin: warning: port '%s' is no hexadecimal address (COM1 is 3F8, COM2 "
                 "2F8); written as given\n",
                 Shown(port).c_str());
  }
  const std::string& irq = config.portIrq.text();
  if (given(IRQ) &&
      (!AllOf(irq, [](char c) { return c >= '0' && c <= '9'; }) || std::stoi(irq) > 15)) {
    std::fprintf(err,
                 "veldrin: warning: irq '%s' is no IRQ number from 0 to 15 (COM1 uses 4, COM2 "
                 "3); written as given\n",
                 Shown(irq).c_str());
  }
}

int Set(ModemConfig& config, const std::vector<Assignment>& assignments, std::FILE* err,
        const std::string& directory) {
  for (const Assignment& a : assignments) {
    // A false result means the value was cut; the run goes on and writes the cut value.
    if (!TakeTypedLine(config, a.setting, a.typed)) {
      std::fprintf(err,
                   "veldrin: warning: the value of %s is longer than the setting holds; cut as "
                   "the dialogue cuts it\n",
                   std::string(SETTING_NAMES[a.setting]).c_str());
    }
  }
  // The warnings come after every assignment, so they judge the final values.
  WarnOfOddValues(config, assignments, err);
  const BatchResult written = WriteModemBatchFiles(config, directory);
  if (!written.ok()) return BatchFailure(err, written);
  return EXIT_DONE;
}

}  // namespace

int RunSettingsCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                       const std::string& directory) {
  const Usage usage = ParseUsage(args);
  if (!usage.mistake.empty()) {
    // Usage mistakes return 2 before any file is read.
    return UsageError(err, usage.mistake);
  }
  ModemConfig config;
  // The settings are read even for --set, so settings not named keep their stored values when both
  // files are rewritten.
  const BatchResult read = ReadModemConfig(config, directory);
  if (!read.ok()) return BatchFailure(err, read);
  // --show never writes.
  if (usage.show) return Show(config, usage.json, out);
  return Set(config, usage.assignments, err, directory);
}

}  // namespace veldrin
