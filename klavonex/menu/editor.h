// Everything the editor keeps during a run, owned by the program from start
// to exit and handed to whatever needs it, so a test builds a fresh one.
#pragma once

#include <string>

#include "klavonex/bank/bank.h"
#include "klavonex/bank/bank_history.h"
#include "klavonex/browser/file_browser.h"
#include "klavonex/console/console.h"
#include "klavonex/menu/box_stack.h"
#include "klavonex/menu/draw_box.h"
#include "klavonex/menu/keyboard_focus.h"
#include "klavonex/menu/menu_script.h"

namespace klavonex {

// About 300 KB: allocate it, do not put it on the stack.
struct Editor {
  explicit Editor(Console& theConsole) : console(theConsole) {}
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  Console& console;
  MenuScript script;
  BoxStack stack;
  EntryZones zones;
  FileBrowser browser;
  SampleBank bank;
  BankHistory history;  // of the bank's slots; sets bank.changed
  ScreenBuffer screen;
  MouseState mouse;            // as last polled
  KeyboardFocus focus;         // the entry keys act on, per open box
  std::string startDirectory;  // restored at exit
};

}  // namespace klavonex
