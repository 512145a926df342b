// Damaged menu files: whatever a line holds, opening and drawing its boxes
// and clicking on them stay inside the tables and the screen (run under
// AddressSanitizer to see it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "klavonex/actions/click_handler.h"
#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

constexpr char MENU[] =
    "BOX start\n"
    "POSITION OLD-3 70\n"
    "SIZE 20 4\n"
    "IF FULL\n"
    "TITLE 'T{P{A255'\n"
    "TEXT AT 5 3 '{N9{S9{R99'\n"
    "ENTRY ADD CENTER '{C{T{BX {F15'\n"
    "ACTION OPEN start 300\n"
    "HELP start\n"
    "ENTRY RIGHT 'x{'\n"
    "ACTION COPY 65535\n"
    "BLANK 3\n"
    "LINE\n"
    "DIRECTORY *.* ?\n"
    "DOUBLE CLOSE\n"
    "OUTSIDE BACK\n";

class DamagedMenuTest : public testing::EditorFixture {};

TEST_F(DamagedMenuTest, OpensDrawsAndClicksEveryVariantSafely) {
  const std::string original = MENU;
  int opened = 0;
  for (std::size_t at = 0; at < original.size(); ++at) {
    for (char replacement : {'\'', '{', ' ', '-', '\n'}) {
      std::string damaged = original;
      damaged[at] = replacement;
      ASSERT_EQ(chdir(dir.path().c_str()), 0);  // what DIRECTORY lists; BACK leaves it
      editor = std::make_unique<Editor>(console);
      editor->screen.Clear();
      dir.Write("KLAVONEX.MNU", damaged);
      if (LoadMenuScript(editor->script, dir.File("KLAVONEX.MNU")) != MenuLoadResult::LOADED)
        continue;
      console.QueueKeys("\r\r\r\r");  // for size notices
      editor->stack.depth = 1;
      if (!OpenBoxByName(*editor, "start", 0)) continue;
      ++opened;
      DrawAll();
      // A left and a right press on each entry and one outside the box.
      std::vector<MouseState> presses;
      for (std::uint16_t z = 0; z < editor->zones.zoneCount; ++z) {
        const EntryZone& zone = editor->zones.entryZones[z];
        presses.push_back(MouseState{zone.column, zone.row, 1, 0});
        presses.push_back(MouseState{zone.column, zone.row, 0, 1});
      }
      presses.push_back(MouseState{0, 24, 1, 0});
      for (const MouseState& press : presses) {
        editor->stack.depth = 1;
        DrawAll();
        editor->mouse = press;
        if (press.left != 0) console.QueueMouse(press.row, press.column, false, false);
        HandleClick(*editor);
        DrawAll();
      }
    }
  }
  EXPECT_GT(opened, static_cast<int>(original.size()));  // most variants still open
}

}  // namespace
}  // namespace klavonex
