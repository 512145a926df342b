#include "klavonex/program/program.h"

#include <unistd.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "klavonex/actions/click_handler.h"
#include "klavonex/actions/keyboard_commands.h"
#include "klavonex/actions/rescue.h"
#include "klavonex/program/menu_location.h"
#include "platform/files.h"
#include "platform/terminal/terminal_guard.h"

namespace klavonex {
namespace {

constexpr char NO_DIRECTORY_MESSAGE[] = "ERROR - problem with getcwd command\n";
constexpr char NO_MEMORY_MESSAGE[] = "\n\nSorry I require more memory to run\n";
constexpr char NO_MOUSE_MESSAGE[] =
    "\n\nI sad, I no find mouse driver, you install mouse driver then we play\n";
constexpr char NOT_A_TERMINAL_REASON[] = "standard input or output is not a terminal\n";
constexpr char KEYBOARD_ONLY_NOTICE[] =
    "No mouse on this terminal: Tab and arrows move, Enter acts, Esc closes";
constexpr char NO_START_BOX_MESSAGE[] =
    "ERROR - Menu file 'KLAVONEX.MNU' has no box 'start' that can be opened\n";

void Print(std::FILE* messages, const char* text) {
  std::fputs(text, messages);
  std::fflush(messages);
}

// A key typed while the loop waits for a button; it is acted on once the
// pointer is hidden, as a press is.
std::optional<KeyPress> TakeWaitingKey(Console& console) {
  if (!console.KeyWaiting()) return std::nullopt;
  return ReadKeyPress(console);
}

// The editor refuses a display it cannot use with the message it has
// always printed, then one line in plain words on why.
void PrintRefusal(std::FILE* messages, const MouseCheck& check) {
  Print(messages, NO_MOUSE_MESSAGE);
  if (check.support == MouseSupport::NOT_A_TERMINAL) {
    Print(messages, NOT_A_TERMINAL_REASON);
  } else if (check.terminalType.empty()) {
    Print(messages, "the terminal type is not set (TERM is empty)\n");
  } else {
    const std::string reason = "the terminal type '" + check.terminalType + "' cannot be used\n";
    Print(messages, reason.c_str());
  }
}

}  // namespace

std::unique_ptr<Editor> StartUp(Console& console, std::FILE* messages) {
  char* directory = getcwd(nullptr, 0);
  if (directory == nullptr) {
    Print(messages, NO_DIRECTORY_MESSAGE);
    return nullptr;
  }
  std::string startDirectory(directory);
  std::free(directory);

  std::unique_ptr<Editor> editor(new (std::nothrow) Editor(console));
  if (!editor) {
    Print(messages, NO_MEMORY_MESSAGE);
    return nullptr;
  }
  editor->startDirectory = std::move(startDirectory);
  BankReset(editor->bank);
  editor->browser.currentDrive = StartDriveNumber();
  editor->browser.driveCount = CountDrives();
  editor->screen.Clear();
  return editor;
}

bool RunEventLoop(Editor& editor, std::string_view startNotice) {
  BoxStack& stack = editor.stack;
  Console& console = editor.console;
  MouseState& mouse = editor.mouse;

  // Without `start` nothing could be clicked and the loop would never end.
  stack.depth = 1;
  if (!OpenBoxByName(editor, START_BOX, 0)) {
    stack.depth = 0;
    return false;
  }
  // The notice stands over the start box until the first key, which only
  // takes it away.
  if (!startNotice.empty()) {
    ShowScreen(editor);
    console.ShowNotice(startNotice);
    ReadKeyPress(console);
  }

  // A left press made while the right button held a help box; it is
  // handled after the redraw, against the boxes then on screen.
  bool leftPressCarried = false;
  while (stack.depth != 0 && !console.InputLost()) {
    ShowScreen(editor);
    if (leftPressCarried) {
      leftPressCarried = false;
      FocusPressedEntry(editor);
      HandleClick(editor);
      continue;
    }

    // A right press that opened a help box is still held: wait it out.
    while (mouse.right != 0 && !console.InputLost()) console.PollMouse(mouse);
    if (mouse.left != 0) {
      // The left button went down meanwhile. The right release ends an
      // AUTOCLOSE help box now; the left press is the next click.
      if (stack.Top().autoClose == 1) --stack.depth;
      leftPressCarried = true;
      continue;
    }
    console.ShowMouseCursor();
    std::optional<KeyPress> key;
    for (;;) {
      console.PollMouse(mouse);
      if (console.InputLost()) break;
      if (mouse.right == 0 && stack.Top().autoClose == 1) {
        --stack.depth;
        break;
      }
      if (mouse.left != 0 || mouse.right != 0) break;
      if ((key = TakeWaitingKey(console))) break;
    }
    console.HideMouseCursor();
    if (console.InputLost()) break;
    if (mouse.left != 0 || mouse.right != 0) {
      FocusPressedEntry(editor);
      HandleClick(editor);
    } else if (key) {
      HandleKey(editor, *key);
    }
  }
  // With the terminal gone the editor ends as if the user had quit.
  stack.depth = 0;
  return true;
}

int RunKlavonex(Console& console, std::FILE* messages, std::FILE* errors) {
  std::unique_ptr<Editor> editor = StartUp(console, messages);
  if (!editor) return EXIT_FAILURE;
  MouseCheck display = console.ResetMouse();
  if (display.Refused()) {
    PrintRefusal(messages, display);
    return EXIT_FAILURE;
  }
  const MenuLocation menu = LocateEditorMenu();
  MenuLoadResult loaded = LoadMenuScript(editor->script, menu.path);
  if (loaded != MenuLoadResult::LOADED) {
    Print(messages, MenuLoadMessage(loaded));
    // The old message ends in a blank; the lines added to it start plainly.
    if (loaded == MenuLoadResult::CANNOT_OPEN) {
      Print(messages, ("\n" + PlacesLookedMessage(menu)).c_str());
    }
    return EXIT_FAILURE;
  }

  if (!console.EnterTextMode()) {
    display.support = MouseSupport::UNUSABLE_TERMINAL;
    PrintRefusal(messages, display);
    return EXIT_FAILURE;
  }
  // Without a pointer the editor is worked from the keyboard, and says so.
  const bool ran = RunEventLoop(
      *editor, display.support == MouseSupport::KEYBOARD_ONLY ? KEYBOARD_ONLY_NOTICE : "");
  // Ended from outside with work that no bank file holds: keep it before
  // the terminal is given back, while further break signals are only noted.
  std::optional<RescueOutcome> rescue;
  if (console.InputLost() && editor->bank.changed) {
    rescue = WriteRescueFile(editor->bank, RescuePlaces(editor->startDirectory));
  }
  console.RestoreVideo();
  if (rescue) Print(errors, RescueMessage(*rescue).c_str());

  int status = EXIT_SUCCESS;
  if (console.InputLost()) {
    // The status the signal itself would give; a terminal gone by itself
    // counts as a hang-up.
    status =
        console.EndingSignal() != 0 ? 128 + console.EndingSignal() : platform::HANGUP_EXIT_STATUS;
  }
  if (!ran) {
    Print(messages, NO_START_BOX_MESSAGE);
    status = EXIT_FAILURE;
  }
  SelectDrive(StartDriveNumber());
  if (chdir(editor->startDirectory.c_str()) != 0) status = EXIT_FAILURE;
  return status;
}

}  // namespace klavonex
