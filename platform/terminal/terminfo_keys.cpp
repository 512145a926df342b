#include "platform/terminal/terminfo_keys.h"

#include <unistd.h>

#include <string_view>

// curses.h declares use_extended_names; term.h, which defines a macro for
// every capability name, comes last.
#include <curses.h>
#include <term.h>

namespace platform {
namespace {

void AddKeyString(std::vector<KeyString>& keys, const char* name) {
  if (name == nullptr || name[0] != 'k') return;
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1) || value[0] == '\0') return;
  keys.push_back(KeyString{name, value});
}

}  // namespace

std::vector<KeyString> TerminfoKeyStrings(const char* terminalType) {
  std::vector<KeyString> keys;
  if (terminalType == nullptr || terminalType[0] == '\0') return keys;
  use_extended_names(TRUE);
  TERMINAL* const previous = cur_term;
  int error = 0;
  if (setupterm(terminalType, STDOUT_FILENO, &error) != OK) {
    // A refused entry (a hardcopy or generic one) may still have been read
    // into a terminal of its own: free it too.
    TERMINAL* const refused = cur_term;
    set_curterm(previous);
    if (refused != nullptr && refused != previous) del_curterm(refused);
    return keys;
  }
  TERMINAL* const entry = cur_term;
  for (int i = 0; strnames[i] != nullptr; ++i) AddKeyString(keys, strnames[i]);
  // The extended names follow those of the extended booleans and numbers.
  const TERMTYPE& type = entry->type;
  const int first = type.ext_Booleans + type.ext_Numbers;
  for (int i = 0; i < type.ext_Strings; ++i) AddKeyString(keys, type.ext_Names[first + i]);
  set_curterm(previous);
  del_curterm(entry);
  return keys;
}

}  // namespace platform
