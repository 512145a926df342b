// Saving from the editor onto a device with no room left: the real program
// in a pseudo-terminal, started on a small tmpfs that is full, is given a
// file name and told to save over a bank file there. It shows the menu
// file's box "cannotcreate", and the bank file keeps every byte.
//
// The tmpfs is mounted in a mount namespace of a child process made for the
// purpose, so nothing is mounted where the rest of the machine would see
// it; the editor is started by nsenter in that namespace and in the child's
// directory there, and the test reads the device through /proc/<child>/root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/klavonex/editor_session.h"

namespace {

constexpr char NSENTER[] = "/usr/bin/nsenter";
constexpr std::size_t DEVICE_BYTES = 256 * 1024;

// A tmpfs on `directory`, seen only by a child process that holds it until
// destruction.
class PrivateDevice {
 public:
  PrivateDevice() = default;
  PrivateDevice(const PrivateDevice&) = delete;
  PrivateDevice& operator=(const PrivateDevice&) = delete;
  ~PrivateDevice() {
    if (hold_ >= 0) close(hold_);  // the child's cue to end, taking the mount with it
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }

  // False, with the reason, where a mount namespace or the mount is refused.
  bool Mount(const std::string& directory, std::size_t bytes, std::string& why) {
    int report[2], hold[2];
    // Close-on-exec: the editor must not keep the child waiting.
    if (pipe2(report, O_CLOEXEC) != 0 || pipe2(hold, O_CLOEXEC) != 0) {
      why = std::string("pipe: ") + std::strerror(errno);
      return false;
    }
    const std::string options = "size=" + std::to_string(bytes);
    child_ = fork();
    if (child_ == 0) {
      close(report[0]);
      close(hold[1]);
      const char* failed = nullptr;
      if (unshare(CLONE_NEWNS) != 0) {
        failed = "unshare(CLONE_NEWNS)";
      } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        // Without this the mount could show up in the parent's namespace.
        failed = "making / private";
      } else if (mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        failed = "mount -t tmpfs";
      } else if (chdir(directory.c_str()) != 0) {
        failed = "chdir";  // where the editor is to start
      }
      std::string answer =
          failed == nullptr ? "" : std::string(failed) + ": " + std::strerror(errno);
      if (write(report[1], answer.data(), answer.size()) < 0) _exit(1);
      close(report[1]);
      char byte;
      while (read(hold[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(report[1]);
    close(hold[0]);
    hold_ = hold[1];
    if (child_ < 0) {
      why = std::string("fork: ") + std::strerror(errno);
      close(report[0]);
      return false;
    }
    char text[256];
    ssize_t n;
    while ((n = read(report[0], text, sizeof text)) > 0)
      why.append(text, static_cast<std::size_t>(n));
    close(report[0]);
    directory_ = directory;
    return why.empty();
  }

  // A path on the device as the test reaches it.
  std::string Path(const std::string& name) const {
    return "/proc/" + std::to_string(child_) + "/root" + directory_ + "/" + name;
  }
  // The program started by nsenter in the namespace that sees the device,
  // in the device's directory.
  std::vector<std::string> Command(const std::string& program) const {
    return {NSENTER, "--target=" + std::to_string(child_), "--mount", "--wd", program};
  }

  // Writes the file FILLER until the device refuses more.
  bool Fill() const {
    const int fd = open(Path("FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    std::vector<char> block(4096, 'F');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
  }

 private:
  pid_t child_ = -1;
  int hold_ = -1;
  std::string directory_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::set<std::string> Listing(const std::string& directory) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Start box: Save at row 2, Quit at row 3. Save box: the name at row 10,
// Write at row 11. The message box: OK at row 14, column 31.
constexpr char SAVE_MENU[] =
    "BOX start\nSIZE 80 25\nTITLE 'Full device'\nENTRY 'Save'\nACTION OPEN savebox\n"
    "ENTRY 'Quit'\nACTION QUIT\n"
    "BOX savebox\nPOSITION 0 8\nTITLE 'Save bank'\nENTRY 'Name {C'\nACTION INPUT\n"
    "ENTRY 'Write'\nACTION SAVEALL\nOUTSIDE CLOSE\n"
    "BOX cannotcreate\nPOSITION 30 12\nTITLE 'Cannot create the file'\nENTRY 'OK'\nACTION CLOSE\n";

class FullDeviceSaveTest : public testsupport::EditorSession {};

TEST_F(FullDeviceSaveTest, ShowsCannotCreateAndKeepsTheBankFile) {
  if (access(NSENTER, X_OK) != 0) GTEST_SKIP() << NSENTER << " is needed to start the editor";
  const std::string mountPoint = dir.File("device");
  ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
  PrivateDevice device;
  std::string why;
  if (!device.Mount(mountPoint, DEVICE_BYTES, why)) {
    GTEST_SKIP() << "this test needs to mount a tmpfs in a mount namespace of its own, which is "
                    "not permitted here ("
                 << why << ")";
  }
  // Not a bank the editor would write: a save that went through would show.
  std::string bank(2048, '\0');
  for (std::size_t i = 0; i < 6000; ++i) bank += static_cast<char>('a' + i % 26);
  WriteFile(device.Path("KLAVONEX.MNU"), SAVE_MENU);
  WriteFile(device.Path("BANK.SFX"), bank);
  ASSERT_TRUE(device.Fill());

  ASSERT_TRUE(terminal.Start(device.Command(KLAVONEX_BINARY)));
  ASSERT_TRUE(terminal.WaitForText("Full device")) << terminal.ScreenText();
  ASSERT_TRUE(ClickEntry(2, 1));
  ASSERT_TRUE(terminal.WaitForText("Save bank"));
  ASSERT_TRUE(ClickEntry(10, 1));
  ASSERT_TRUE(terminal.WaitForText(".SFX"));
  terminal.SendBytes("bank\r");
  ASSERT_TRUE(terminal.WaitForText("Name BANK.SFX")) << terminal.ScreenText();
  ASSERT_TRUE(ClickEntry(11, 1));
  ASSERT_TRUE(terminal.WaitForText("Cannot create the file")) << terminal.ScreenText();
  ASSERT_TRUE(ClickEntry(14, 31));
  ASSERT_TRUE(WaitWithout("Cannot create the file"));
  ClickElsewhere(20, 70);  // closes the save box
  ASSERT_TRUE(WaitWithout("Save bank"));
  ASSERT_TRUE(ClickEntry(3, 1));
  int status = -1;
  ASSERT_TRUE(terminal.WaitForExit(status));
  EXPECT_EQ(status, 0);

  EXPECT_TRUE(ReadFile(device.Path("BANK.SFX")) == bank) << "the bank file changed";
  EXPECT_EQ(Listing(device.Path("")),
            (std::set<std::string>{"BANK.SFX", "FILLER", "KLAVONEX.MNU"}));
}

}  // namespace
