// Menu files from anywhere: the input is read as the menu script straight
// from the fuzzer's buffer and checked as `klavonex --check` does. Every box
// it defines is pushed onto the stack and the stack is drawn; then each open
// box in turn is made the top box and pressed with the left and the right
// button on its entries, corners and surroundings; a cell is skipped when
// presses of the same kind (the same entry, outside the box, or nothing)
// have already acted as often as they can act differently. The verbs run for
// real in a folder of a few files and a subfolder, so file boxes list
// something and loads and saves find files; what a save changed is put
// back before the next input.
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
#include "klavonex/console/scripted_console.h"
#include "klavonex/menu/menu_check.h"
#include "klavonex/menu/editor.h"
#include "platform/files.h"

namespace {

using namespace klavonex;

// The scratch folder: the files the verbs work on in files/work below it.
struct Scratch {
  std::string root;
  std::string files;
  std::string work;
};

// Made once; the fuzzer must be given absolute corpus paths, as the presses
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

// BACK and COPY on ".." climb one folder per press. A press acts only from
// inside files/, so no listing reaches past the scratch folder and no save
// lands outside it. Gives the folder the next press starts in.
std::string StayInside(const Scratch& scratch) {
  char here[PATH_MAX];
  const std::size_t n = scratch.files.size();
  const bool inside = getcwd(here, sizeof here) != nullptr &&
                      std::strncmp(here, scratch.files.c_str(), n) == 0 &&
                      (here[n] == '/' || here[n] == '\0');
  if (!inside && chdir(scratch.work.c_str()) != 0) std::abort();
  return inside ? here : scratch.work;
}

// Changes to the scratch files, as inotify reports them. Saves are the
// only verbs that change files: a press is followed by one read of the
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

// The folders' listings within one input, each scanned once until a file
// changes: presses list the same few folders hundreds of times per input,
// and the scans were most of an input's time. A folder is known by its
// device and inode, which one stat gives.
struct ListedFolder {
  dev_t device;
  ino_t inode;
  std::vector<DirectoryEntry> entries;
};
// What the run knows of the scratch files. One for the run: the scanner
// the editor calls is a plain function.
struct ScratchFiles {
  FileWatch watch;
  std::vector<ListedFolder> listed;  // for the input being run
  bool changed = false;              // to be put back before the next input
  bool mayChange = true;             // the menu being pressed may save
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

// What a repeated press reads differently: the selected name (COPY and its
// DOUBLE line), the list's top and length (scrolling) and the folder. The
// stack and the zones are put back after every press; the bank's slot and
// total are only ever set again.
struct PressState {
  NameField fileName{};
  std::uint16_t top = 0;
  std::uint16_t count = 0;
  std::string folder;

  bool operator==(const PressState&) const = default;
};

PressState StateOf(const Editor& editor, std::string folder) {
  return PressState{editor.browser.fileNameField, editor.browser.fileList.top,
                    editor.browser.fileList.count, std::move(folder)};
}

// Keeps nothing of what it is shown, which keeps the presses fast, and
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
// word may perform it. Without one, no press needs a look at the events.
bool MaySave(const MenuScript& script) {
  for (std::uint16_t n = 0; n < script.lineCount; ++n) {
    const Directive directive = script.DirectiveAt(n);
    for (std::size_t i = 0; i < directive.tokens.size(); ++i) {
      if (SameWord(directive.Token(i), "SAVEALL")) return true;
    }
  }
  return false;
}

// What the click handler can do with a press: the entry zone it lands on,
// its top box's OUTSIDE line for a left press outside that box, or nothing
// but sound it. Presses of one kind act alike but for the state they find.
constexpr int PRESS_OUTSIDE = ZONE_LIMIT;
constexpr int PRESS_IDLE = ZONE_LIMIT + 1;

int PressKind(const Editor& editor, const MouseState& press) {
  const EntryZones& zones = editor.zones;
  for (std::uint16_t i = 0; i < zones.zoneCount; ++i) {
    const EntryZone& zone = zones.entryZones[i];
    if (zone.row == press.row && zone.column <= press.column &&
        press.column < zone.column + zone.width) {
      return i;
    }
  }
  const OpenBox& top = editor.stack.Top();
  const bool outside = press.column < top.column || press.column >= top.column + top.width ||
                       press.row < top.row || press.row >= top.row + top.height;
  return press.left != 0 && outside && top.outsideLine >= 0 ? PRESS_OUTSIDE : PRESS_IDLE;
}

// Presses of one kind and button after the first few add little but time:
// a second left press on a file row performs the DOUBLE line, a third
// repeats; a right press opens the same help box every time, and a press
// that hits nothing does nothing at all.
constexpr int PRESSES_PER_KIND[2] = {2, 1};  // left, right

// The cells to press on box `slot` as the top box: its entries (every cell
// of each, for the box on top of the whole stack, so an entry hidden behind
// an earlier one is found out; else their first and last cells), its
// corners and the cells around them. Presses elsewhere on the screen act as
// one of these do. `cells` is refilled.
void CellsFor(const Editor& editor, std::uint16_t slot, bool everyEntryCell,
              std::vector<MouseState>& cells) {
  cells.clear();
  auto add = [&cells](int row, int column) {
    if (ScreenBuffer::OnScreen(row, column)) {
      cells.push_back(
          MouseState{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row), 0, 0});
    }
  };
  for (std::uint16_t z = 0; z < editor.zones.zoneCount; ++z) {
    const EntryZone& zone = editor.zones.entryZones[z];
    const int last = zone.column + zone.width - 1;
    if (everyEntryCell) {
      for (int column = zone.column; column <= last; ++column) add(zone.row, column);
    } else {
      add(zone.row, zone.column);
      add(zone.row, last);
    }
  }
  const OpenBox& box = editor.stack.boxes[slot];
  const int left = box.column, top = box.row;
  const int right = left + box.width - 1, bottom = top + box.height - 1;
  for (int row : {top - 1, top, top + 1, bottom, bottom + 1}) {
    for (int column : {left - 1, left, left + 1, right, right + 1}) add(row, column);
  }
}

// Presses the left and then the right button on each cell, every acting
// press on the stack as it was built with box `slot` on top, and draws any
// box a press opened.
void PressBox(Editor& editor, FuzzConsole& console, const BoxStack& built, std::uint16_t slot,
              bool everyEntryCell, const Scratch& scratch) {
  editor.stack = built;
  editor.stack.depth = static_cast<std::uint16_t>(slot + 1);
  DrawBox(editor, slot);
  // What drawing the box recorded, to start each press from.
  const EntryZones zones = editor.zones;
  const OpenBox box = editor.stack.boxes[slot];
  int pressed[2][PRESS_IDLE + 1] = {};  // by button and kind
  bool repeats[2][PRESS_IDLE + 1] = {};  // the last press of the kind changed nothing
  static std::vector<MouseState> cells;
  CellsFor(editor, slot, everyEntryCell, cells);
  PressState before = StateOf(editor, StayInside(scratch));
  for (MouseState cell : cells) {
    for (bool right : {false, true}) {
      MouseState press = cell;
      press.left = right ? 0 : 1;
      press.right = right ? 1 : 0;
      const int kind = PressKind(editor, press);
      if (repeats[right][kind] || pressed[right][kind]++ >= PRESSES_PER_KIND[right]) continue;
      editor.mouse = press;
      // The release that the click handler waits for after a left press.
      console.QueueMouse(press.row, press.column, false, false);
      HandleClick(editor);
      if (kind != PRESS_IDLE && scratchFiles.mayChange && scratchFiles.watch.Changed()) {
        scratchFiles.changed = true;
        scratchFiles.listed.clear();
      }
      // Nothing is left held for the next press.
      while (editor.mouse.left != 0 || editor.mouse.right != 0) console.PollMouse(editor.mouse);
      if (kind == PRESS_IDLE) continue;
      if (editor.stack.depth > slot + 1) DrawBox(editor, editor.stack.depth - 1);
      PressState after = StateOf(editor, StayInside(scratch));
      repeats[right][kind] = after == before;
      before = std::move(after);
      editor.stack.depth = static_cast<std::uint16_t>(slot + 1);
      editor.stack.boxes[slot] = box;
      // A push or a failed one wrote the slot above.
      if (slot + 1 < STACK_SLOTS) editor.stack.boxes[slot + 1] = built.boxes[slot + 1];
      editor.zones = zones;
    }
  }
}

// The editor as start-up leaves it, the script aside.
void ResetEditor(Editor& editor) {
  // Copies of fresh tables, not temporaries: these are large.
  static const BoxStack freshStack{};
  static const EntryZones freshZones{};
  static const FileBrowser freshBrowser{};
  editor.stack = freshStack;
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
  }
  scratchFiles.changed = false;

  // One editor for the whole run, reset for each input that loads: a fresh
  // one each time would cost more than the presses.
  static FuzzConsole console;
  static const auto editor = std::make_unique<Editor>(console);
  static const auto built = std::make_unique<BoxStack>();
  if (LoadMenuScript(editor->script, std::span<const std::uint8_t>(data, size)) != MENU_LOADED) {
    return 0;
  }
  // Without a BOX line there is nothing to open or press, and nothing for
  // the checker but lines that belong to no box.
  if (editor->script.boxCount == 0) return 0;
  CheckMenuScript(editor->script);
  console.Restart();
  ResetEditor(*editor);
  if (chdir(scratch.work.c_str()) != 0) std::abort();
  editor->browser.scan = ScanOnce;
  scratchFiles.mayChange = MaySave(editor->script);

  // Every box, pushed in file order; some fail to open, and the stack may
  // fill up. Where the engine waits for input the script does not hold, the
  // input ends, as a user would stop pressing.
  for (std::uint16_t i = 0; i < editor->script.boxCount; ++i) {
    PushBox(*editor, editor->script.BoxName(i));
  }
  for (std::uint16_t i = 0; i < editor->stack.depth; ++i) DrawBox(*editor, i);
  *built = editor->stack;
  for (std::uint16_t slot = 0; slot < built->depth; ++slot) {
    PressBox(*editor, console, *built, slot, slot + 1 == built->depth, scratch);
  }
  // The listings go with the input: libFuzzer runs an input again with a
  // leak check whenever it leaves more blocks allocated than it found.
  scratchFiles.listed.clear();
  return 0;
}
