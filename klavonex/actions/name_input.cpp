// Typing the name of a bank file: the INPUT verb, drawn over the clicked
// entry at the top box's clickColumn and clickRow, fills fileNameField.
#include "klavonex/actions/name_input.h"

#include <string>
#include <string_view>

#include "klavonex/actions/verb_table.h"
#include "klavonex/menu/editor.h"
#include "platform/terminal/keys.h"

namespace klavonex {
namespace {

constexpr std::string_view ALLOWED_NAME_CHARS = "QWERTYUIOPLKJHGFDSAZXCVBNM_1234567890~!$@";
constexpr std::size_t BASE_NAME_CHARS = 8;
constexpr std::uint8_t INPUT_ATTRIBUTE = 0x0F;  // bright white on black

// The typed base name, ".SFX", then blanks: always 12 characters.
std::string Display(const std::string& typed) {
  return typed + std::string(".SFX        ").substr(0, NAME_FIELD_CHARS - typed.size());
}

void DrawField(Editor& editor, std::uint16_t column, std::uint16_t row, const std::string& typed) {
  const std::string display = Display(typed);
  for (std::size_t i = 0; i < NAME_FIELD_CHARS; ++i) {
    editor.screen.Put(row, column + static_cast<int>(i), static_cast<std::uint8_t>(display[i]),
                      INPUT_ATTRIBUTE);
  }
  editor.console.FlushScreen(editor.screen);
}

void PerformInput(Editor& editor, std::uint16_t, std::uint16_t) {
  const OpenBox& top = editor.stack.Top();
  InputFileName(editor, top.clickColumn, top.clickRow);
}

}  // namespace

void InputFileName(Editor& editor, std::uint16_t column, std::uint16_t row) {
  Console& console = editor.console;
  // Keys typed before the field appeared are not part of the name.
  while (console.KeyWaiting()) console.ReadKey();

  std::string typed;
  DrawField(editor, column, row, typed);
  for (;;) {
    std::uint8_t key = console.ReadKey();
    if (key == platform::CODE_ENTER) break;
    if (key == 0) {
      // A key without a character (arrow, function key): its scan code
      // follows and means nothing here.
      console.ReadKey();
    } else {
      if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 'a' + 'A');
      if (key == platform::CODE_BACKSPACE && !typed.empty()) {
        typed.pop_back();
      } else if (ALLOWED_NAME_CHARS.find(static_cast<char>(key)) != std::string_view::npos &&
                 typed.size() < BASE_NAME_CHARS) {
        typed.push_back(static_cast<char>(key));
      }
    }
    DrawField(editor, column, row, typed);
  }
  const std::string display = Display(typed);
  for (std::size_t i = 0; i < NAME_FIELD_CHARS; ++i) editor.browser.fileNameField[i] = display[i];
}

std::span<const Verb> NameInputVerbs() {
  static constexpr Verb rows[] = {{"INPUT", PerformInput}};
  return rows;
}

}  // namespace klavonex
