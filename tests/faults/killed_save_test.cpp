// A save killed outright (SIGKILL, no chance to clean up) at a random moment
// leaves the file it replaces either as it was or wholly new, never a mix.
// Each round puts the old file back, starts a save of a large bank or
// picture, and kills it after a random delay of up to about one save's
// length, so that most rounds land before, during or after the rename.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "klavonex/bank/bank.h"
#include "tests/bank/bank_test_util.h"
#include "tests/faults/fault_support.h"
#include "tests/support/pty_terminal.h"
#include "tests/tintra/test_pictures.h"

namespace faults {
namespace {

constexpr int ROUNDS = 40;

struct Outcomes {
  int old = 0;
  int replaced = 0;
  int interrupted = 0;  // a temporary was left behind: killed in mid-save
};

// Runs `rounds` of: put `old` back as `target`, start a save with `start`,
// kill it at a random moment, and check what `target` holds.
template <typename StartSave>
Outcomes KillSavesAtRandom(const std::string& directory, const std::string& target,
                           const std::string& old, const std::string& replacement,
                           StartSave start) {
  using Clock = std::chrono::steady_clock;
  Outcomes outcomes;
  WriteFile(directory + "/" + target, old);
  // One whole save measures how long the random delays may be.
  const Clock::time_point began = Clock::now();
  EXPECT_EQ(WaitFor(start()), 0);
  const auto saveLength =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began);
  EXPECT_TRUE(ReadFile(directory + "/" + target) == replacement) << "an uninterrupted save";

  std::mt19937 random(20240607);
  std::uniform_int_distribution<long> delay(0, saveLength.count() * 5 / 4);
  for (int round = 0; round < ROUNDS; ++round) {
    for (const std::string& name : Listing(directory)) {
      if (name != target) std::filesystem::remove(directory + "/" + name);
    }
    WriteFile(directory + "/" + target, old);
    const pid_t child = start();
    EXPECT_GT(child, 0);
    if (child <= 0) break;
    const timespec pause{0, delay(random) * 1000};
    nanosleep(&pause, nullptr);
    kill(child, SIGKILL);
    WaitFor(child);

    const std::string now = ReadFile(directory + "/" + target);
    if (now == old) {
      ++outcomes.old;
    } else if (now == replacement) {
      ++outcomes.replaced;
    } else {
      ADD_FAILURE() << "round " << round << ": " << target << " holds " << now.size()
                    << " bytes, neither the old " << old.size() << " nor the new "
                    << replacement.size();
    }
    if (Listing(directory).size() > 1) ++outcomes.interrupted;
  }
  return outcomes;
}

void Record(const Outcomes& outcomes) {
  ::testing::Test::RecordProperty("old", outcomes.old);
  ::testing::Test::RecordProperty("replaced", outcomes.replaced);
  ::testing::Test::RecordProperty("interrupted", outcomes.interrupted);
}

TEST(KilledSaveTest, BankFileIsOldOrNew) {
  using klavonex::testing::Field;
  using klavonex::testing::Fill;
  using klavonex::testing::Sample;
  testsupport::TempDir temp;
  InDirectory inside(temp.path());
  ASSERT_TRUE(inside.entered());

  auto bank = std::make_unique<klavonex::SampleBank>();
  klavonex::BankReset(*bank);
  Fill(*bank, 0, Sample(5000, 1));
  ASSERT_EQ(klavonex::BankSaveAll(*bank, Field("OLD.SFX")), klavonex::BANK_OK);
  const std::string old = ReadFile("OLD.SFX");
  std::filesystem::remove("OLD.SFX");
  // Close to the largest bank there is.
  for (std::uint16_t slot = 0; slot < klavonex::BANK_SLOTS; ++slot) {
    Fill(*bank, slot, Sample(11000, static_cast<std::uint8_t>(slot)));
  }
  ASSERT_EQ(klavonex::BankSaveAll(*bank, Field("NEW.SFX")), klavonex::BANK_OK);
  const std::string replacement = ReadFile("NEW.SFX");
  std::filesystem::remove("NEW.SFX");

  const Outcomes outcomes =
      KillSavesAtRandom(temp.path(), "BANK.SFX", old, replacement, [&]() -> pid_t {
        const pid_t child = fork();
        if (child == 0)
          _exit(klavonex::BankSaveAll(*bank, Field("BANK.SFX")) == klavonex::BANK_OK ? 0 : 1);
        return child;
      });
  Record(outcomes);
}

TEST(KilledSaveTest, PictureIsOldOrNew) {
  namespace pcx = tintra::testing;
  testsupport::TempDir temp;
  const std::string work = temp.File("work");
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  // Every pixel a run of its own: the longest a picture gets.
  pcx::Bytes pixels(std::size_t{tintra::PICTURE_LINES} * tintra::PICTURE_LINE_BYTES);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<std::uint8_t>(0xC0 | (i % 64));
  }
  const pcx::Bytes source =
      pcx::AssemblePcx(pcx::PcxHeader(), pcx::EncodePixels(pixels, tintra::PICTURE_LINE_BYTES),
                       pcx::DistinctPalette());
  WriteFile(temp.File("SOURCE.PCX"), std::string(source.begin(), source.end()));
  // The converted picture, as the program itself writes it.
  const pid_t reference =
      Spawn({TINTRA_BINARY, temp.File("SOURCE.PCX"), temp.File("NEW.PCX")}, work, "/dev/null");
  ASSERT_EQ(WaitFor(reference), 0);
  const std::string replacement = ReadFile(temp.File("NEW.PCX"));
  ASSERT_EQ(replacement.size(), source.size());
  const std::string old(source.begin(), source.begin() + source.size() / 3);

  const Outcomes outcomes = KillSavesAtRandom(work, "PICTURE.PCX", old, replacement, [&] {
    return Spawn({TINTRA_BINARY, temp.File("SOURCE.PCX"), "PICTURE.PCX"}, work, "/dev/null");
  });
  Record(outcomes);
}

}  // namespace
}  // namespace faults
