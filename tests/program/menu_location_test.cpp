// Where the editor finds its menu file: the start folder first, then the
// user's own menu, then the installed one beside the program; the message
// that names the places when there is none.
#include "klavonex/program/menu_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/pty_terminal.h"

namespace klavonex {
namespace {

// A start folder, a data home, a home and an install prefix side by side in
// one temporary folder.
class MenuLocationTest : public ::testing::Test {
 protected:
  // Each search place points into one temporary tree, so no folder of the machine running the
  // tests is looked at.
  MenuLocationTest() {
    for (const char* folder : {"start", "data/klavonex", "home/.local/share/klavonex", "prefix/bin",
                               "prefix/share/klavonex"}) {
      std::filesystem::create_directories(dir.File(folder));
    }
    places.startDirectory = dir.File("start");
    places.dataHome = dir.File("data");
    places.home = dir.File("home");
    // The program sits in prefix/bin, and the installed menu is looked for in
    // prefix/share/klavonex, two levels from the program file.
    places.programPath = dir.File("prefix/bin/klavonex");
  }
  std::string Menu(const std::string& folder) const { return dir.File(folder) + "/KLAVONEX.MNU"; }
  // Writes a one-line menu; its contents play no part in the search.
  void Put(const std::string& folder) const { dir.Write(folder + "/KLAVONEX.MNU", "BOX start\n"); }

  testsupport::TempDir dir;
  MenuSearchPlaces places;
};

TEST_F(MenuLocationTest, TakesTheFirstPlaceThatHoldsAMenu) {
  struct Case {
    const char* name;
    std::vector<const char*> holding;  // folders that hold a KLAVONEX.MNU
    const char* used;                  // the folder whose menu is taken
  };
  // The cases share one tree: each writes its menus, checks the choice and removes them again, so
  // the next case starts with none. In the last case dataHome is set, so the menu under
  // home/.local/share is passed over and the installed one is found.
  const Case cases[] = {
      {"start folder over every other",
       {"start", "data/klavonex", "prefix/share/klavonex"},
       "start"},
      {"the user's menu over the installed one",
       {"data/klavonex", "prefix/share/klavonex"},
       "data/klavonex"},
      {"the installed one last", {"prefix/share/klavonex"}, "prefix/share/klavonex"},
      {"home/.local/share is not looked at while XDG_DATA_HOME is set",
       {"home/.local/share/klavonex", "prefix/share/klavonex"},
       "prefix/share/klavonex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : c.holding) Put(folder);
    MenuLocation location = LocateMenuFile(places);
    EXPECT_TRUE(location.found);
    EXPECT_EQ(location.path, Menu(c.used));
    // Removing them by their upper-case name keeps the next case free of this one's menus.
    for (const char* folder : c.holding) std::filesystem::remove(Menu(folder));
  }
}

TEST_F(MenuLocationTest, FindsTheMenuWhateverItsLetterCase) {
  dir.Write("start/klavonex.mnu", "BOX start\n");
  dir.Write("prefix/share/klavonex/KLAVONEX.MNU", "BOX start\n");
  MenuLocation location = LocateMenuFile(places);
  EXPECT_TRUE(location.found);
  // The lower-case file in the start folder wins over the installed one, and the path keeps the
  // name as it is on disk.
  EXPECT_EQ(location.path, dir.File("start/klavonex.mnu"));
}

TEST_F(MenuLocationTest, TheDataHomeDefaultsToLocalShareUnderHome) {
  Put("home/.local/share/klavonex");
  for (const char* dataHome : {"", "relative/data"}) {
    SCOPED_TRACE(dataHome);
    // With dataHome empty or relative, the user's menu is looked for under home/.local/share
    // instead.
    places.dataHome = dataHome;  // unset, or not an absolute path: not used
    MenuLocation location = LocateMenuFile(places);
    EXPECT_EQ(location.path, Menu("home/.local/share/klavonex"));
  }
}

TEST_F(MenuLocationTest, AFolderNamedLikeTheMenuIsNoMenu) {
  // A directory named KLAVONEX.MNU in the start folder is passed over for the installed file.
  std::filesystem::create_directories(Menu("start"));
  Put("prefix/share/klavonex");
  EXPECT_EQ(LocateMenuFile(places).path, Menu("prefix/share/klavonex"));
}

TEST_F(MenuLocationTest, WithoutAnyMenuTheStartFolderIsReadAndEveryPlaceNamed) {
  MenuLocation location = LocateMenuFile(places);
  EXPECT_FALSE(location.found);
  // With nothing found, the path still names the start folder's menu; the message lists the three
  // places, without home/.local/share, since dataHome is set.
  EXPECT_EQ(location.path, Menu("start"));
  EXPECT_EQ(PlacesLookedMessage(location),
            "Looked for KLAVONEX.MNU (any letter case) in:\n"
            "  " +
                dir.File("start") +
                "\n"
                "  " +
                dir.File("data/klavonex") +
                "\n"
                "  " +
                dir.File("prefix/share/klavonex") + "\n");
}

TEST_F(MenuLocationTest, PlacesThatAreNotKnownAreLeftOut) {
  places.dataHome.clear();
  places.home.clear();
  places.programPath.clear();
  MenuLocation location = LocateMenuFile(places);
  // With only the start folder known, it is the one folder listed.
  EXPECT_EQ(location.folders, std::vector<std::string>{dir.File("start")});
}

TEST(ProcessMenuSearchPlaces, ReadsTheProcessItself) {
  const char* before = std::getenv("XDG_DATA_HOME");
  // getenv's result is copied before setenv, which may invalidate it.
  std::string saved = before != nullptr ? before : "";
  setenv("XDG_DATA_HOME", "/somewhere/data", 1);
  MenuSearchPlaces places = ProcessMenuSearchPlaces();
  // The variable is put back before the checks, so a failing check leaves the environment as it
  // was.
  if (before != nullptr) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  EXPECT_EQ(places.dataHome, "/somewhere/data");
  EXPECT_EQ(places.startDirectory, std::filesystem::current_path().string());
  // canonical resolves the /proc/self/exe link to the running test program's path.
  EXPECT_EQ(places.programPath, std::filesystem::canonical("/proc/self/exe").string());
}

}  // namespace
}  // namespace klavonex
