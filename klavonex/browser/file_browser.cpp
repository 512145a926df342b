/*
 * Builds the browser's file list from the current directory with POSIX calls. ScanCurrentDirectory
 * reduces directory entries to upper-case rows that fit the name fields. ListDirectory then fills
 * the FileList in place: first the drive labels and directories, sorted together, then the files
 * that match a DOS-style pattern, sorted on their own. Both stop at LIST_CAPACITY. The scroll
 * helpers keep `top` so that at most LIST_ROWS entries below it are shown, and ListedIndexOfRow
 * maps a visible row back to its entry.
 */
#include "klavonex/browser/file_browser.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/files.h"

namespace klavonex {
namespace {

char UpperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCase(c);
  return upper;
}

// A name the 12-character fields can show and give back unchanged.
bool FitsNameField(std::string_view name) {
  if (name.empty() || name.size() > NAME_FIELD_CHARS) return false;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == ' ' || c == '/') return false;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::vector<DirectoryEntry> ScanCurrentDirectory() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(".")) {
    while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
  }

  // Names that differ only in case share one shown name. The first one read keeps it, unless a
  // name already in upper case appears; that one takes over. For example, with "kick.raw" and
  // "KICK.RAW" the listing uses KICK.RAW.
  std::unordered_map<std::string, std::size_t> found;  // shown name -> index in names
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string shown = UpperCase(names[i]);
    auto [it, added] = found.emplace(shown, i);
    if (!added && names[i] == shown) it->second = i;
  }

  struct stat here {
  }, parent{};
  // At the file system root, "." and ".." are the same file (same device and inode), and ".." is
  // hidden there.
  const bool atRoot = stat(".", &here) == 0 && stat("..", &parent) == 0 && SameFile(here, parent);

  std::vector<DirectoryEntry> listable;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    std::string shown = UpperCase(name);
    // Entries that lost the case-duplicate contest in `found` are skipped here, as are names the
    // 12-character fields could not give back unchanged.
    if (found[shown] != i || !FitsNameField(name) || name == ".") continue;
    // Other dot-names are hidden; ".." is kept except at the root.
    if (name[0] == '.' && (name != ".." || atRoot)) continue;
    struct stat info {};
    // stat follows symbolic links, so a link appears as its target; a link that cannot be followed
    // is dropped.
    if (stat(name.c_str(), &info) != 0) continue;
    DirectoryEntry row;
    row.shown = shown;
    if (S_ISDIR(info.st_mode)) {
      row.kind = KIND_DIRECTORY;
    } else if (S_ISREG(info.st_mode)) {
      row.kind = KIND_FILE;
      // Sizes beyond 32 bits are clamped to the largest uint32 value rather than wrapping.
      row.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(
          static_cast<std::uint64_t>(info.st_size), std::numeric_limits<std::uint32_t>::max()));
    } else {
      continue;
    }
    listable.push_back(std::move(row));
  }
  return listable;
}

namespace {

void AddEntry(FileList& list, std::string_view name, std::uint32_t size, std::uint8_t kind) {
  // There is no capacity check here; every caller checks count against LIST_CAPACITY first.
  FileListEntry& entry = list.entries[list.count++];
  // Shorter names are padded with blanks to NAME_FIELD_CHARS and longer ones cut, so the memcmp
  // sort always compares full fields.
  entry.name.fill(' ');
  std::memcpy(entry.name.data(), name.data(), std::min(name.size(), NAME_FIELD_CHARS));
  entry.name[NAME_FIELD_CHARS] = '\0';
  entry.size = size;
  entry.kind = kind;
}

// '*' matches any run, '?' any one character; trailing wildcards may match
// nothing, as on DOS ("KICK?" matches KICK). DOS ignores what follows a '*'
// in a part, so "*A" lists what "*" lists.
bool MatchPart(std::string_view name, std::string_view pattern) {
  if (std::size_t star = pattern.find('*'); star != std::string_view::npos) {
    pattern = pattern.substr(0, star + 1);
  }
  std::size_t n = 0, p = 0;
  std::size_t starPattern = std::string_view::npos, starName = 0;
  // Backtracking matcher: after a mismatch it returns to the last '*' and lets that star take one
  // more name character. For "KICK" against "K*K", the first retries fail until the star has taken
  // "IC" and the final K matches.
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || UpperCase(pattern[p]) == UpperCase(name[n]))) {
      ++n, ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  // The split is at the last dot, so "A.B.RAW" has base "A.B" and extension "RAW". A name with no
  // dot has an empty extension. The pattern "*" therefore lists only names without an extension,
  // because an empty pattern extension matches only an empty one, while "*.*" lists every name.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  auto [nameBase, nameExtension] = SplitExtension(name);
  auto [patternBase, patternExtension] = SplitExtension(pattern);
  return MatchPart(nameBase, patternBase) && MatchPart(nameExtension, patternExtension);
}

void ListDirectory(FileBrowser& browser, std::string_view pattern, bool append) {
  FileList& list = browser.fileList;
  // When appending, `first` marks where the new files begin, so only they are sorted and the rows
  // already listed keep their order.
  std::uint16_t first = list.count;
  const std::vector<DirectoryEntry> rows = browser.scan();

  if (!append) {
    list.count = 0;
    list.top = 0;
    browser.fileNameField.fill(' ');
    browser.fileNameField[NAME_FIELD_CHARS] = '\0';
    // Each drive other than the current one gets a "[A]"-style label, and its size field holds the
    // drive number.
    for (std::uint16_t d = 1; d <= browser.driveCount && list.count < LIST_CAPACITY; ++d) {
      if (d == browser.currentDrive) continue;
      char label[8];
      std::snprintf(label, sizeof label, "[%c]", 'A' + d - 1);
      AddEntry(list, label, d, KIND_DRIVE);
    }
    for (const DirectoryEntry& row : rows) {
      if (list.count >= LIST_CAPACITY) break;
      if (row.kind == KIND_DIRECTORY) AddEntry(list, row.shown, row.size, KIND_DIRECTORY);
    }
    SortFileList(list, 0, list.count);
    first = list.count;
  }

  for (const DirectoryEntry& row : rows) {
    if (list.count >= LIST_CAPACITY) break;
    if (row.kind == KIND_FILE && MatchesDosPattern(row.shown, pattern)) {
      AddEntry(list, row.shown, row.size, KIND_FILE);
    }
  }
  SortFileList(list, first, list.count);
}

void SortFileList(FileList& list, std::uint16_t first, std::uint16_t end) {
  // Writing `end <= first` first keeps the unsigned subtraction from wrapping.
  if (end <= first || end - first < 2) return;
  // A stable sort gives the same order as repeated swaps of neighbours.
  std::stable_sort(list.entries.begin() + first, list.entries.begin() + end,
                   [](const FileListEntry& a, const FileListEntry& b) {
                     return std::memcmp(a.name.data(), b.name.data(), NAME_FIELD_CHARS) < 0;
                   });
}

void FormatCurrentDirectory(FileBrowser& browser) {
  auto& field = browser.directoryField;
  field.fill(' ');
  // A null buffer with size 0 asks getcwd to allocate the path, which is freed below. If getcwd
  // fails, the field is left blank.
  char* path = getcwd(nullptr, 0);
  if (path == nullptr) return;
  std::string_view text(path);
  if (text.size() <= field.size()) {
    std::memcpy(field.data(), text.data(), text.size());
  } else {
    // A path that is too long shows ".." followed by its last size−2 characters, keeping the
    // deepest folders visible.
    field[0] = '.';
    field[1] = '.';
    std::memcpy(field.data() + 2, text.data() + text.size() - (field.size() - 2), field.size() - 2);
  }
  std::free(path);
}

void ScrollListToTop(FileList& list) {
  list.top = 0;
}

void ScrollListToBottom(FileList& list) {
  // Leaves the last LIST_ROWS entries on screen, or sets top to 0 when all entries fit.
  list.top = list.count > LIST_ROWS ? static_cast<std::uint16_t>(list.count - LIST_ROWS) : 0;
}

void ScrollListUp(FileList& list, std::uint16_t rows) {
  // Clamps at 0 instead of letting the unsigned subtraction wrap.
  list.top = rows > list.top ? 0 : static_cast<std::uint16_t>(list.top - rows);
}

void ScrollListDown(FileList& list, std::uint16_t rows) {
  if (list.count <= LIST_ROWS) return;
  // Stops when the last page ends at the final entry, so no blank rows are scrolled into view.
  list.top = list.top + rows + LIST_ROWS < list.count
                 ? static_cast<std::uint16_t>(list.top + rows)
                 : static_cast<std::uint16_t>(list.count - LIST_ROWS);
}

std::optional<std::uint16_t> ListedIndexOfRow(const FileList& list, std::uint16_t row) {
  const auto index = static_cast<std::uint16_t>(list.top + row);
  if (index >= list.count) return std::nullopt;
  return index;
}

bool ChangeDirectory(const std::string& name) {
  if (name.empty()) return false;
  // Shown names are upper case, so the name is mapped back to the real directory on disk by
  // ignoring case.
  return chdir(platform::ResolvePathIgnoringCase(name).c_str()) == 0;
}

bool SelectDrive(std::uint16_t drive) {
  // There is only drive 1, so only selecting that drive succeeds.
  return drive == StartDriveNumber();
}

std::uint16_t StartDriveNumber() {
  return 1;
}

std::uint16_t CountDrives() {
  return StartDriveNumber();
}

}  // namespace klavonex
