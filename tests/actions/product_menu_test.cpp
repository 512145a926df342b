// The product's own menu file: every box it defines opens and fits on the
// screen, from wherever it can be reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "klavonex/actions/click_handler.h"
#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

using testing::EditorFixture;

std::string ShippedMenu() {
  std::ifstream in(PRODUCT_MENU);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProductMenuBoxes : public EditorFixture {};

TEST_F(ProductMenuBoxes, EveryBoxOpensWithoutTheSizeMessage) {
  LoadMenu(ShippedMenu());
  ASSERT_TRUE(Push("start"));
  DrawAll();
  std::vector<std::string> names;
  for (std::uint16_t i = 0; i < editor->script.boxCount; ++i) {
    std::string_view line = editor->script.Line(editor->script.boxIndex[i]);
    std::string_view token;
    std::uint16_t at = ReadToken(line, 0, token);
    ASSERT_NE(ReadToken(line, at, token), 0) << line;
    names.emplace_back(token);
  }
  for (const char* expected : {"start", "errorfull", "tobig", "savetobig", "notthere", "nomemory",
                               "tosmall", "cannotcreate", "unsaved"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
  // Opened from each corner of the screen, as POSITION OLD boxes can be.
  for (const std::string& name : names) {
    for (auto [column, row] : {std::pair{0, 0}, {79, 24}, {40, 12}}) {
      Top().clickColumn = static_cast<std::uint16_t>(column);
      Top().clickRow = static_cast<std::uint16_t>(row);
      ASSERT_TRUE(PushBox(*editor, name)) << name << " from " << column << "," << row;
      DrawAll();
      const OpenBox& box = Top();
      EXPECT_LE(box.column + box.width, 80) << name;
      EXPECT_LE(box.row + box.height, 25) << name;
      --editor->stack.depth;
    }
  }
  EXPECT_TRUE(console.notices.empty()) << console.notices.front();
}

}  // namespace
}  // namespace klavonex
