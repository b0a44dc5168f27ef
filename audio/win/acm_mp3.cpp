#include "audio/win/acm_mp3.h"

#include "audio/win/acm_stream.h"

namespace audio::win {
namespace {

// The MPEG decoders under ACM emit this many samples before the first frame's.
constexpr int kCodecDelay = 529;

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
    return stream_.Open(&src.wfx, dst, info.first.samplesPerFrame * dst.nBlockAlign);
  }

  bool Decode(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& pcm) override {
    return stream_.Convert(data, bytes, pcm);
  }
  bool Finish(std::vector<std::int16_t>& pcm) override { return stream_.Finish(pcm); }
  int DecoderDelay() const override { return kCodecDelay; }

 private:
  AcmStream stream_;
};

}  // namespace

std::unique_ptr<Mp3FrameDecoder> MakeAcmMp3Decoder(const Mp3StreamInfo& info) {
  auto decoder = std::make_unique<AcmMp3Decoder>();
  if (!decoder->Open(info)) return nullptr;
  return decoder;
}

}  // namespace audio::win
