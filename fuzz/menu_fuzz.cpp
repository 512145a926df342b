// Menu files from anywhere, and what a user does with them. The input up to
// its first Ctrl-Z is the menu script, read straight from the fuzzer's
// buffer as the editor reads KLAVONEX.MNU (which ends there too). What
// follows the Ctrl-Z is a session on that menu, two bytes a step:
// - without a step, the menu is checked as `klavonex --check` does, every
//   box it defines is pushed onto the stack in file order and the stack is
//   drawn;
// - with steps, the editor starts as it does for a user, with box `start`,
//   and each step opens a box by its place in the file, types a key, or
//   presses one of the entries, corners or surroundings of an open box with
//   either button, on the stack the last step left.
// The verbs run for real in a folder of a few files and a subfolder, so file
// boxes list something and loads and saves find files; what a save changed
// is put back before the next input.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/scratch_directory.h"
#include "klavonex/actions/click_handler.h"
#include "klavonex/actions/keyboard_commands.h"
#include "klavonex/console/scripted_console.h"
#include "klavonex/menu/editor.h"
#include "klavonex/program/menu_check.h"
#include "platform/files.h"

namespace {

using namespace klavonex;

// The scratch folder: the files the verbs work on in files/work below it.
struct Scratch {
  std::string root;
  std::string files;
  std::string work;
};

// Made once; the fuzzer must be given absolute corpus paths, as the steps
// change directory.
const Scratch& TheScratch() {
  static Scratch scratch;
  if (!scratch.root.empty()) return scratch;
  scratch.root = fuzzing::ScratchDirectory("menufuzz");
  scratch.files = scratch.root + "/files";
  scratch.work = scratch.files + "/work";
  return scratch;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// A bank file with two samples of 8 bytes in slots 0 and 1.
std::string SmallBank() {
  std::string bank(BANK_HEADER_BYTES, '\0');
  const std::uint32_t start[] = {0, 8};
  const std::uint32_t end[] = {8, 16};
  for (int slot = 0; slot < 2; ++slot) {
    for (int i = 0; i < 4; ++i) {
      bank[4 * slot + i] = static_cast<char>(start[slot] >> (8 * i));
      bank[4 * (BANK_ENTRIES + slot) + i] = static_cast<char>(end[slot] >> (8 * i));
    }
  }
  return bank + "abcdefghABCDEFGH";
}

// The files every input finds, by their paths below files/.
const std::vector<std::pair<std::string, std::string>>& OriginalFiles() {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"work/KICK.RAW", std::string(100, 'k')},
      {"work/snare.raw", std::string(3000, 's')},
      {"work/DEMO.SFX", SmallBank()},
      {"work/notes.txt", "n"},
      {"work/Sub/deep.raw", "d"},
  };
  return files;
}

// The same files before every input, whatever the verbs did to them last
// time: saves may overwrite them and add others.
void RebuildWorkFolder(const Scratch& scratch) {
  std::error_code ignored;
  std::filesystem::remove_all(scratch.files, ignored);
  if (!std::filesystem::create_directories(scratch.work + "/Sub", ignored)) std::abort();
  for (const auto& [path, bytes] : OriginalFiles()) WriteFile(scratch.files + "/" + path, bytes);
}

// BACK and COPY on ".." climb one folder per step. A step acts only from
// inside files/, so no listing reaches past the scratch folder and no save
// lands outside it.
void StayInside(const Scratch& scratch) {
  char here[PATH_MAX];
  const std::size_t n = scratch.files.size();
  const bool inside = getcwd(here, sizeof here) != nullptr &&
                      std::strncmp(here, scratch.files.c_str(), n) == 0 &&
                      (here[n] == '/' || here[n] == '\0');
  if (!inside && chdir(scratch.work.c_str()) != 0) std::abort();
}

// Changes to the scratch files, as inotify reports them. Saves are the
// only verbs that change files: a step is followed by one read of the
// events instead of a look at every file, and only the files a save touched
// are put back.
class FileWatch {
 public:
  // Builds the scratch tree afresh and watches its folders.
  void Rebuild(const Scratch& scratch) {
    RebuildWorkFolder(scratch);
    if (fd_ < 0) fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) std::abort();
    constexpr std::uint32_t CHANGES = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB |
                                      IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    folders_.clear();
    for (const char* folder : {"", "work/", "work/Sub/"}) {
      const int watch = inotify_add_watch(fd_, (scratch.files + "/" + folder).c_str(), CHANGES);
      if (watch < 0) std::abort();
      folders_.emplace_back(watch, folder);
    }
    Forget();  // the old tree's watches end with events of their own
  }

  // True when anything changed since the last call; what changed is kept
  // for PutBack.
  bool Changed() {
    alignas(inotify_event) char events[4096];
    bool changed = false;
    ssize_t length = 0;
    while ((length = read(fd_, events, sizeof events)) > 0) {
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if ((event->mask & IN_IGNORED) != 0) continue;
        changed = true;
        const std::string* folder = FolderOf(event->wd);
        if (folder == nullptr || event->len == 0 ||
            (event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
          wholeTree_ = true;
        } else {
          touched_.push_back(*folder + event->name);
        }
      }
    }
    return changed;
  }

  // Puts the tree back as every input finds it: each file a save touched is
  // written again or removed, or the whole tree is built again.
  void PutBack(const Scratch& scratch) {
    Changed();
    if (wholeTree_) {
      Rebuild(scratch);
      return;
    }
    std::sort(touched_.begin(), touched_.end());
    touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
    for (const std::string& path : touched_) {
      const auto& originals = OriginalFiles();
      const auto original = std::find_if(originals.begin(), originals.end(),
                                         [&](const auto& file) { return file.first == path; });
      const std::string fullPath = scratch.files + "/" + path;
      if (original != originals.end()) {
        WriteFile(fullPath, original->second);
      } else if (unlink(fullPath.c_str()) != 0 && errno != ENOENT) {
        Rebuild(scratch);
        return;
      }
    }
    Forget();
  }

 private:
  const std::string* FolderOf(int watch) const {
    for (const auto& [descriptor, folder] : folders_) {
      if (descriptor == watch) return &folder;
    }
    return nullptr;
  }

  // Drops the events so far, those of putting back among them.
  void Forget() {
    Changed();
    touched_.clear();
    wholeTree_ = false;
  }

  int fd_ = -1;
  std::vector<std::pair<int, std::string>> folders_;  // watch -> path below files/
  std::vector<std::string> touched_;                  // paths below files/
  bool wholeTree_ = false;
};

// The folders' listings, each scanned once until a file changes: inputs
// list the same few folders again and again, and scanning them was a large
// part of an input's time. A folder is known by its device and inode, which
// one stat gives. They are forgotten whenever a save changes the files and
// again once these are put back.
struct ListedFolder {
  dev_t device;
  ino_t inode;
  std::vector<DirectoryEntry> entries;
};
// What the run knows of the scratch files. One for the run: the scanner
// the editor calls is a plain function.
struct ScratchFiles {
  FileWatch watch;
  std::vector<ListedFolder> listed;
  bool changed = false;   // to be put back before the next input
  bool mayChange = true;  // the menu being run may save
};
ScratchFiles scratchFiles;

std::vector<DirectoryEntry> ScanOnce() {
  struct stat here {};
  if (stat(".", &here) != 0) return ScanCurrentDirectory();
  for (const ListedFolder& folder : scratchFiles.listed) {
    if (folder.device == here.st_dev && folder.inode == here.st_ino) return folder.entries;
  }
  scratchFiles.listed.push_back(ListedFolder{here.st_dev, here.st_ino, ScanCurrentDirectory()});
  return scratchFiles.listed.back().entries;
}

// Keeps nothing of what it is shown, which keeps the steps fast, and
// types a short name whenever a key is wanted (a size notice, INPUT).
class FuzzConsole : public ScriptedConsole {
 public:
  void FlushScreen(const ScreenBuffer&) override {}
  void ShowNotice(std::string_view) override {}
  bool KeyWaiting() override { return false; }
  std::uint8_t ReadKey() override {
    static constexpr char KEYS[] = "b1\r";
    return static_cast<std::uint8_t>(KEYS[keyIndex_++ % (sizeof KEYS - 1)]);
  }
  void Restart() { keyIndex_ = 0; }

 private:
  unsigned keyIndex_ = 0;
};

// SAVEALL is the one verb that changes the files; any line holding the
// word may perform it. Without one, no step needs a look at the events.
bool MaySave(const MenuScript& script) {
  for (std::uint16_t n = 0; n < script.lineCount; ++n) {
    const Directive directive = script.DirectiveAt(n);
    for (std::size_t i = 0; i < directive.tokens.size(); ++i) {
      if (SameWord(directive.Token(i), "SAVEALL")) return true;
    }
  }
  return false;
}

// The steps an input may hold: enough for a short session (open a box,
// pick a file, load it, save the bank), few enough that one input stays
// quick, so the fuzzer tries many.
constexpr std::size_t STEP_LIMIT = 8;

// The bytes after the input's first Ctrl-Z, cut to whole steps and to
// STEP_LIMIT of them; none without a Ctrl-Z.
std::span<const std::uint8_t> StepsOf(std::span<const std::uint8_t> input) {
  const auto ctrlZ = std::find(input.begin(), input.end(), std::uint8_t{0x1A});
  if (ctrlZ == input.end()) return {};
  const std::span<const std::uint8_t> steps(ctrlZ + 1, input.end());
  return steps.first(std::min(steps.size() / 2, STEP_LIMIT) * 2);
}

// The cells a press can land on, as the top box was last drawn: the first
// and the last cell of each of its entries (an entry partly hidden behind
// an earlier one is told apart at one end), in zone order, then its corners
// and the cells around them, inside and out. A press elsewhere on the
// screen acts as one of these does. `cells` is refilled.
void CellsFor(const Editor& editor, std::vector<MouseState>& cells) {
  cells.clear();
  auto add = [&cells](int row, int column) {
    if (ScreenBuffer::OnScreen(row, column)) {
      cells.push_back(
          MouseState{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row), 0, 0});
    }
  };
  for (std::uint16_t z = 0; z < editor.zones.zoneCount; ++z) {
    const EntryZone& zone = editor.zones.entryZones[z];
    add(zone.row, zone.column);
    add(zone.row, zone.column + zone.width - 1);
  }
  const OpenBox& box = editor.stack.Top();
  const int left = box.column, top = box.row;
  const int right = left + box.width - 1, bottom = top + box.height - 1;
  for (int row : {top - 1, top, top + 1, bottom, bottom + 1}) {
    for (int column : {left - 1, left, left + 1, right, right + 1}) add(row, column);
  }
}

// One step of a session, from its two bytes `what` and `which`, taken as
// the editor's event loop takes a press or a key: on a screen just drawn,
// so that the entries and the keyboard focus are those of the top box.
// - `what` 0x80-0xBF: box number `which` of the file (modulo the number of
//   boxes) opens on top of the stack, as OPEN and HELP open boxes;
// - `what` 0xC0-0xFF: a key, the character `which` for an even `what`, the
//   key without a character whose scan code is `which` for an odd one;
// - `what` 0x00-0x7F: a press. Its low 6 bits pick the open box, counted
//   from the top (modulo the depth), which comes to the top as closing the
//   boxes above it does; bit 6 picks the right button; `which` picks the
//   cell among those CellsFor offers (modulo their number).
void Step(Editor& editor, FuzzConsole& console, std::uint8_t what, std::uint8_t which,
          const Scratch& scratch) {
  BoxStack& stack = editor.stack;
  if ((what & 0xC0) == 0x80) {
    PushBox(editor, editor.script.BoxName(which % editor.script.boxCount));
    return;
  }
  if (stack.depth == 0) return;
  if ((what & 0xC0) == 0xC0) {
    ShowScreen(editor);
    const bool scan = (what & 1) != 0;
    HandleKey(editor, KeyPress{scan ? std::uint8_t{0} : which, scan ? which : std::uint8_t{0}});
  } else {
    const bool right = (what & 0x40) != 0;
    stack.depth = static_cast<std::uint16_t>(stack.depth - (what & 0x3F) % stack.depth);
    ShowScreen(editor);
    static std::vector<MouseState> cells;
    CellsFor(editor, cells);
    if (cells.empty()) return;
    MouseState press = cells[which % cells.size()];
    press.left = right ? 0 : 1;
    press.right = right ? 1 : 0;
    editor.mouse = press;
    // The release that the click handler waits for after a left press.
    console.QueueMouse(press.row, press.column, false, false);
    FocusPressedEntry(editor);
    HandleClick(editor);
    // Nothing is left held for the next step.
    while (editor.mouse.left != 0 || editor.mouse.right != 0) console.PollMouse(editor.mouse);
  }
  if (scratchFiles.mayChange && scratchFiles.watch.Changed()) {
    scratchFiles.changed = true;
    scratchFiles.listed.clear();
  }
  StayInside(scratch);
}

// The editor as start-up leaves it, the script aside.
void ResetEditor(Editor& editor) {
  // Copies of fresh tables, not temporaries: these are large.
  static const BoxStack freshStack{};
  static const EntryZones freshZones{};
  static const FileBrowser freshBrowser{};
  static const KeyboardFocus freshFocus{};
  editor.stack = freshStack;
  editor.focus = freshFocus;
  editor.zones = freshZones;
  editor.browser = freshBrowser;
  BankReset(editor.bank);
  editor.screen.Clear();
  editor.mouse = MouseState{};
  editor.browser.currentDrive = StartDriveNumber();
  editor.browser.driveCount = CountDrives();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scratch& scratch = TheScratch();
  // Saves of the last input may have changed the files.
  static bool treeBuilt = false;
  if (!treeBuilt) {
    scratchFiles.watch.Rebuild(scratch);
    treeBuilt = true;
  } else if (scratchFiles.changed) {
    scratchFiles.watch.PutBack(scratch);
    scratchFiles.listed.clear();
  }
  scratchFiles.changed = false;

  // One editor for the whole run, reset for each input that loads: a fresh
  // one each time would cost more than the steps.
  static FuzzConsole console;
  static const auto editor = std::make_unique<Editor>(console);
  if (LoadMenuScript(editor->script, std::span<const std::uint8_t>(data, size)) !=
      MenuLoadResult::LOADED) {
    return 0;
  }
  // Without a BOX line there is nothing to open or press, and nothing for
  // the checker but lines that belong to no box.
  if (editor->script.boxCount == 0) return 0;
  const std::span<const std::uint8_t> steps = StepsOf({data, size});
  if (steps.empty()) CheckMenuScript(editor->script);
  console.Restart();
  ResetEditor(*editor);
  if (chdir(scratch.work.c_str()) != 0) std::abort();
  editor->browser.scan = ScanOnce;
  scratchFiles.mayChange = MaySave(editor->script);

  if (steps.empty()) {
    // Every box, pushed in file order; some fail to open, and the stack may
    // fill up. Where the engine waits for input the script does not hold,
    // the input ends, as a user would stop pressing.
    for (std::uint16_t i = 0; i < editor->script.boxCount; ++i) {
      PushBox(*editor, editor->script.BoxName(i));
    }
    for (std::uint16_t i = 0; i < editor->stack.depth; ++i) DrawBox(*editor, i);
  } else {
    PushBox(*editor, START_BOX);
    for (std::size_t i = 0; i < steps.size(); i += 2) {
      Step(*editor, console, steps[i], steps[i + 1], scratch);
    }
    ShowScreen(*editor);  // what the last step left
  }
  return 0;
}
