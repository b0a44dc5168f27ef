#include "audio/win/wasapi_output.h"

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/mixer.h"

namespace audio::win {
namespace {

// 100-ns units: a 50 ms buffer, five periods of the usual 10 ms engine period.
// Under Wine's PulseAudio driver a 20 ms buffer drops out when the machine is busy.
constexpr REFERENCE_TIME kBufferDuration = 500000;
// A running stream whose device gives no event for this long has failed.
constexpr DWORD kEventTimeoutMs = 2000;

// Registration with the multimedia class scheduler, where the system has it.
class MmcssRegistration {
 public:
  MmcssRegistration() {
    avrt_ = LoadLibraryA("avrt.dll");
    if (avrt_ == nullptr) return;
    using SetFn = HANDLE(WINAPI*)(LPCSTR, LPDWORD);
    auto set = reinterpret_cast<SetFn>(reinterpret_cast<void*>(GetProcAddress(avrt_, "AvSetMmThreadCharacteristicsA")));
    DWORD index = 0;
    if (set != nullptr) task_ = set("Audio", &index);
  }
  ~MmcssRegistration() {
    if (task_ != nullptr) {
      using RevertFn = BOOL(WINAPI*)(HANDLE);
      auto revert =
          reinterpret_cast<RevertFn>(reinterpret_cast<void*>(GetProcAddress(avrt_, "AvRevertMmThreadCharacteristics")));
      if (revert != nullptr) revert(task_);
    }
    if (avrt_ != nullptr) FreeLibrary(avrt_);
  }
  MmcssRegistration(const MmcssRegistration&) = delete;
  MmcssRegistration& operator=(const MmcssRegistration&) = delete;

 private:
  HMODULE avrt_ = nullptr;
  HANDLE task_ = nullptr;
};

enum class SampleType { kFloat32, kInt16, kInt24, kInt32 };

struct DeviceFormat {
  SampleType type = SampleType::kFloat32;
  std::uint32_t channels = 2;
  std::uint32_t rate = 48000;
  std::uint32_t bytesPerFrame = 8;
};

bool ReadFormat(const WAVEFORMATEX* wfx, DeviceFormat& out) {
  WORD tag = wfx->wFormatTag;
  if (tag == WAVE_FORMAT_EXTENSIBLE && wfx->cbSize >= 22) {
    const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wfx);
    // The sub-format GUIDs of PCM and float start with the plain tags.
    tag = static_cast<WORD>(ext->SubFormat.Data1);
  }
  out.channels = wfx->nChannels;
  out.rate = wfx->nSamplesPerSec;
  out.bytesPerFrame = wfx->nBlockAlign;
  if (out.channels == 0 || out.rate == 0) return false;
  const std::uint32_t container = wfx->nBlockAlign / wfx->nChannels;
  if (tag == WAVE_FORMAT_IEEE_FLOAT && container == 4) {
    out.type = SampleType::kFloat32;
  } else if (tag == WAVE_FORMAT_PCM && container == 2) {
    out.type = SampleType::kInt16;
  } else if (tag == WAVE_FORMAT_PCM && container == 3) {
    out.type = SampleType::kInt24;
  } else if (tag == WAVE_FORMAT_PCM && container == 4) {
    out.type = SampleType::kInt32;
  } else {
    return false;
  }
  return true;
}

float Clip(float v) { return std::clamp(v, -1.0f, 1.0f); }

// Stereo float mix to the device's layout: the first two channels carry the
// pair, a mono device their average, further channels silence.
void Convert(const float* mix, std::uint32_t frames, const DeviceFormat& f, BYTE* dst) {
  for (std::uint32_t i = 0; i < frames; ++i) {
    BYTE* frame = dst + static_cast<std::size_t>(i) * f.bytesPerFrame;
    for (std::uint32_t c = 0; c < f.channels; ++c) {
      float v = 0.0f;
      if (f.channels == 1) {
        v = 0.5f * (mix[2 * i] + mix[2 * i + 1]);
      } else if (c < 2) {
        v = mix[2 * i + c];
      }
      v = Clip(v);
      switch (f.type) {
        case SampleType::kFloat32: std::memcpy(frame + 4 * c, &v, 4); break;
        case SampleType::kInt16: {
          const auto s = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
          std::memcpy(frame + 2 * c, &s, 2);
          break;
        }
        case SampleType::kInt24: {
          const auto s = static_cast<std::int32_t>(std::lrint(v * 8388607.0f));
          frame[3 * c] = static_cast<BYTE>(s);
          frame[3 * c + 1] = static_cast<BYTE>(s >> 8);
          frame[3 * c + 2] = static_cast<BYTE>(s >> 16);
          break;
        }
        case SampleType::kInt32: {
          const auto s = static_cast<std::int32_t>(std::lrint(static_cast<double>(v) * 2147483647.0));
          std::memcpy(frame + 4 * c, &s, 4);
          break;
        }
      }
    }
  }
}

// The open device and the state of its stream; lives on the mixing thread.
class Device {
 public:
  Device(Mixer& mixer, HANDLE bufferEvent) : mixer_(mixer), bufferEvent_(bufferEvent) {}
  ~Device() { Abandon(); }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  bool Open(const std::wstring& endpointId) {
    ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                enumerator.PutVoid()))) {
      return false;
    }
    ComPtr<IMMDevice> device;
    const HRESULT found = endpointId.empty() ? enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.Put())
                                             : enumerator->GetDevice(endpointId.c_str(), device.Put());
    if (FAILED(found)) return false;
    if (FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client_.PutVoid()))) return false;
    CoTaskMem<WAVEFORMATEX> mix;
    if (FAILED(client_->GetMixFormat(mix.Put())) || !ReadFormat(mix.get(), format_)) return false;
    if (FAILED(client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_NOPERSIST,
                                   kBufferDuration, 0, mix.get(), nullptr))) {
      return false;
    }
    if (FAILED(client_->SetEventHandle(bufferEvent_)) || FAILED(client_->GetBufferSize(&bufferFrames_)) ||
        FAILED(client_->GetService(__uuidof(IAudioRenderClient), render_.PutVoid()))) {
      return false;
    }
    if (SUCCEEDED(client_->GetService(__uuidof(IAudioClock), clock_.PutVoid()))) {
      if (FAILED(clock_->GetFrequency(&clockFrequency_)) || clockFrequency_ == 0) clock_.Reset();
    }
    REFERENCE_TIME period = 0;
    if (FAILED(client_->GetDevicePeriod(&period, nullptr)) || period <= 0) period = 100000;
    const auto periodFrames = static_cast<UINT32>(static_cast<std::uint64_t>(period) * format_.rate / 10000000);
    headroom_ = std::min(std::max<UINT32>(periodFrames, 1), bufferFrames_ / 2);
    mixFrames_.resize(static_cast<std::size_t>(bufferFrames_) * 2);
    mixer_.SetRate(format_.rate);
    return true;
  }

  std::uint32_t Rate() const { return format_.rate; }
  bool Running() const { return running_; }

  // Fills the buffer and starts the stream.
  bool Begin() {
    base_ = mixer_.Written();
    if (!Refill(bufferFrames_ - headroom_)) return false;
    if (FAILED(client_->Start())) return false;
    running_ = true;
    mixer_.PublishPlayed(base_, true);
    return true;
  }

  // One buffer event: top the buffer up, short of one period, and report what
  // has been played. The period left free lets a stream that starts between
  // events reach the device at once (Nudge).
  bool Service() {
    if (!Refill(bufferFrames_ - headroom_)) return false;
    mixer_.PublishPlayed(Played(), true);
    return true;
  }

  // A stream was played while the device runs: hand its first frames over now.
  bool Nudge() { return Refill(bufferFrames_); }

  // Every frame a stream wrote has been played: stop, drop the trailing silence, rest.
  bool Quiet() { return Played() >= mixer_.AudibleEnd(); }

  void End() {
    const std::int64_t played = Played();
    client_->Stop();
    client_->Reset();
    running_ = false;
    mixer_.Discard(mixer_.Written() - played);
    mixer_.PublishPlayed(mixer_.Written(), false);
  }

  void Abandon() {
    if (client_ && running_) client_->Stop();
    running_ = false;
  }

 private:
  // Tops the buffer up to `fillTo` frames queued.
  bool Refill(UINT32 fillTo) {
    UINT32 padding = 0;
    if (FAILED(client_->GetCurrentPadding(&padding))) return false;
    padding_ = padding;
    const UINT32 frames = fillTo > padding ? fillTo - padding : 0;
    if (frames == 0) return true;
    BYTE* data = nullptr;
    if (FAILED(render_->GetBuffer(frames, &data))) return false;
    mixer_.Render(mixFrames_.data(), frames);
    Convert(mixFrames_.data(), frames, format_, data);
    padding_ += frames;
    return SUCCEEDED(render_->ReleaseBuffer(frames, 0));
  }

  // Frames of the timeline the device has played: its clock where it has one,
  // else what it has taken from the buffer.
  std::int64_t Played() {
    std::int64_t played = mixer_.Written() - padding_;
    UINT64 position = 0;
    if (clock_ && SUCCEEDED(clock_->GetPosition(&position, nullptr))) {
      played = base_ + static_cast<std::int64_t>(position * format_.rate / clockFrequency_);
    }
    return std::clamp(played, base_, mixer_.Written());
  }

  Mixer& mixer_;
  HANDLE bufferEvent_;
  ComPtr<IAudioClient> client_;
  ComPtr<IAudioRenderClient> render_;
  ComPtr<IAudioClock> clock_;
  UINT64 clockFrequency_ = 0;
  DeviceFormat format_;
  UINT32 bufferFrames_ = 0;
  UINT32 headroom_ = 0;  // one device period
  UINT32 padding_ = 0;
  std::vector<float> mixFrames_;
  std::int64_t base_ = 0;  // timeline frame at the last start
  bool running_ = false;
};

}  // namespace

WasapiOutput::WasapiOutput(std::wstring endpointId)
    : endpointId_(std::move(endpointId)),
      shutdown_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      opened_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

WasapiOutput::~WasapiOutput() {
  if (shutdown_) SetEvent(shutdown_.get());
  if (thread_.joinable()) thread_.join();
}

bool WasapiOutput::Start(Mixer& mixer) {
  if (!shutdown_ || !wake_ || !opened_) return false;
  try {
    thread_ = std::thread([this, &mixer] { Run(mixer); });
  } catch (...) {
    return false;
  }
  WaitForSingleObject(opened_.get(), INFINITE);
  return openResult_;
}

void WasapiOutput::Wake() { SetEvent(wake_.get()); }

void WasapiOutput::Run(Mixer& mixer) {
  try {
    ComApartment com(COINIT_MULTITHREADED);
    MmcssRegistration mmcss;
    EventHandle bufferEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    Device device(mixer, bufferEvent.get());
    const bool ok = com.Usable() && bufferEvent && device.Open(endpointId_);
    openResult_ = ok;
    SetEvent(opened_.get());
    if (!ok) return;

    // Shutdown first in every wait array: it wins over a pending buffer event.
    const HANDLE idleWaits[2] = {shutdown_.get(), wake_.get()};
    const HANDLE runWaits[3] = {shutdown_.get(), bufferEvent.get(), wake_.get()};
    bool failed = false;
    while (!failed) {
      if (!device.Running()) {
        if (!mixer.HasWork()) {
          if (WaitForMultipleObjects(2, idleWaits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
          continue;
        }
        failed = !device.Begin();
        continue;
      }
      const DWORD w = WaitForMultipleObjects(3, runWaits, FALSE, kEventTimeoutMs);
      if (w == WAIT_OBJECT_0) {
        device.Abandon();
        return;
      }
      if (w == WAIT_OBJECT_0 + 2) {
        failed = !device.Nudge();
        continue;
      }
      if (w != WAIT_OBJECT_0 + 1 || !device.Service()) {
        failed = true;
        break;
      }
      if (!mixer.HasWork() && device.Quiet()) device.End();
    }

    // The device failed or vanished: go on in silence, in real time.
    device.Abandon();
    SilentClock clock(mixer, device.Rate());
    bool running = false;
    for (;;) {
      if (!running) {
        if (!mixer.HasWork()) {
          mixer.PublishPlayed(mixer.Written(), false);
          if (WaitForMultipleObjects(2, idleWaits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
          continue;
        }
        clock.Begin();
        running = true;
      }
      const int wait = clock.Step();
      if (!mixer.HasWork() && clock.Quiet()) {
        running = false;
        continue;
      }
      if (WaitForSingleObject(shutdown_.get(), static_cast<DWORD>(wait)) == WAIT_OBJECT_0) return;
    }
  } catch (...) {
    // Nothing leaves the thread's entry; a failed open still releases Start.
    SetEvent(opened_.get());
  }
}

}  // namespace audio::win
