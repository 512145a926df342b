// LOAD, LOADALL and SAVEALL from an action line: what the user sees of each
// outcome (the file box closes, or a message box opens on top).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "klavonex/actions/verb_table.h"
#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

constexpr char kMenu[] =
    "BOX start\nSIZE 80 25\nTITLE 'Bank'\nENTRY 'Files'\nACTION OPEN files\n"
    "BOX files\nPOSITION 10 5\nDIRECTORY *.*\nTITLE 'Files'\nTEXT '{C'\n"
    "BOX tobig\nTEXT 'tobig'\nBOX savetobig\nTEXT 'savetobig'\n"
    "BOX notthere\nTEXT 'notthere'\nBOX nomemory\nTEXT 'nomemory'\n"
    "BOX tosmall\nTEXT 'tosmall'\nBOX cannotcreate\nTEXT 'cannotcreate'\n";

class BankVerbsTest : public testing::EditorFixture {
 protected:
  void SetUp() override {
    LoadMenu(kMenu);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    BankReset(editor->bank);
    ASSERT_TRUE(Push("start"));
    ASSERT_TRUE(Push("files"));
  }
  void Select(const std::string& name) {
    editor->browser.fileNameField.fill(' ');
    std::memcpy(editor->browser.fileNameField.data(), name.data(), name.size());
    editor->browser.fileNameField[NAME_FIELD_CHARS] = '\0';
  }
  void Perform(const char* verb) {
    const Verb* row = TheVerbTable().Find(verb);
    ASSERT_NE(row, nullptr) << verb;
    row->perform(*editor, 0, 0);
  }
  // The name of the top box, or "" when only the start box is left.
  std::string TopBox() {
    std::string_view line = editor->script.Line(Top().defLine);
    std::string_view keyword, name;
    ReadToken(line, ReadToken(line, 0, keyword), name);
    return std::string(name);
  }
  void FillEverySlot(std::uint32_t length) {
    for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
      auto bytes = AllocateSampleBuffer(length);
      std::memset(bytes.get(), i, length);
      FillSlot(editor->bank, i, std::move(bytes), length);
    }
  }
};

TEST_F(BankVerbsTest, EachOutcomeOfLoading) {
  dir.Write("KICK.RAW", "12345678");
  dir.Write("HUGE.RAW", std::string(BANK_DATA_LIMIT + 1, 'x'));
  dir.Write("SHORT.SFX", std::string(100, 'x'));
  dir.Write("BANK.SFX", std::string(BANK_HEADER_BYTES, '\0'));
  struct Case {
    const char* verb;
    const char* file;
    const char* topBox;  // what the user sees afterwards
  };
  const Case cases[] = {
      {"LOAD", "KICK.RAW", "start"},  // done: the file box closes
      {"LOAD", "GONE.RAW", "notthere"},    {"LOAD", "HUGE.RAW", "tobig"},
      {"LOAD", "SHORT.SFX", "tosmall"},    {"LOADALL", "BANK.SFX", "start"},
      {"LOADALL", "GONE.SFX", "notthere"}, {"LOADALL", "SHORT.SFX", "tosmall"},
      {"LOADALL", "KICK.RAW", "tosmall"},
  };
  for (const Case& c : cases) {
    editor->stack.depth = 2;
    Select(c.file);
    Perform(c.verb);
    EXPECT_EQ(TopBox(), c.topBox) << c.verb << " " << c.file;
    EXPECT_EQ(editor->stack.depth, std::string(c.topBox) == "start" ? 1 : 3);
  }
  EXPECT_TRUE(BankIsFull(editor->bank));
}

TEST_F(BankVerbsTest, EachOutcomeOfSaving) {
  ASSERT_EQ(mkdir(dir.File("TAKEN.SFX").c_str(), 0755), 0);
  dir.Write("OLD.SFX", "old");
  FillEverySlot(BANK_DATA_LIMIT / BANK_SLOTS + 1);  // just over the limit
  Select("OLD.SFX");
  Perform("SAVEALL");
  EXPECT_EQ(TopBox(), "savetobig");
  EXPECT_EQ(dir.Read("OLD.SFX"), "old");

  FillEverySlot(100);
  editor->stack.depth = 2;
  Select("TAKEN.SFX");
  Perform("SAVEALL");
  EXPECT_EQ(TopBox(), "cannotcreate");

  editor->stack.depth = 2;
  Select("OLD.SFX");
  Perform("SAVEALL");
  EXPECT_EQ(editor->stack.depth, 1);
  EXPECT_EQ(dir.Read("OLD.SFX").size(), BANK_HEADER_BYTES + 69u * 100);
}

TEST_F(BankVerbsTest, NothingHappensWithoutASelectionOrAMessageBox) {
  dir.Write("KICK.RAW", "12345678");
  dir.Write(".SFX", std::string(BANK_HEADER_BYTES, '\0'));
  FillEverySlot(100);
  // A blank field, and ".SFX" with no name before it (Enter at once in the
  // name input), which would be a hidden file never listed again.
  for (const char* name : {"", ".SFX"}) {
    for (const char* verb : {"LOAD", "LOADALL", "SAVEALL"}) {
      Select(name);
      Perform(verb);
      EXPECT_EQ(editor->stack.depth, 2) << verb << " '" << name << "'";
      EXPECT_EQ(TopBox(), "files");
    }
  }
  EXPECT_EQ(dir.Read(".SFX"), std::string(BANK_HEADER_BYTES, '\0'));
  EXPECT_TRUE(BankIsFull(editor->bank));
  // A slot the bank does not have: the file was not read, nothing shows.
  editor->bank.currentSlot = BANK_SLOTS;
  Select("KICK.RAW");
  Perform("LOAD");
  EXPECT_EQ(editor->stack.depth, 2);
  EXPECT_EQ(editor->bank.total, 0u);
}

TEST_F(BankVerbsTest, AFieldOfNulsIsNoSelectionButAnEmptyName) {
  editor->browser.fileNameField.fill('\0');
  Perform("LOADALL");
  EXPECT_EQ(TopBox(), "notthere");
}

using BankVerbsWithoutMessageBoxes = testing::EditorFixture;

TEST_F(BankVerbsWithoutMessageBoxes, AMissingMessageBoxLeavesTheStackAsItWas) {
  LoadMenu("BOX start\nTITLE 'Bank'\nBOX files\nTITLE 'Files'\n");
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  ASSERT_TRUE(Push("start"));
  ASSERT_TRUE(Push("files"));
  editor->browser.fileNameField.fill(' ');
  std::memcpy(editor->browser.fileNameField.data(), "GONE.RAW", 8);
  TheVerbTable().Find("LOAD")->perform(*editor, 0, 0);
  EXPECT_EQ(editor->stack.depth, 2);
}

SampleBuffer RefuseMemory(std::size_t) {
  return nullptr;
}

// The changed flag behind IF SAVED and the rescue file, through a run of
// verbs and their outcomes.
TEST_F(BankVerbsTest, TheBankIsChangedFromALoadUntilALoadAllOrASave) {
  dir.Write("KICK.RAW", "12345678");
  dir.Write("BANK.SFX", std::string(BANK_HEADER_BYTES, '\0'));
  struct Step {
    const char* verb;
    const char* file;
    bool changedAfter;
  };
  const Step steps[] = {
      {"LOAD", "GONE.RAW", false},                                      // nothing loaded
      {"LOAD", "KICK.RAW", true},       {"LOADALL", "GONE.SFX", true},  // nothing replaced
      {"LOADALL", "BANK.SFX", false},   {"LOAD", "KICK.RAW", true},
      {"SAVEALL", "NO/BANK.SFX", true},  // cannot be created
      {"SAVEALL", "OUT.SFX", false},    {"SAVEALL", "OUT.SFX", false},
  };
  EXPECT_FALSE(editor->bank.changed);
  for (const Step& s : steps) {
    editor->stack.depth = 2;
    Select(s.file);
    Perform(s.verb);
    EXPECT_EQ(editor->bank.changed, s.changedAfter) << s.verb << " " << s.file;
  }

  // A bank too big to save stays changed.
  FillEverySlot(12000);
  Select("KICK.RAW");
  Perform("LOAD");
  Select("OUT.SFX");
  Perform("SAVEALL");
  EXPECT_EQ(TopBox(), "savetobig");
  EXPECT_TRUE(editor->bank.changed);

  // A LOADALL that runs out of memory may leave a mix of two banks.
  editor->stack.depth = 2;
  Select("BANK.SFX");
  Perform("LOADALL");
  ASSERT_FALSE(editor->bank.changed);
  editor->bank.allocate = RefuseMemory;
  Perform("LOADALL");
  EXPECT_EQ(TopBox(), "nomemory");
  EXPECT_TRUE(editor->bank.changed);
}

}  // namespace
}  // namespace klavonex
