/*
 * Finds the menu file the editor reads. ProcessMenuSearchPlaces gathers the start folder,
 * XDG_DATA_HOME, HOME and the program's own path. LocateMenuFile turns these into an ordered list
 * of folders and checks each one for the menu name in any letter case. The first folder that holds
 * a regular file wins, and the list is cut after it, so PlacesLookedMessage prints only the
 * folders that were searched.
 */
#include "klavonex/program/menu_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "klavonex/menu/menu_script.h"
#include "platform/files.h"

namespace klavonex {
namespace {

// An unset variable reads as empty, the same as one set to nothing, so callers only test for
// emptiness.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// stat follows symlinks, so a link to a regular file counts; a directory or a missing name does
// not.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "/usr/local/bin/../share/klavonex" reads better as "/usr/local/share/klavonex".
std::string Folder(const std::filesystem::path& path) {
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

MenuSearchPlaces ProcessMenuSearchPlaces() {
  MenuSearchPlaces places;
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  // When the current directory cannot be read, "." stands for it, so the search still starts
  // there.
  places.startDirectory = error ? "." : current.string();
  places.dataHome = Environment("XDG_DATA_HOME");
  places.home = Environment("HOME");
  // Reading /proc/self/exe reuses `error`; on failure programPath stays empty and the installed
  // folder is skipped.
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) places.programPath = program.string();
  return places;
}

MenuLocation LocateMenuFile(const MenuSearchPlaces& places) {
  MenuLocation location;
  location.folders.push_back(Folder(places.startDirectory));
  // Relative or empty values of XDG_DATA_HOME are to be ignored.
  if (!places.dataHome.empty() && places.dataHome.front() == '/') {
    location.folders.push_back(Folder(std::filesystem::path(places.dataHome) / "klavonex"));
  } else if (!places.home.empty()) {
    location.folders.push_back(
        Folder(std::filesystem::path(places.home) / ".local" / "share" / "klavonex"));
  }
  if (!places.programPath.empty()) {
    std::filesystem::path bin = std::filesystem::path(places.programPath).parent_path();
    std::string installed = Folder(bin / ".." / "share" / "klavonex");
    // Added only when not already listed: started in /usr/local/share/klavonex with the program in
    // /usr/local/bin, that folder is looked in once.
    if (std::find(location.folders.begin(), location.folders.end(), installed) ==
        location.folders.end()) {
      location.folders.push_back(installed);
    }
  }

  for (std::size_t i = 0; i < location.folders.size(); ++i) {
    std::string candidate =
        platform::ResolvePathIgnoringCase(location.folders[i] + "/" + MENU_FILE_NAME);
    // The start folder's candidate stays as the path when nothing is found, so loading fails there
    // as a missing menu.
    if (i == 0) location.path = candidate;
    if (IsRegularFile(candidate)) {
      location.path = candidate;
      location.found = true;
      // Only the places up to the one used were looked in.
      location.folders.resize(i + 1);
      break;
    }
  }
  return location;
}

MenuLocation LocateEditorMenu() {
  return LocateMenuFile(ProcessMenuSearchPlaces());
}

std::string PlacesLookedMessage(const MenuLocation& location) {
  std::string text = std::string("Looked for ") + MENU_FILE_NAME + " (any letter case) in:\n";
  for (const std::string& folder : location.folders) text += "  " + folder + "\n";
  return text;
}

}  // namespace klavonex
