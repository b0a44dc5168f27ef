// The public operations over one engine and the system's device list.

#include "audio/sound.h"

#include <cstdlib>

#include "audio/engine.h"
#include "audio/null_output.h"
#include "audio/win/acm_mp3.h"
#include "audio/win/acm_wav.h"
#include "audio/win/devices.h"
#include "audio/win/sound_internal.h"
#include "audio/win/wasapi_output.h"

namespace {

constexpr std::uint32_t kDefaultSilentRate = 44100;

struct Library {
  audio::Engine engine{audio::win::SystemCodecs()};
  audio::win::DeviceList devices;
};

void CloseAtExit();

// Built on first use and never destroyed: the program does not free the
// library at exit. Its threads are still stopped at exit (CloseAtExit), before
// the system unloads the audio modules they are calling into.
Library& TheLibrary() {
  static Library* library = [] {
    auto* lib = new Library();
    std::atexit(CloseAtExit);
    return lib;
  }();
  return *library;
}

// The operations are called from window procedures: nothing may leave them.
template <typename Result, typename Call>
Result Guarded(Result onFailure, Call call) {
  try {
    return call();
  } catch (...) {
    return onFailure;
  }
}

void CloseAtExit() {
  try {
    TheLibrary().engine.Free();
  } catch (...) {
  }
}

}  // namespace

audio::Engine& audio::win::SoundEngine() { return TheLibrary().engine; }

audio::PlatformCodecs audio::win::SystemCodecs() { return {MakeAcmMp3Decoder, MakeAcmWavCodec}; }

const char* SoundGetDeviceDescription(std::uint32_t device) {
  return Guarded<const char*>(nullptr, [&] { return TheLibrary().devices.Description(device); });
}

bool SoundInit(int device, std::uint32_t freq, std::uint32_t /*flags*/, HWND /*window*/, const GUID* /*clsid*/) {
  try {
    Library& lib = TheLibrary();
    if (device < 0 || lib.engine.IsInitialized()) return false;
    std::unique_ptr<audio::Output> output;
    if (device == 0) {
      output = std::make_unique<audio::NullOutput>(freq == 0 ? kDefaultSilentRate : freq);
    } else {
      const audio::win::DeviceEntry* entry = lib.devices.Entry(static_cast<std::uint32_t>(device));
      if (entry == nullptr) return false;
      output = std::make_unique<audio::win::WasapiOutput>(entry->endpointId);
    }
    return lib.engine.Init(std::move(output));
  } catch (...) {
    return false;
  }
}

bool SoundStart() {
  return Guarded(false, [] { return TheLibrary().engine.Start(); });
}
bool SoundStop() {
  return Guarded(false, [] { return TheLibrary().engine.Stop(); });
}
bool SoundFree() {
  return Guarded(false, [] { return TheLibrary().engine.Free(); });
}

std::uint32_t SoundStreamCreateFile(bool fromMemory, const char* path, std::uint64_t offset, std::uint64_t length,
                                    std::uint32_t /*flags*/) {
  if (path == nullptr) return 0;
  audio::StreamOrigin origin;
  if (fromMemory) {
    origin.memory = reinterpret_cast<const std::uint8_t*>(path);
  } else {
    origin.path = path;
  }
  origin.offset = offset;
  origin.length = length;
  try {
    return TheLibrary().engine.CreateStream(origin);
  } catch (...) {
    return 0;
  }
}

bool SoundChannelSetAttributes(std::uint32_t stream, int rate, int volume, int pan) {
  return Guarded(false, [&] { return TheLibrary().engine.SetAttributes(stream, rate, volume, pan); });
}

bool SoundChannelPlay(std::uint32_t stream, bool restart) {
  return Guarded(false, [&] { return TheLibrary().engine.Play(stream, restart); });
}

std::int64_t SoundChannelGetPosition(std::uint32_t stream) {
  return Guarded(audio::kNoStreamPosition, [&] { return TheLibrary().engine.Position(stream); });
}
std::int64_t SoundChannelGetLength(std::uint32_t stream) {
  return Guarded(audio::kNoStreamPosition, [&] { return TheLibrary().engine.Length(stream); });
}
bool SoundStreamFree(std::uint32_t stream) {
  return Guarded(false, [&] { return TheLibrary().engine.FreeStream(stream); });
}
