#pragma once
// A conversion stream of the Audio Compression Manager (the system's codecs:
// MP3, ADPCM, G.711, GSM, ...) from a compressed format to 16-bit PCM, fed in
// pieces of any size. Used by the decode side of one stream at a time.

#include <windows.h>
// Not in the lean Windows headers; the ACM declarations need it.
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace audio::win {

// Held around every call that opens or closes a driver (a stream's open and
// close, a format suggestion). Wine's ACM keeps the drivers it has opened in
// lists without a lock of its own: opens and closes on several threads at once
// (the pack check's probes beside the player's opener and decode threads) can
// tangle them, and the process then spins in the ACM's unloading at its exit
// (seen in the probe's test of several threads). Conversions need no lock.
std::mutex& AcmDriverLock();

// The manager's functions, from msacm32 loaded with the first compressed
// item, not at start-up (forms/system_dll.h). Any of them nullptr: the
// manager is not there, and nothing compressed opens.
struct AcmFunctions {
  decltype(&::acmStreamOpen) streamOpen;
  decltype(&::acmStreamClose) streamClose;
  decltype(&::acmStreamSize) streamSize;
  decltype(&::acmStreamPrepareHeader) streamPrepareHeader;
  decltype(&::acmStreamUnprepareHeader) streamUnprepareHeader;
  decltype(&::acmStreamConvert) streamConvert;
  decltype(&::acmFormatSuggest) formatSuggest;
  bool Usable() const;
};
const AcmFunctions& Acm();

class AcmStream {
 public:
  AcmStream() = default;
  ~AcmStream();
  AcmStream(const AcmStream&) = delete;
  AcmStream& operator=(const AcmStream&) = delete;

  // Opens the conversion from `source` to `pcm`; `outputFrameBytes` is the
  // most PCM one block of input may make besides what the ACM reckons (codecs
  // hold a frame or two back). False when the system has no such codec.
  bool Open(const WAVEFORMATEX* source, const WAVEFORMATEX& pcm, DWORD outputFrameBytes);
  // Appends the samples that `bytes` more input yields; input short of a
  // whole block waits for the next call.
  bool Convert(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& pcm);
  // Appends what the codec still holds.
  bool Finish(std::vector<std::int16_t>& pcm);

 private:
  bool Run(DWORD endFlag, std::vector<std::int16_t>& pcm);

  HACMSTREAM stream_ = nullptr;
  ACMSTREAMHEADER header_{};
  bool prepared_ = false;
  bool started_ = false;
  std::vector<BYTE> in_;
  std::vector<BYTE> out_;
  std::size_t held_ = 0;
};

}  // namespace audio::win
