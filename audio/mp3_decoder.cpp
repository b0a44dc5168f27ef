#include "audio/mp3_decoder.h"

#include <algorithm>

namespace audio {
namespace {

// Frames handed to the codec per call: few calls, little memory.
constexpr int kFramesPerBatch = 4;

class Mp3Decoder final : public Decoder {
 public:
  Mp3Decoder(std::unique_ptr<ByteSource> src, const Mp3StreamInfo& info, std::unique_ptr<Mp3FrameDecoder> codec)
      : src_(std::move(src)), info_(info), reader_(*src_, info_), codec_(std::move(codec)) {
    const std::int64_t decoded = info_.EstimatedSamples();
    // Only the encoder's own tag tells where the real audio lies inside the
    // frames. Its delay is dropped at the start; its padding only at the end of
    // data that really ends at the counted frame (see Read).
    if (info_.encoderDelay >= 0 && info_.frameCount >= 0) {
      skip_ = info_.encoderDelay + codec_->DecoderDelay();
      const std::int64_t exact = decoded - info_.encoderDelay - std::max(info_.encoderPadding, 0);
      total_ = std::max<std::int64_t>(exact, 0);
      exact_ = true;
    } else {
      skip_ = codec_->DecoderDelay();
      total_ = std::max<std::int64_t>(decoded - skip_, 0);
    }
    pcm_.reserve(static_cast<std::size_t>(kFramesPerBatch + 2) * 1152 * info_.first.channels);
  }

  SourceFormat Format() const override { return {info_.first.rate, info_.first.channels}; }
  std::int64_t LengthFrames() const override { return total_; }

  std::size_t Read(float* out, std::size_t frames) override {
    const std::size_t channels = info_.first.channels;
    std::size_t done = 0;
    while (done < frames) {
      if (exact_ && emitted_ >= total_) {
        // Files joined after encoding, or cut by a tool that kept the old tag,
        // hold other frames than the tag counted: then every frame plays.
        if (DataEndsAtCountedFrame()) break;
        exact_ = false;
      }
      if (pcmPos_ == pcm_.size() && !Refill()) break;
      std::size_t avail = (pcm_.size() - pcmPos_) / channels;
      // Samples before the real audio (encoder and codec delay) are dropped.
      if (skipped_ < skip_) {
        const std::size_t drop = static_cast<std::size_t>(std::min<std::int64_t>(avail, skip_ - skipped_));
        pcmPos_ += drop * channels;
        skipped_ += static_cast<std::int64_t>(drop);
        continue;
      }
      std::size_t take = std::min(avail, frames - done);
      if (exact_) take = static_cast<std::size_t>(std::min<std::int64_t>(take, total_ - emitted_));
      for (std::size_t i = 0; i < take * channels; ++i) {
        out[done * channels + i] = static_cast<float>(pcm_[pcmPos_ + i]) * (1.0f / 32768.0f);
      }
      pcmPos_ += take * channels;
      done += take;
      emitted_ += static_cast<std::int64_t>(take);
    }
    return done;
  }

 private:
  // Whether no frame follows the one the encoder's tag counted last; reads the
  // frames up to it ahead, for Refill to decode.
  bool DataEndsAtCountedFrame() {
    while (!readerDone_ && framesRead_ + aheadFrames_ <= info_.frameCount) {
      if (!reader_.Next(frame_)) {
        readerDone_ = true;
        break;
      }
      ahead_.insert(ahead_.end(), frame_.begin(), frame_.end());
      ++aheadFrames_;
    }
    return framesRead_ + aheadFrames_ == info_.frameCount && readerDone_;
  }

  bool NextFrame() {
    if (readerDone_ || !reader_.Next(frame_)) {
      readerDone_ = true;
      return false;
    }
    return true;
  }

  bool Refill() {
    pcm_.clear();
    pcmPos_ = 0;
    while (pcm_.empty()) {
      if (finished_) return false;
      batch_.swap(ahead_);
      std::int64_t count = aheadFrames_;
      ahead_.clear();
      aheadFrames_ = 0;
      for (; count < kFramesPerBatch && NextFrame(); ++count) batch_.insert(batch_.end(), frame_.begin(), frame_.end());
      framesRead_ += count;
      bool ok;
      if (batch_.empty()) {
        finished_ = true;
        ok = codec_->Finish(pcm_);
      } else {
        ok = codec_->Decode(batch_.data(), batch_.size(), pcm_);
      }
      if (!ok) {
        finished_ = true;
        pcm_.clear();
        return false;
      }
      // A whole number of frames: a codec that returned a ragged tail is cut there.
      pcm_.resize(pcm_.size() - pcm_.size() % info_.first.channels);
    }
    return true;
  }

  std::unique_ptr<ByteSource> src_;
  Mp3StreamInfo info_;
  Mp3FrameReader reader_;
  std::unique_ptr<Mp3FrameDecoder> codec_;
  std::vector<std::uint8_t> frame_;
  std::vector<std::uint8_t> batch_;
  std::vector<std::uint8_t> ahead_;  // frames read ahead to find where the data ends
  std::int64_t aheadFrames_ = 0;
  std::int64_t framesRead_ = 0;  // frames handed to the codec
  bool readerDone_ = false;
  std::vector<std::int16_t> pcm_;
  std::size_t pcmPos_ = 0;
  std::int64_t skip_ = 0;
  std::int64_t skipped_ = 0;
  std::int64_t total_ = 0;
  std::int64_t emitted_ = 0;
  bool exact_ = false;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<Decoder> OpenMp3Decoder(std::unique_ptr<ByteSource> source, Mp3BackendFactory backend) {
  if (!source || backend == nullptr) return nullptr;
  Mp3StreamInfo info;
  if (!ScanMp3Start(*source, info)) return nullptr;
  std::unique_ptr<Mp3FrameDecoder> codec = backend(info);
  if (!codec) return nullptr;
  return std::make_unique<Mp3Decoder>(std::move(source), info, std::move(codec));
}

}  // namespace audio
