// The verbs that open and close boxes, scroll the file list and pick from it.
#include <cstring>

#include "klavonex/actions/click_handler.h"
#include "klavonex/actions/verb_table.h"
#include "klavonex/menu/editor.h"

namespace klavonex {
namespace {

// The top box's DOUBLE line: its first token is skipped, the second is the
// verb. COPY there does nothing, so a second pick cannot recurse.
void PerformDoubleLine(Editor& editor) {
  const std::int32_t doubleLine = editor.stack.Top().doubleLine;
  if (doubleLine < 0) return;
  const Directive line = editor.script.DirectiveAt(static_cast<std::uint32_t>(doubleLine));
  if (SameWord(line.Argument(0), "COPY")) return;
  PerformVerb(editor, line);
}

// COPY n: the list row n of the visible rows.
void Copy(Editor& editor, std::uint16_t line, std::uint16_t position) {
  std::uint16_t n;
  if (!ReadNumberArgument(editor, line, position, n)) return;
  FileBrowser& browser = editor.browser;
  const std::optional<std::uint16_t> index = ListedIndexOfRow(browser.fileList, n);
  if (!index) return;
  const FileListEntry& entry = browser.fileList.entries[*index];

  switch (entry.kind) {
    case KIND_DIRECTORY:
      if (ChangeDirectory(TrimBankFileName(entry.name))) RefreshTopBox(editor);
      break;
    case KIND_DRIVE: {
      const auto drive = static_cast<std::uint16_t>(entry.size);
      SelectDrive(drive);  // the outcome is not looked at
      browser.currentDrive = drive;
      RefreshTopBox(editor);
      break;
    }
    case KIND_FILE:
      if (editor.stack.Top().doubleLine != -1 &&
          std::memcmp(browser.fileNameField.data(), entry.name.data(), NAME_FIELD_CHARS) == 0) {
        PerformDoubleLine(editor);
      } else {
        std::memcpy(browser.fileNameField.data(), entry.name.data(), NAME_FIELD_CHARS);
      }
      break;
  }
}

void Quit(Editor& editor, std::uint16_t, std::uint16_t) {
  editor.stack.depth = 0;
}

void Close(Editor& editor, std::uint16_t, std::uint16_t) {
  if (editor.stack.depth > 0) --editor.stack.depth;
}

// OPEN name [slot]: the slot is taken whether or not the box opened.
void Open(Editor& editor, std::uint16_t line, std::uint16_t position) {
  std::string_view name;
  if (!ReadArgument(editor, line, position, name)) return;
  PushBox(editor, name);
  std::uint16_t slot;
  if (ReadNumberArgument(editor, line, position, slot)) editor.bank.currentSlot = slot;
}

void Back(Editor& editor, std::uint16_t, std::uint16_t) {
  if (ChangeDirectory("..")) RefreshTopBox(editor);
}

void Top(Editor& editor, std::uint16_t, std::uint16_t) {
  ScrollListToTop(editor.browser.fileList);
}

void Bottom(Editor& editor, std::uint16_t, std::uint16_t) {
  ScrollListToBottom(editor.browser.fileList);
}

void Middle(Editor& editor, std::uint16_t, std::uint16_t) {
  FileList& list = editor.browser.fileList;
  if (list.count > LIST_ROWS) list.top = static_cast<std::uint16_t>(list.count / 2);
}

void Up(Editor& editor, std::uint16_t line, std::uint16_t position) {
  std::uint16_t n;
  if (ReadNumberArgument(editor, line, position, n)) ScrollListUp(editor.browser.fileList, n);
}

void Down(Editor& editor, std::uint16_t line, std::uint16_t position) {
  std::uint16_t n;
  if (ReadNumberArgument(editor, line, position, n)) ScrollListDown(editor.browser.fileList, n);
}

constexpr Verb ENTRY_VERBS[] = {
    {"COPY", Copy, VerbArguments::NUMBER},
    {"QUIT", Quit},
    {"CLOSE", Close},
    {"OPEN", Open, VerbArguments::BOX_AND_NUMBER},
    {"BACK", Back},
    {"TOP", Top},
    {"BOTTOM", Bottom},
    {"MIDDLE", Middle},
    {"UP", Up, VerbArguments::NUMBER},
    {"DOWN", Down, VerbArguments::NUMBER},
};

}  // namespace

std::span<const Verb> EntryVerbs() {
  return ENTRY_VERBS;
}

}  // namespace klavonex
