// Writes the evaluator's two sounds into the folder given as the only
// argument: pff.Wav, a soft puff of filtered noise (0.2 s), and flip.wav, a
// short click (0.05 s). 16-bit mono PCM; the noise comes from a fixed
// generator, so every build writes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 22050;

class Noise {
  public:
    // Uniform in [-1, 1).
    double Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
    }

  private:
    std::uint64_t state = 0x5eed;
};

std::vector<double> Puff() {
    const int count = kSampleRate / 5;
    std::vector<double> samples(count);
    Noise noise;
    double lowPassed = 0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        lowPassed += 0.18 * (noise.Next() - lowPassed);
        const double attack = std::min(1.0, t / 0.015);
        const double decay = std::exp(-t / 0.05);
        samples[i] = 1.6 * lowPassed * attack * decay;
    }
    return samples;
}

std::vector<double> Click() {
    const int count = kSampleRate / 20;
    std::vector<double> samples(count);
    Noise noise;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double tone = std::sin(2 * std::numbers::pi * 1800 * t) * std::exp(-t / 0.006);
        const double tick = t < 0.002 ? noise.Next() * (1 - t / 0.002) : 0;
        const double fadeOut = std::min(1.0, (count - i) / (0.005 * kSampleRate));
        samples[i] = 0.5 * (tone + 0.6 * tick) * fadeOut;
    }
    return samples;
}

void PutLittleEndian(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

bool WriteWave(const std::string& path, const std::vector<double>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    PutLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    PutLittleEndian(out, 16, 4);  // format chunk size
    PutLittleEndian(out, 1, 2);   // PCM
    PutLittleEndian(out, 1, 2);   // mono
    PutLittleEndian(out, kSampleRate, 4);
    PutLittleEndian(out, kSampleRate * 2, 4);  // bytes per second
    PutLittleEndian(out, 2, 2);                // bytes per frame
    PutLittleEndian(out, 16, 2);               // bits per sample
    out.write("data", 4);
    PutLittleEndian(out, dataBytes, 4);
    for (double sample : samples) {
        const double clipped = std::clamp(sample, -1.0, 1.0);
        const auto value = static_cast<std::int16_t>(std::lround(clipped * 32767));
        PutLittleEndian(out, static_cast<std::uint16_t>(value), 2);
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_sounds FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    if (!WriteWave(folder + "/pff.Wav", Puff()) || !WriteWave(folder + "/flip.wav", Click())) {
        std::cerr << "make_sounds: cannot write into " << folder << '\n';
        return 1;
    }
    return 0;
}
