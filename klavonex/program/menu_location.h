// Where the editor finds its menu file.
//
// In order: KLAVONEX.MNU in the folder the editor is started in (any letter
// case), so a menu kept beside a bank always wins; then the user's own menu,
// $XDG_DATA_HOME/klavonex/KLAVONEX.MNU (~/.local/share/klavonex/ when that
// is not set); then the one installed with the program, found from the
// program's own file as ../share/klavonex/, so a moved install still works.
#pragma once

#include <string>
#include <vector>

namespace klavonex {

// What the search depends on; the process's own from ProcessMenuSearchPlaces.
struct MenuSearchPlaces {
  std::string startDirectory;  // the folder the editor is started in
  std::string dataHome;        // $XDG_DATA_HOME; used only when an absolute path
  std::string home;            // $HOME, for the default of dataHome; may be empty
  std::string programPath;     // the running program's file; empty when unknown
};

// The current directory, the environment and /proc/self/exe of this process.
MenuSearchPlaces ProcessMenuSearchPlaces();

struct MenuLocation {
  // The menu file to read. When no place holds one, the name in the start
  // folder, so that reading it fails as a missing menu.
  std::string path;
  bool found = false;
  std::vector<std::string> folders;  // every folder looked in, in order
};

// The first place that holds a regular file named KLAVONEX.MNU in any letter
// case.
MenuLocation LocateMenuFile(const MenuSearchPlaces& places);

// The menu file the editor reads, and `klavonex --check` by default.
MenuLocation LocateEditorMenu();

// The lines printed after the message that no menu file could be opened:
// the folders looked in, one a line.
std::string PlacesLookedMessage(const MenuLocation& location);

}  // namespace klavonex
