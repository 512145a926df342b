// The editor from start to exit: start-up, the event loop, and the program
// flow around them with its console messages and exit status.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "klavonex/menu/editor.h"

namespace klavonex {

// Records the start directory and obtains the editor's state with every
// table empty and the screen blank. Null, with the message printed on
// `messages`, when the directory cannot be read or memory is refused.
std::unique_ptr<Editor> StartUp(Console& console, std::FILE* messages);

// Opens the box `start`, then until no box is open or the input is lost:
// draws every box, shows the screen, waits for a button and hands the press
// to HandleClick, or a key to HandleKey. A `startNotice` is shown over the
// start box until the first key, which does nothing else. False at once
// when `start` cannot be opened.
bool RunEventLoop(Editor& editor, std::string_view startNotice = {});

// The whole program, run in the directory that holds KLAVONEX.MNU. Start-up
// failures print their message before the screen is taken over and give
// status 1; so does a menu file whose box `start` does not open. The start
// directory is current again at the end; a failure to get back to it gives
// status 1 as well. When the input is lost (the terminal hung up) the loop
// ends as if the user had quit and the status is 129, as for SIGHUP; when
// SIGINT, SIGTERM or SIGHUP ended it, 128 + that signal. Either way a bank
// with unsaved changes is first written to a rescue file in the start
// directory, and one line on `errors` names it (or says why it failed).
int RunKlavonex(Console& console, std::FILE* messages, std::FILE* errors = stderr);

}  // namespace klavonex
