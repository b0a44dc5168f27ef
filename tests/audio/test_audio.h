#pragma once
// Helpers of the sound library's tests: WAV images built in memory, fixture
// paths, and signal measurements.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "forms/text.h"

namespace audio {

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

// A RIFF/WAVE image of any format chunk, an optional "fact" chunk (-1: none)
// and the data as given.
inline std::vector<std::uint8_t> MakeRiff(const std::vector<std::uint8_t>& fmt, std::int64_t factFrames,
                                          const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> body = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  Put32(body, static_cast<std::uint32_t>(fmt.size()));
  body.insert(body.end(), fmt.begin(), fmt.end());
  if (fmt.size() & 1) body.push_back(0);
  if (factFrames >= 0) {
    body.insert(body.end(), {'f', 'a', 'c', 't', 4, 0, 0, 0});
    Put32(body, static_cast<std::uint32_t>(factFrames));
  }
  body.insert(body.end(), {'d', 'a', 't', 'a'});
  Put32(body, static_cast<std::uint32_t>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A WAVEFORMATEX of a compressed format: tag, channels, rate, bytes a second,
// block size, bits, and its extra bytes after their count.
inline std::vector<std::uint8_t> CompressedFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                                                  std::uint32_t bytesPerSecond, std::uint16_t blockAlign,
                                                  std::uint16_t bits, const std::vector<std::uint8_t>& extra = {}) {
  std::vector<std::uint8_t> fmt;
  Put16(fmt, tag);
  Put16(fmt, channels);
  Put32(fmt, rate);
  Put32(fmt, bytesPerSecond);
  Put16(fmt, blockAlign);
  Put16(fmt, bits);
  Put16(fmt, static_cast<std::uint32_t>(extra.size()));
  fmt.insert(fmt.end(), extra.begin(), extra.end());
  return fmt;
}

inline std::vector<double> Sine(double freq, std::uint32_t rate, std::size_t frames, int channels, double amp = 0.5) {
  std::vector<double> v;
  for (std::size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) v.push_back(amp * std::sin(2.0 * 3.14159265358979 * freq * i / rate));
  }
  return v;
}

inline std::string DataPath(const char* name) { return std::string(PARLANTA_AUDIO_TEST_DATA) + "/" + name; }

// A file of the program's UTF-8 path, as the library opens one.
inline std::FILE* OpenTestFile(const std::string& path, const char* mode) {
#ifdef _WIN32
  const std::u16string wide = forms::Utf8ToUtf16(path), wideMode = forms::Utf8ToUtf16(mode);
  return _wfopen(reinterpret_cast<const wchar_t*>(wide.c_str()), reinterpret_cast<const wchar_t*>(wideMode.c_str()));
#else
  return std::fopen(path.c_str(), mode);
#endif
}

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = OpenTestFile(path, "rb")) {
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
  TempFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
      : path_(std::string(PARLANTA_AUDIO_TEST_SCRATCH) + "/" + name) {
    if (std::FILE* f = OpenTestFile(path_, "wb")) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  ~TempFile() {
#ifdef _WIN32
    _wremove(reinterpret_cast<const wchar_t*>(forms::Utf8ToUtf16(path_).c_str()));
#else
    std::remove(path_.c_str());
#endif
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Frequency of a channel from its rising zero crossings.
inline double ZeroCrossingFrequency(const std::vector<float>& interleaved, int channels, int channel,
                                    std::uint32_t rate) {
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

// --- Ogg: rebuilding a file with another comment header ----------------------

inline std::uint32_t OggCrc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<std::uint32_t>(data[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// Appends pages that carry `packets` whole, starting with sequence number
// `sequence` (advanced past the pages written).
inline void PutOggPages(std::vector<std::uint8_t>& out, const std::vector<std::vector<std::uint8_t>>& packets,
                        std::uint32_t serial, std::uint32_t& sequence) {
  std::vector<std::uint8_t> lacing, body;
  bool continued = false;
  auto flush = [&](bool packetEnded) {
    std::vector<std::uint8_t> page = {'O', 'g', 'g', 'S', 0, static_cast<std::uint8_t>(continued ? 1 : 0)};
    // Header packets: granule 0 where a packet ends on the page, -1 where none does.
    const std::uint64_t granule = packetEnded ? 0 : ~std::uint64_t{0};
    for (int i = 0; i < 8; ++i) page.push_back(static_cast<std::uint8_t>(granule >> (8 * i)));
    Put32(page, serial);
    Put32(page, sequence++);
    Put32(page, 0);
    page.push_back(static_cast<std::uint8_t>(lacing.size()));
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), body.begin(), body.end());
    const std::uint32_t crc = OggCrc(page.data(), page.size());
    for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    out.insert(out.end(), page.begin(), page.end());
    lacing.clear();
    body.clear();
  };
  bool endedOnPage = false;
  for (const auto& packet : packets) {
    std::size_t at = 0;
    for (;;) {
      const std::size_t seg = std::min<std::size_t>(255, packet.size() - at);
      lacing.push_back(static_cast<std::uint8_t>(seg));
      body.insert(body.end(), packet.begin() + static_cast<std::ptrdiff_t>(at),
                  packet.begin() + static_cast<std::ptrdiff_t>(at + seg));
      at += seg;
      const bool last = seg < 255;
      if (last) endedOnPage = true;
      if (lacing.size() == 255) {
        flush(endedOnPage);
        continued = !last;
        endedOnPage = false;
      }
      if (last) break;
    }
  }
  if (!lacing.empty()) flush(endedOnPage);
}

// The size of the Ogg page at `at`: its header, lacing and body.
inline std::size_t OggPageSize(const std::vector<std::uint8_t>& ogg, std::size_t at) {
  std::size_t body = 0;
  for (std::size_t i = 0; i < ogg[at + 26]; ++i) body += ogg[at + 27 + i];
  return 27 + ogg[at + 26] + body;
}

// `ogg` (one logical stream whose two header pages are the identification page
// and one page of comment and setup headers) with its comment header replaced
// by one of `count` empty comments.
inline std::vector<std::uint8_t> WithEmptyComments(const std::vector<std::uint8_t>& ogg, std::uint32_t count) {
  auto pageSize = [&](std::size_t at) { return OggPageSize(ogg, at); };
  const std::size_t second = pageSize(0);
  const std::size_t third = second + pageSize(second);
  // The setup header: every segment of the second page after the comment's.
  const std::uint8_t segments = ogg[second + 26];
  std::size_t at = second + 27 + segments, i = 0;
  while (ogg[second + 27 + i] == 255) at += ogg[second + 27 + i++];
  at += ogg[second + 27 + i];
  std::vector<std::uint8_t> setup(ogg.begin() + static_cast<std::ptrdiff_t>(at),
                                  ogg.begin() + static_cast<std::ptrdiff_t>(third));
  std::vector<std::uint8_t> comment = {3, 'v', 'o', 'r', 'b', 'i', 's'};
  const std::string vendor = "test";
  Put32(comment, static_cast<std::uint32_t>(vendor.size()));
  comment.insert(comment.end(), vendor.begin(), vendor.end());
  Put32(comment, count);
  comment.resize(comment.size() + 4 * static_cast<std::size_t>(count), 0);
  comment.push_back(1);  // framing bit

  std::vector<std::uint8_t> out(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(second));
  const std::uint32_t serial = static_cast<std::uint32_t>(ogg[14] | (ogg[15] << 8) | (ogg[16] << 16) | (ogg[17] << 24));
  std::uint32_t sequence = 1;
  PutOggPages(out, {comment, setup}, serial, sequence);
  // The audio pages, renumbered.
  for (std::size_t page = third; page < ogg.size(); page += pageSize(page)) {
    std::vector<std::uint8_t> p(ogg.begin() + static_cast<std::ptrdiff_t>(page),
                                ogg.begin() + static_cast<std::ptrdiff_t>(page + pageSize(page)));
    for (int b = 0; b < 4; ++b) p[18 + b] = static_cast<std::uint8_t>(sequence >> (8 * b));
    ++sequence;
    for (int b = 0; b < 4; ++b) p[22 + b] = 0;
    const std::uint32_t crc = OggCrc(p.data(), p.size());
    for (int b = 0; b < 4; ++b) p[22 + b] = static_cast<std::uint8_t>(crc >> (8 * b));
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

}  // namespace audio
