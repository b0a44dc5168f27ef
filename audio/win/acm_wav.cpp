#include "audio/win/acm_wav.h"

#include "audio/win/acm_stream.h"

namespace audio::win {
namespace {

class AcmWavCodec final : public WavBlockCodec {
 public:
  bool Open(const std::vector<std::uint8_t>& formatChunk) {
    // The chunk is the file's WAVEFORMATEX with its extra bytes, as the codec
    // wants it; its size field must not reach past the chunk.
    if (formatChunk.size() < sizeof(WAVEFORMATEX)) return false;
    format_.assign(formatChunk.begin(), formatChunk.end());
    auto* source = reinterpret_cast<WAVEFORMATEX*>(format_.data());
    if (sizeof(WAVEFORMATEX) + source->cbSize > format_.size()) {
      source->cbSize = static_cast<WORD>(format_.size() - sizeof(WAVEFORMATEX));
    }
    // The codec's own choice of PCM for the format (same rate and channels).
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.wBitsPerSample = 16;
    MMRESULT suggested = 0;
    {
      const std::lock_guard<std::mutex> lock(AcmDriverLock());
      if (!Acm().Usable()) return false;
      suggested = Acm().formatSuggest(nullptr, source, &pcm, sizeof pcm,
                                      ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_WBITSPERSAMPLE);
    }
    if (suggested != 0 || pcm.wBitsPerSample != 16 || pcm.nChannels == 0) return false;
    rate_ = pcm.nSamplesPerSec;
    channels_ = pcm.nChannels;
    // A GSM block of 65 bytes makes 320 samples: some hundred times its size in PCM.
    return stream_.Open(source, pcm, static_cast<DWORD>(source->nBlockAlign) * 64u * pcm.nBlockAlign);
  }

  SourceFormat Format() const override { return {rate_, channels_}; }
  bool Decode(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& pcm) override {
    return stream_.Convert(data, bytes, pcm);
  }
  bool Finish(std::vector<std::int16_t>& pcm) override { return stream_.Finish(pcm); }

 private:
  std::vector<std::uint8_t> format_;  // outlives the stream, which may keep a pointer to it
  AcmStream stream_;
  std::uint32_t rate_ = 0;
  std::uint32_t channels_ = 0;
};

}  // namespace

std::unique_ptr<WavBlockCodec> MakeAcmWavCodec(const std::vector<std::uint8_t>& formatChunk) {
  auto codec = std::make_unique<AcmWavCodec>();
  if (!codec->Open(formatChunk)) return nullptr;
  return codec;
}

}  // namespace audio::win
