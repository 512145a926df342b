// Undo and redo against a plain model: seeded random runs of LOAD, LOADALL,
// UNDO, REDO and SAVEALL on real files, performed through the verbs, with
// the model a list of whole bank states. After every step the 69 slots'
// bytes, the total, the changed flag, what the next undo says and the file
// SAVEALL would write must be the model's. Then Alt-U and Alt-E in a menu
// that has no UNDO or REDO line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "klavonex/actions/keyboard_commands.h"
#include "klavonex/actions/verb_table.h"
#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Slots = std::vector<Bytes>;  // 69 samples, empty for an empty slot

constexpr char kMenu[] =
    "BOX start\nSIZE 80 25\nTITLE 'Bank'\nENTRY 'Files'\nACTION OPEN files\n"
    "BOX files\nPOSITION 10 5\nDIRECTORY *.*\nTITLE 'Files'\nTEXT '{C'\n";

void PutLE32(Bytes& file, std::size_t at, std::size_t value) {
  for (int b = 0; b < 4; ++b) file[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
}

// A bank file as SAVEALL lays it out, worked out here from the rule: each
// sample longer than 4 bytes is stored once, at its lowest slot, and every
// other slot, empty ones and 69..255 included, gets its own range in turn.
Bytes ModelBankFile(const Slots& slots) {
  Bytes file(BANK_HEADER_BYTES, 0);
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (std::size_t i = 0; i < BANK_ENTRIES; ++i) {
    const Bytes none;
    const Bytes& sample = i < slots.size() ? slots[i] : none;
    std::optional<std::size_t> holder;
    for (std::size_t j = 0; j < i && j < slots.size() && sample.size() > 4; ++j) {
      if (slots[j] == sample) {
        holder = j;
        break;
      }
    }
    if (holder) {
      ranges.push_back(ranges[*holder]);
    } else {
      const std::size_t start = file.size() - BANK_HEADER_BYTES;
      file.insert(file.end(), sample.begin(), sample.end());
      ranges.emplace_back(start, start + sample.size());
    }
    PutLE32(file, 4 * i, ranges.back().first);
    PutLE32(file, 1024 + 4 * i, ranges.back().second);
  }
  return file;
}

std::uint32_t ModelTotal(const Slots& slots) {
  const Bytes file = ModelBankFile(slots);
  return static_cast<std::uint32_t>(file.size() - BANK_HEADER_BYTES);
}

Bytes Noise(std::size_t length, std::mt19937& random) {
  Bytes bytes(length);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The model: every bank state in turn, the one shown, the one last saved.
struct Model {
  std::deque<Slots> states{Slots(BANK_SLOTS)};
  std::deque<std::string> undoTexts{""};  // what undoing into each state says
  std::size_t at = 0;
  std::optional<std::size_t> saved = 0;
  std::size_t stepLimit = UNDO_STEP_LIMIT;

  const Slots& Now() const { return states[at]; }
  void Change(Slots next, std::string undoText) {
    states.resize(at + 1);
    undoTexts.resize(at + 1);
    if (saved && *saved > at) saved.reset();
    states.push_back(std::move(next));
    undoTexts.push_back(std::move(undoText));
    ++at;
    if (states.size() - 1 > stepLimit) {
      states.pop_front();
      undoTexts.pop_front();
      --at;
      if (saved) saved = *saved == 0 ? std::optional<std::size_t>() : *saved - 1;
    }
  }
};

class UndoModelTest : public testing::EditorFixture {
 protected:
  void SetUp() override {
    LoadMenu(kMenu);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::mt19937 random(7);
    // Raw samples: two of the same bytes, one shorter than a placeholder.
    raws = {{"KICK.RAW", Noise(300, random)},
            {"SNARE.RAW", Noise(500, random)},
            {"BEEP.RAW", Noise(64, random)},
            {"TINY.RAW", Noise(3, random)}};
    raws.push_back({"BEEP2.RAW", raws[2].second});
    for (const auto& [name, bytes] : raws) dir.Write(name, Text(bytes));
    // Banks: shared samples and unusable entries, all distinct, all
    // placeholders.
    Slots a(BANK_SLOTS), b(BANK_SLOTS), c(BANK_SLOTS);
    for (std::size_t i = 0; i < BANK_SLOTS; ++i) {
      a[i] = i % 5 == 0 ? Bytes() : i % 3 == 0 ? raws[0].second : Noise(10 + i, random);
      b[i] = Noise(20 + i % 7, random);
    }
    banks = {{"A.SFX", a}, {"B.SFX", b}, {"C.SFX", c}};
    for (const auto& [name, slots] : banks) dir.Write(name, Text(ModelBankFile(slots)));
  }

  void Select(const std::string& name) {
    editor->browser.fileNameField.fill(' ');
    std::memcpy(editor->browser.fileNameField.data(), name.data(), name.size());
    editor->browser.fileNameField[NAME_FIELD_CHARS] = '\0';
  }
  void Perform(const char* verb) {
    editor->stack.depth = 2;  // the file box on the start box
    TheVerbTable().Find(verb)->perform(*editor, 0, 0);
  }

  // What LOAD and LOADALL give a slot from a bank file: the sample, or the
  // four zero bytes of the placeholder for an empty entry.
  static Bytes FromBank(const Slots& bank, std::size_t slot) {
    return bank[slot].empty() ? Bytes(PLACEHOLDER_BYTES, 0) : bank[slot];
  }

  void ExpectModel(const Model& model, const std::string& after) {
    const Slots& now = model.Now();
    for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
      const SampleSlot& slot = editor->bank.slots[i];
      const Bytes held =
          slot.length == 0 ? Bytes() : Bytes(slot.data.get(), slot.data.get() + slot.length);
      ASSERT_EQ(held, now[i]) << "slot " << i << " after " << after;
    }
    ASSERT_EQ(editor->bank.total, ModelTotal(now)) << after;
    ASSERT_EQ(editor->bank.changed, model.saved != model.at) << after;
    ASSERT_EQ(DescribeUndo(editor->history), model.undoTexts[model.at]) << after;
    ASSERT_EQ(BuildBankFile(editor->bank), ModelBankFile(now)) << after;
  }

  // One seeded run of `steps` steps, each checked against the model.
  void Run(unsigned seed, int steps, std::size_t stepLimit) {
    BankReset(editor->bank);
    editor->history = BankHistory{};
    editor->history.stepLimit = stepLimit;
    Model model;
    model.stepLimit = stepLimit;
    std::mt19937 random(seed);
    for (int n = 0; n < steps; ++n) {
      const unsigned pick = random() % 20;
      std::string done;
      if (pick < 7) {
        // LOAD into a random slot: a raw sample, a bank's entry, or a
        // file that is not there (no step).
        const auto slot = static_cast<std::uint16_t>(random() % BANK_SLOTS);
        const unsigned from = random() % (raws.size() + banks.size() + 1);
        editor->bank.currentSlot = slot;
        char into[16];
        std::snprintf(into, sizeof into, " into %02u", static_cast<unsigned>(slot));
        Slots next = model.Now();
        if (from < raws.size()) {
          Select(raws[from].first);
          next[slot] = raws[from].second;
          model.Change(next, "Undo: " + raws[from].first + into);
        } else if (from < raws.size() + banks.size()) {
          const auto& bank = banks[from - raws.size()];
          Select(bank.first);
          next[slot] = FromBank(bank.second, slot);
          model.Change(next, "Undo: " + bank.first + into);
        } else {
          Select("GONE.RAW");
        }
        Perform("LOAD");
        done = "LOAD " + TrimBankFileName(editor->browser.fileNameField) + into;
      } else if (pick < 10) {
        const auto& bank = banks[random() % banks.size()];
        Select(bank.first);
        Perform("LOADALL");
        Slots next(BANK_SLOTS);
        for (std::size_t i = 0; i < BANK_SLOTS; ++i) next[i] = FromBank(bank.second, i);
        model.Change(next, "Undo: Load bank " + bank.first);
        model.saved = model.at;
        done = "LOADALL " + bank.first;
      } else if (pick < 15) {
        Perform("UNDO");
        if (model.at > 0) --model.at;
        done = "UNDO";
      } else if (pick < 19) {
        Perform("REDO");
        if (model.at + 1 < model.states.size()) ++model.at;
        done = "REDO";
      } else {
        Select("OUT.SFX");
        Perform("SAVEALL");
        model.saved = model.at;
        ASSERT_EQ(dir.Read("OUT.SFX"), Text(ModelBankFile(model.Now())));
        done = "SAVEALL";
      }
      ExpectModel(model,
                  "step " + std::to_string(n) + " (" + done + ") of run " + std::to_string(seed));
      if (HasFatalFailure()) return;
    }
  }

  std::vector<std::pair<std::string, Bytes>> raws;
  std::vector<std::pair<std::string, Slots>> banks;
};

TEST_F(UndoModelTest, RandomRunsMatchAListOfStates) {
  // Short runs with a short history drop old steps often; long runs keep
  // every step.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    Run(seed, 40, 6);
    if (HasFatalFailure()) return;
  }
  for (unsigned seed = 100; seed < 104; ++seed) {
    Run(seed, 400, UNDO_STEP_LIMIT);
    if (HasFatalFailure()) return;
  }
}

// The keys work in any menu, and a question opened by IF SAVED closes by
// itself once an undo brings the saved slots back.
TEST_F(UndoModelTest, AltUAndAltEUndoAndRedoInAMenuWithoutTheVerbs) {
  LoadMenu(
      "BOX start\nSIZE 40 6\nTITLE 'Bank'\nTEXT '{U'\nIF SAVED\nENTRY 'Quit'\nACTION QUIT\n"
      "BOX files\nDIRECTORY *.*\nTITLE 'Files'\n"
      "BOX unsaved\nTITLE 'Unsaved'\nENTRY 'Cancel'\nACTION CLOSE\n");
  // As the PC keyboard numbers them: Alt-U 22, Alt-E 18.
  constexpr KeyPress ALT_U{0, 22}, ALT_E{0, 18}, ENTER{platform::CODE_ENTER, 0};
  auto key = [&](KeyPress k) {
    HandleKey(*editor, k);
    ShowScreen(*editor);
  };
  auto undoText = [&] { return ScreenText(2, 1, 28); };
  ASSERT_TRUE(Push("start"));
  ASSERT_TRUE(Push("files"));
  editor->bank.currentSlot = 7;
  Select("KICK.RAW");
  TheVerbTable().Find("LOAD")->perform(*editor, 0, 0);
  ShowScreen(*editor);
  ASSERT_EQ(editor->stack.depth, 1);
  EXPECT_EQ(undoText(), "Undo: KICK.RAW into 07      ");

  key(ENTER);  // Quit, held back: the question opens
  ASSERT_EQ(editor->stack.depth, 2);
  key(ALT_U);
  EXPECT_EQ(editor->stack.depth, 1) << "the question closed by itself";
  EXPECT_FALSE(editor->bank.changed);
  EXPECT_EQ(editor->bank.slots[7].length, 0u);
  EXPECT_EQ(undoText(), std::string(28, ' '));
  key(ALT_U);  // nothing to undo: nothing happens
  EXPECT_EQ(editor->stack.depth, 1);

  key(ALT_E);
  EXPECT_TRUE(editor->bank.changed);
  EXPECT_EQ(editor->bank.total, 300u);
  EXPECT_EQ(undoText(), "Undo: KICK.RAW into 07      ");
  key(ALT_E);  // nothing to redo
  EXPECT_EQ(editor->bank.total, 300u);
}

}  // namespace
}  // namespace klavonex
