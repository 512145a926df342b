// Writes the demo samples and a demo bank into a folder, so a new user has
// something to load, save and reload: 8-bit unsigned PCM tones and noise of
// a few sizes, two of them identical, one too big for a slot, a sample in a
// subfolder, and a bank file made with the editor's own bank writer.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "klavonex/bank/bank.h"
#include "platform/files.h"

namespace {

constexpr double kRate = 11025.0;  // samples per second
constexpr double kPi = 3.14159265358979323846;

using Sound = std::vector<std::uint8_t>;

std::uint8_t ToPcm(double v) {
  if (v > 1.0) v = 1.0;
  if (v < -1.0) v = -1.0;
  return static_cast<std::uint8_t>(std::lround(128.0 + 127.0 * v));
}

// A tone whose pitch glides from `from` to `to` Hz and fades out.
Sound Sweep(std::size_t length, double from, double to, double decay) {
  Sound s(length);
  double phase = 0;
  for (std::size_t i = 0; i < length; ++i) {
    double t = static_cast<double>(i) / static_cast<double>(length);
    phase += 2 * kPi * (from + (to - from) * t) / kRate;
    s[i] = ToPcm(std::sin(phase) * std::exp(-decay * t));
  }
  return s;
}

// Noise, smoothed by `smooth` (0 = white), fading out by `decay`.
Sound Noise(std::size_t length, double smooth, double decay, std::uint32_t seed) {
  Sound s(length);
  double v = 0;
  for (std::size_t i = 0; i < length; ++i) {
    seed = seed * 1664525u + 1013904223u;
    double white = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    v = smooth * v + (1 - smooth) * white;
    double t = static_cast<double>(i) / static_cast<double>(length);
    s[i] = ToPcm(v * std::exp(-decay * t) * (smooth > 0 ? 3.0 : 1.0));
  }
  return s;
}

bool Save(const std::filesystem::path& path, const Sound& s) {
  if (platform::WriteFileAtomically(path.string(), s.data(), s.size())) return true;
  std::fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo FOLDER\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir / "MORE", ec);

  const Sound kick = Sweep(6000, 160, 40, 5);
  const Sound snare = Noise(5000, 0.0, 6, 7);
  const Sound beep = Sweep(4000, 880, 880, 2);
  const Sound laser = Sweep(8000, 2400, 300, 3);
  const Sound wind = Noise(40000, 0.97, 0.5, 99);
  const Sound bell = Sweep(12000, 1320, 1300, 4);
  const Sound huge = Noise(800000, 0.9, 0.2, 5);  // above the 776192-byte limit

  bool ok = Save(dir / "KICK.RAW", kick) && Save(dir / "SNARE.RAW", snare) &&
            Save(dir / "BEEP.RAW", beep) && Save(dir / "BEEP2.RAW", beep) &&
            Save(dir / "LASER.RAW", laser) && Save(dir / "WIND.RAW", wind) &&
            Save(dir / "HUGE.RAW", huge) && Save(dir / "MORE" / "BELL.RAW", bell);
  if (!ok) return 1;

  // A full demo bank: every slot filled from the sounds above in turn, so
  // the bank holds each distinct sound once.
  const Sound* cycle[] = {&kick, &snare, &beep, &laser, &wind, &bell};
  klavonex::SampleBank bank;
  klavonex::BankReset(bank);
  for (std::uint16_t i = 0; i < klavonex::BANK_SLOTS; ++i) {
    const Sound& s = *cycle[i % 6];
    auto bytes = klavonex::AllocateSampleBuffer(s.size());
    std::memcpy(bytes.get(), s.data(), s.size());
    klavonex::FillSlot(bank, i, std::move(bytes), static_cast<std::uint32_t>(s.size()));
  }
  klavonex::NameField field{};
  std::snprintf(field.data(), field.size(), "%-12s", "DEMO.SFX");
  if (chdir(dir.c_str()) != 0 || klavonex::BankSaveAll(bank, field) != klavonex::BANK_OK) {
    std::fprintf(stderr, "make_demo: cannot write the demo bank\n");
    return 1;
  }
  return 0;
}
