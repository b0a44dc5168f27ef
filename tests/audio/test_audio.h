#pragma once
// Helpers of the sound library's tests: WAV images built in memory, fixture
// paths, and signal measurements.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace audio_test {

inline void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
inline void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

enum class WavKind { kPcm, kFloat, kExtensiblePcm };

// A RIFF/WAVE image of `samples` (interleaved, -1..1) in the given encoding.
inline std::vector<std::uint8_t> MakeWav(const std::vector<double>& samples, int bits, int channels, std::uint32_t rate,
                                         WavKind kind = WavKind::kPcm) {
  std::vector<std::uint8_t> data;
  for (double s : samples) {
    if (kind == WavKind::kFloat && bits == 32) {
      float f = static_cast<float>(s);
      std::uint32_t u;
      std::memcpy(&u, &f, 4);
      Put32(data, u);
    } else if (kind == WavKind::kFloat && bits == 64) {
      std::uint64_t u;
      std::memcpy(&u, &s, 8);
      Put32(data, static_cast<std::uint32_t>(u));
      Put32(data, static_cast<std::uint32_t>(u >> 32));
    } else if (bits == 8) {
      data.push_back(static_cast<std::uint8_t>(std::lround(s * 127.0) + 128));
    } else {
      const double scale = std::ldexp(1.0, bits - 1) - 1.0;
      const auto v = static_cast<std::int64_t>(std::llround(s * scale));
      for (int b = 0; b < bits / 8; ++b) data.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    }
  }
  std::vector<std::uint8_t> fmt;
  const std::uint16_t tag = kind == WavKind::kFloat ? 3 : kind == WavKind::kExtensiblePcm ? 0xFFFE : 1;
  Put16(fmt, tag);
  Put16(fmt, static_cast<std::uint32_t>(channels));
  Put32(fmt, rate);
  Put32(fmt, rate * channels * bits / 8);
  Put16(fmt, static_cast<std::uint32_t>(channels * bits / 8));
  Put16(fmt, static_cast<std::uint32_t>(bits));
  if (kind == WavKind::kExtensiblePcm) {
    Put16(fmt, 22);
    Put16(fmt, static_cast<std::uint32_t>(bits));
    Put32(fmt, channels == 1 ? 4 : 3);
    // KSDATAFORMAT_SUBTYPE_PCM
    const std::uint8_t guid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), guid, guid + 16);
  }
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  Put32(out, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, static_cast<std::uint32_t>(fmt.size()));
  out.insert(out.end(), fmt.begin(), fmt.end());
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline std::vector<double> Sine(double freq, std::uint32_t rate, std::size_t frames, int channels, double amp = 0.5) {
  std::vector<double> v;
  for (std::size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) v.push_back(amp * std::sin(2.0 * 3.14159265358979 * freq * i / rate));
  }
  return v;
}

inline std::string DataPath(const char* name) { return std::string(PARLANTA_AUDIO_TEST_DATA) + "/" + name; }

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

// A file in the test's scratch folder, removed when the object goes.
class TempFile {
 public:
  TempFile(const std::string& name, const std::vector<std::uint8_t>& bytes) : path_(std::string(PARLANTA_AUDIO_TEST_SCRATCH) + "/" + name) {
    if (std::FILE* f = std::fopen(path_.c_str(), "wb")) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Frequency of a channel from its rising zero crossings.
inline double ZeroCrossingFrequency(const std::vector<float>& interleaved, int channels, int channel, std::uint32_t rate) {
  int crossings = 0;
  std::size_t first = 0, last = 0;
  const std::size_t frames = interleaved.size() / channels;
  for (std::size_t i = 1; i < frames; ++i) {
    if (interleaved[(i - 1) * channels + channel] < 0 && interleaved[i * channels + channel] >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

inline double Rms(const std::vector<float>& interleaved, int channels, int channel, std::size_t from = 0) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = from; i < interleaved.size() / channels; ++i, ++n) {
    const double v = interleaved[i * channels + channel];
    sum += v * v;
  }
  return n ? std::sqrt(sum / n) : 0.0;
}

}  // namespace audio_test
