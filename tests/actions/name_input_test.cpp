// Typing a bank name: what the field accepts, how it is shown, and what
// lands in the selected name.
#include "klavonex/actions/name_input.h"

#include <gtest/gtest.h>

#include "klavonex/actions/verb_table.h"
#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

class NameInputTest : public testing::EditorFixture {
 protected:
  std::string Typed(const std::string& keys) {
    console.QueueKeys(keys);
    InputFileName(*editor, 10, 4);
    return std::string(editor->browser.fileNameField.data(), NAME_FIELD_CHARS);
  }
};

TEST_F(NameInputTest, KeysMakeTheName) {
  struct Case {
    std::string keys;
    std::string name;
  };
  const Case cases[] = {
      {"mybank\r", "MYBANK.SFX  "},
      {"abcdefghi\r", "ABCDEFGH.SFX"},  // a ninth character is ignored
      {"\r", ".SFX        "},
      {"\b\bab\bc\r", "AC.SFX      "},
      {"a\x7f"
       "b\r",
       "AB.SFX      "},  // DEL is no Backspace in this field
      {"a.b c-d\x1b"
       "e\r",
       "ABCDE.SFX   "},  // full stop, blank, hyphen, Escape ignored
      {"_~!$@9\r", "_~!$@9.SFX  "},
      {std::string("a\0H\0Kb\r", 7), "AB.SFX      "},  // arrows: 0 and a scan code
  };
  for (const Case& c : cases) EXPECT_EQ(Typed(c.keys), c.name) << c.keys;
  EXPECT_EQ(editor->browser.fileNameField[NAME_FIELD_CHARS], '\0');
}

TEST_F(NameInputTest, KeysTypedBeforeTheFieldAppearedAreDropped) {
  console.QueueKeysTypedAhead("zz");
  EXPECT_EQ(Typed("ok\r"), "OK.SFX      ");
}

TEST_F(NameInputTest, ShowsTheFieldOverTheClickedEntryAfterEveryKey) {
  editor->screen.Put(4, 9, 'x', 0x4E);
  Typed("ab.\r");
  // The empty field, then one picture per key (the ignored one included).
  ASSERT_EQ(console.flushes.size(), 4u);
  const char* shown[] = {".SFX        ", "A.SFX       ", "AB.SFX      ", "AB.SFX      "};
  for (std::size_t f = 0; f < 4; ++f) {
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(console.flushes[f].Character(4, 10 + i), shown[f][i]) << f << "," << i;
      EXPECT_EQ(console.flushes[f].Attribute(4, 10 + i), 0x0F);
    }
    EXPECT_EQ(console.flushes[f].Character(4, 9), 'x') << "nothing outside the field";
  }
}

TEST_F(NameInputTest, TheInputVerbTypesOverTheEntryJustClicked) {
  LoadMenu("BOX start\nTITLE 'Save'\nENTRY 'Name {C'\nACTION INPUT\n");
  ASSERT_TRUE(Push("start"));
  Top().clickColumn = 3;
  Top().clickRow = 2;
  console.QueueKeys("x1\r");
  TheVerbTable().Find("input")->perform(*editor, 0, 0);
  EXPECT_EQ(std::string(editor->browser.fileNameField.data(), 12), "X1.SFX      ");
  EXPECT_EQ(console.flushes.back().Character(2, 3), 'X');
}

}  // namespace
}  // namespace klavonex
