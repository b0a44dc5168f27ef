#include "audio/win/acm_stream.h"

#include <algorithm>
#include <cstring>

#include "forms/system_dll.h"

namespace audio::win {
namespace {

// Input held for one conversion: a batch of frames or blocks plus what the
// codec left.
constexpr DWORD kInputBytes = 16384;

}  // namespace

std::mutex& AcmDriverLock() {
  static std::mutex lock;
  return lock;
}

bool AcmFunctions::Usable() const {
  return streamOpen && streamClose && streamSize && streamPrepareHeader && streamUnprepareHeader && streamConvert &&
         formatSuggest;
}

const AcmFunctions& Acm() {
  static const AcmFunctions functions = [] {
    const auto find = [](const char* name) { return forms::SystemFunctionAddress(L"msacm32.dll", name); };
    AcmFunctions found;
    found.streamOpen = reinterpret_cast<decltype(found.streamOpen)>(find("acmStreamOpen"));
    found.streamClose = reinterpret_cast<decltype(found.streamClose)>(find("acmStreamClose"));
    found.streamSize = reinterpret_cast<decltype(found.streamSize)>(find("acmStreamSize"));
    found.streamPrepareHeader = reinterpret_cast<decltype(found.streamPrepareHeader)>(find("acmStreamPrepareHeader"));
    found.streamUnprepareHeader =
        reinterpret_cast<decltype(found.streamUnprepareHeader)>(find("acmStreamUnprepareHeader"));
    found.streamConvert = reinterpret_cast<decltype(found.streamConvert)>(find("acmStreamConvert"));
    found.formatSuggest = reinterpret_cast<decltype(found.formatSuggest)>(find("acmFormatSuggest"));
    return found;
  }();
  return functions;
}

AcmStream::~AcmStream() {
  const std::lock_guard<std::mutex> lock(AcmDriverLock());
  if (prepared_) {
    header_.cbSrcLength = static_cast<DWORD>(in_.size());
    header_.cbDstLength = static_cast<DWORD>(out_.size());
    Acm().streamUnprepareHeader(stream_, &header_, 0);
  }
  if (stream_ != nullptr) Acm().streamClose(stream_, 0);
}

bool AcmStream::Open(const WAVEFORMATEX* source, const WAVEFORMATEX& pcm, DWORD outputFrameBytes) {
  const AcmFunctions& acm = Acm();
  if (!acm.Usable()) return false;
  const std::lock_guard<std::mutex> lock(AcmDriverLock());
  if (acm.streamOpen(&stream_, nullptr, const_cast<WAVEFORMATEX*>(source), const_cast<WAVEFORMATEX*>(&pcm), nullptr, 0,
                     0, ACM_STREAMOPENF_NONREALTIME) != 0) {
    stream_ = nullptr;
    return false;
  }
  // A block larger than the input buffer could never be converted.
  const DWORD inputBytes = std::max<DWORD>(kInputBytes, 2u * source->nBlockAlign);
  DWORD outBytes = 0;
  if (acm.streamSize(stream_, inputBytes, &outBytes, ACM_STREAMSIZEF_SOURCE) != 0 || outBytes == 0) return false;
  out_.resize(outBytes + 4 * outputFrameBytes);
  in_.resize(inputBytes);
  header_.cbStruct = sizeof header_;
  header_.pbSrc = in_.data();
  header_.cbSrcLength = static_cast<DWORD>(in_.size());
  header_.pbDst = out_.data();
  header_.cbDstLength = static_cast<DWORD>(out_.size());
  if (acm.streamPrepareHeader(stream_, &header_, 0) != 0) return false;
  prepared_ = true;
  return true;
}

bool AcmStream::Convert(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& pcm) {
  while (bytes > 0) {
    const std::size_t take = std::min<std::size_t>(bytes, in_.size() - held_);
    std::memcpy(in_.data() + held_, data, take);
    held_ += take;
    data += take;
    bytes -= take;
    if (!Run(0, pcm)) return false;
  }
  return true;
}

bool AcmStream::Finish(std::vector<std::int16_t>& pcm) { return Run(ACM_STREAMCONVERTF_END, pcm); }

// Converts what is held, as often as the codec keeps producing.
bool AcmStream::Run(DWORD endFlag, std::vector<std::int16_t>& pcm) {
  for (int round = 0; round < 16; ++round) {
    header_.cbSrcLength = static_cast<DWORD>(held_);
    header_.cbDstLength = static_cast<DWORD>(out_.size());
    header_.cbSrcLengthUsed = header_.cbDstLengthUsed = 0;
    const DWORD flags = ACM_STREAMCONVERTF_BLOCKALIGN | (started_ ? 0 : ACM_STREAMCONVERTF_START) | endFlag;
    if (Acm().streamConvert(stream_, &header_, flags) != 0) return false;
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

}  // namespace audio::win
