#include "audio/win/acm_mp3.h"

#include <windows.h>
// Not in the lean Windows headers; the ACM declarations need it.
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstring>
#include <vector>

namespace audio::win {
namespace {

// Input held for one conversion: a batch of frames plus what the codec left.
constexpr DWORD kInputBytes = 16384;
// The MPEG decoders under ACM emit this many samples before the first frame's.
constexpr int kCodecDelay = 529;

class AcmStream {
 public:
  AcmStream() = default;
  ~AcmStream() {
    if (h_ != nullptr) acmStreamClose(h_, 0);
  }
  AcmStream(const AcmStream&) = delete;
  AcmStream& operator=(const AcmStream&) = delete;
  HACMSTREAM* Put() { return &h_; }
  HACMSTREAM get() const { return h_; }

 private:
  HACMSTREAM h_ = nullptr;
};

class AcmMp3Decoder final : public Mp3FrameDecoder {
 public:
  bool Open(const Mp3StreamInfo& info) {
    MPEGLAYER3WAVEFORMAT src{};
    src.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    src.wfx.nChannels = static_cast<WORD>(info.first.channels);
    src.wfx.nSamplesPerSec = info.first.rate;
    src.wfx.nAvgBytesPerSec = info.first.bitrate / 8;
    src.wfx.nBlockAlign = 1;
    src.wfx.wBitsPerSample = 0;
    src.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    src.wID = MPEGLAYER3_ID_MPEG;
    src.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    src.nBlockSize = static_cast<WORD>(info.first.frameBytes);
    src.nFramesPerBlock = 1;
    src.nCodecDelay = 0;
    WAVEFORMATEX dst{};
    dst.wFormatTag = WAVE_FORMAT_PCM;
    dst.nChannels = src.wfx.nChannels;
    dst.nSamplesPerSec = info.first.rate;
    dst.wBitsPerSample = 16;
    dst.nBlockAlign = static_cast<WORD>(dst.nChannels * 2);
    dst.nAvgBytesPerSec = dst.nSamplesPerSec * dst.nBlockAlign;
    if (acmStreamOpen(stream_.Put(), nullptr, &src.wfx, &dst, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0) {
      return false;
    }
    DWORD outBytes = 0;
    if (acmStreamSize(stream_.get(), kInputBytes, &outBytes, ACM_STREAMSIZEF_SOURCE) != 0 || outBytes == 0) return false;
    // The codec may hold back a frame or two and hand them out with the next.
    const DWORD frameOut = info.first.samplesPerFrame * dst.nBlockAlign;
    out_.resize(outBytes + 4 * frameOut);
    in_.resize(kInputBytes);
    header_.cbStruct = sizeof header_;
    header_.pbSrc = in_.data();
    header_.cbSrcLength = static_cast<DWORD>(in_.size());
    header_.pbDst = out_.data();
    header_.cbDstLength = static_cast<DWORD>(out_.size());
    if (acmStreamPrepareHeader(stream_.get(), &header_, 0) != 0) return false;
    prepared_ = true;
    return true;
  }

  ~AcmMp3Decoder() override {
    if (prepared_) {
      header_.cbSrcLength = static_cast<DWORD>(in_.size());
      header_.cbDstLength = static_cast<DWORD>(out_.size());
      acmStreamUnprepareHeader(stream_.get(), &header_, 0);
    }
  }

  bool Decode(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& pcm) override {
    while (bytes > 0) {
      const std::size_t take = std::min<std::size_t>(bytes, in_.size() - held_);
      std::memcpy(in_.data() + held_, data, take);
      held_ += take;
      data += take;
      bytes -= take;
      if (!Convert(0, pcm)) return false;
    }
    return true;
  }

  bool Finish(std::vector<std::int16_t>& pcm) override { return Convert(ACM_STREAMCONVERTF_END, pcm); }
  int DecoderDelay() const override { return kCodecDelay; }

 private:
  // Converts what is held, as often as the codec keeps producing.
  bool Convert(DWORD endFlag, std::vector<std::int16_t>& pcm) {
    for (int round = 0; round < 16; ++round) {
      header_.cbSrcLength = static_cast<DWORD>(held_);
      header_.cbDstLength = static_cast<DWORD>(out_.size());
      header_.cbSrcLengthUsed = header_.cbDstLengthUsed = 0;
      const DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN | (started_ ? 0 : ACM_STREAMCONVERTF_START) | endFlag;
      if (acmStreamConvert(stream_.get(), &header_, flags) != 0) return false;
      started_ = true;
      const DWORD used = std::min<DWORD>(header_.cbSrcLengthUsed, static_cast<DWORD>(held_));
      const DWORD produced = std::min<DWORD>(header_.cbDstLengthUsed, static_cast<DWORD>(out_.size()));
      const auto* samples = reinterpret_cast<const std::int16_t*>(out_.data());
      pcm.insert(pcm.end(), samples, samples + produced / 2);
      std::memmove(in_.data(), in_.data() + used, held_ - used);
      held_ -= used;
      // Done when the codec took everything or stopped making progress.
      if (produced == 0 && (used == 0 || held_ == 0)) break;
      if (held_ == 0 && endFlag == 0) break;
    }
    // Input the codec will not take would fill the buffer for ever: drop it.
    if (held_ == in_.size()) held_ = 0;
    return true;
  }

  AcmStream stream_;
  ACMSTREAMHEADER header_{};
  bool prepared_ = false;
  bool started_ = false;
  std::vector<BYTE> in_;
  std::vector<BYTE> out_;
  std::size_t held_ = 0;
};

}  // namespace

std::unique_ptr<Mp3FrameDecoder> MakeAcmMp3Decoder(const Mp3StreamInfo& info) {
  auto decoder = std::make_unique<AcmMp3Decoder>();
  if (!decoder->Open(info)) return nullptr;
  return decoder;
}

}  // namespace audio::win
