#include "audio/win/wasapi_output.h"

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/mixer.h"
#include "audio/output_session.h"
#include "audio/rate_adapter.h"
#include "audio/sound.h"
#include "audio/win/sound_internal.h"
#include "audio/win/wave_format.h"
#include "audio/win/mmcss.h"
#include "forms/system_error.h"

namespace audio::win {
namespace {

// 100-ns units: a 50 ms buffer, five periods of the usual 10 ms engine period.
// Under Wine's PulseAudio driver a 20 ms buffer drops out when the machine is busy.
constexpr REFERENCE_TIME kBufferDuration = 500000;

std::atomic<void (*)()> gOpenHook{nullptr};
std::atomic<bool> gKeepQuietDevice{false};

// True when `call` failed, which is then traced: a device that will not open,
// under Wine or on a pilot's machine, says why.
bool Failed(HRESULT result, const char* call) noexcept {
  if (SUCCEEDED(result)) return false;
  forms::TraceHresult(call, result);
  return true;
}

HANDLE MakeEvent(BOOL manualReset) noexcept {
  HANDLE event = CreateEventA(nullptr, manualReset, FALSE, nullptr);
  if (!event) forms::TraceLastError("CreateEventA (the sound output)");
  return event;
}

float Clip(float v) { return std::clamp(v, -1.0f, 1.0f); }

// Stereo float mix to the device's layout: the first two channels carry the
// pair, a mono device their average, further channels silence.
void Convert(const float* mix, std::uint32_t frames, const EndpointFormat& f, BYTE* dst) {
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
class Device final : public RenderDevice {
 public:
  Device(Mixer& mixer, HANDLE bufferEvent) : mixer_(mixer), bufferEvent_(bufferEvent) {}
  ~Device() override {
    if (client_ && running_) client_->Stop();
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Opens `endpointId` (empty: the default output) for a mix at `timelineRate`
  // (0: the device's own rate, which the mixer then takes).
  bool Open(IMMDeviceEnumerator* enumerator, const std::wstring& endpointId, std::uint32_t timelineRate) {
    ComPtr<IMMDevice> device;
    const HRESULT found = endpointId.empty() ? enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.Put())
                                             : enumerator->GetDevice(endpointId.c_str(), device.Put());
    if (Failed(found, endpointId.empty() ? "IMMDeviceEnumerator::GetDefaultAudioEndpoint"
                                         : "IMMDeviceEnumerator::GetDevice")) {
      return false;
    }
    CoTaskMem<wchar_t> id;
    if (SUCCEEDED(device->GetId(id.Put())) && id.get() != nullptr) id_ = id.get();
    if (Failed(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client_.PutVoid()),
               "IMMDevice::Activate")) {
      return false;
    }
    CoTaskMem<WAVEFORMATEX> mix;
    if (Failed(client_->GetMixFormat(mix.Put()), "IAudioClient::GetMixFormat") || !ReadWaveFormat(mix.get(), format_))
      return false;
    if (Failed(client_->Initialize(AUDCLNT_SHAREMODE_SHARED,
                                   AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_NOPERSIST, kBufferDuration,
                                   0, mix.get(), nullptr),
               "IAudioClient::Initialize")) {
      return false;
    }
    if (Failed(client_->SetEventHandle(bufferEvent_), "IAudioClient::SetEventHandle") ||
        Failed(client_->GetBufferSize(&bufferFrames_), "IAudioClient::GetBufferSize") ||
        Failed(client_->GetService(__uuidof(IAudioRenderClient), render_.PutVoid()), "IAudioClient::GetService")) {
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
    adapter_ =
        std::make_unique<RateAdapter>(timelineRate == 0 ? format_.rate : timelineRate, format_.rate, bufferFrames_);
    return true;
  }

  std::uint32_t Rate() const override { return format_.rate; }
  const std::wstring& Id() const override { return id_; }
  bool Running() const override { return running_; }

  bool Begin() override {
    base_ = mixer_.Written();
    handed_ = 0;
    adapter_->Restart();
    if (!Refill(bufferFrames_ - headroom_)) return false;
    if (Failed(client_->Start(), "IAudioClient::Start")) return false;
    running_ = true;
    mixer_.PublishPlayed(base_, true);
    return true;
  }

  // The buffer is topped up short of one period: the period left free lets a
  // stream that starts between events reach the device at once (Nudge).
  bool Service() override {
    if (!Refill(bufferFrames_ - headroom_)) return false;
    mixer_.PublishPlayed(Played(), true);
    return true;
  }

  bool Nudge() override { return Refill(bufferFrames_); }

  bool Quiet() override { return Played() >= mixer_.AudibleEnd(); }

  void End() override {
    const std::int64_t played = Played();
    client_->Stop();
    client_->Reset();
    running_ = false;
    mixer_.Discard(mixer_.Written() - played);
    mixer_.PublishPlayed(mixer_.Written(), false);
  }

 private:
  // Tops the buffer up to `fillTo` frames queued.
  bool Refill(UINT32 fillTo) {
    UINT32 padding = 0;
    if (FAILED(client_->GetCurrentPadding(&padding))) return false;
    if (running_ && padding == 0) mixer_.NoteDeviceUnderrun();
    padding_ = padding;
    const UINT32 frames = fillTo > padding ? fillTo - padding : 0;
    if (frames == 0) return true;
    BYTE* data = nullptr;
    if (FAILED(render_->GetBuffer(frames, &data))) return false;
    adapter_->Render(mixer_, mixFrames_.data(), frames);
    Convert(mixFrames_.data(), frames, format_, data);
    padding_ += frames;
    handed_ += frames;
    return SUCCEEDED(render_->ReleaseBuffer(frames, 0));
  }

  // Frames of the timeline the device has played: its clock where it has one,
  // else what it has taken from the buffer.
  std::int64_t Played() {
    std::int64_t deviceFrames = handed_ - padding_;
    UINT64 position = 0;
    if (clock_ && SUCCEEDED(clock_->GetPosition(&position, nullptr))) {
      deviceFrames = static_cast<std::int64_t>(position * format_.rate / clockFrequency_);
    }
    return std::clamp(base_ + adapter_->ToTimeline(deviceFrames), base_, mixer_.Written());
  }

  Mixer& mixer_;
  HANDLE bufferEvent_;
  std::wstring id_;
  ComPtr<IAudioClient> client_;
  ComPtr<IAudioRenderClient> render_;
  ComPtr<IAudioClock> clock_;
  UINT64 clockFrequency_ = 0;
  EndpointFormat format_;
  UINT32 bufferFrames_ = 0;
  UINT32 headroom_ = 0;  // one device period
  UINT32 padding_ = 0;
  std::int64_t handed_ = 0;  // device frames handed over since the last start
  std::vector<float> mixFrames_;
  std::unique_ptr<RateAdapter> adapter_;
  std::int64_t base_ = 0;  // timeline frame at the last start
  bool running_ = false;
};

// The system's endpoints through the device enumerator; on the mixing thread.
class WasapiEndpoints final : public RenderEndpoints {
 public:
  WasapiEndpoints(Mixer& mixer, HANDLE bufferEvent, bool comUsable)
      : mixer_(mixer), bufferEvent_(bufferEvent), comUsable_(comUsable) {}

  std::unique_ptr<RenderDevice> Open(const std::wstring& id, std::uint32_t timelineRate) override {
    if (const auto hook = gOpenHook.load()) hook();
    if (!Prepared()) return nullptr;
    auto device = std::make_unique<Device>(mixer_, bufferEvent_);
    if (!device->Open(enumerator_.get(), id, timelineRate)) return nullptr;
    return device;
  }

  std::wstring DefaultId() override {
    ComPtr<IMMDevice> current;
    CoTaskMem<wchar_t> id;
    if (Prepared() && SUCCEEDED(enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, current.Put())) &&
        SUCCEEDED(current->GetId(id.Put())) && id.get() != nullptr) {
      return id.get();
    }
    return std::wstring();
  }

 private:
  // The enumerator, made at the first need (and tried again at the next one
  // when the system's audio service did not answer).
  bool Prepared() {
    if (enumerator_) return true;
    if (!comUsable_) return false;
    return !Failed(
        ComCreateInstance(__uuidof(MMDeviceEnumerator), __uuidof(IMMDeviceEnumerator), enumerator_.PutVoid()),
        "CoCreateInstance MMDeviceEnumerator");
  }

  Mixer& mixer_;
  HANDLE bufferEvent_;
  bool comUsable_;
  ComPtr<IMMDeviceEnumerator> enumerator_;
};

// The thread's waits: shutdown first in every wait array, so that it wins
// over a pending buffer event.
class WasapiWaits final : public OutputWaits {
 public:
  WasapiWaits(HANDLE shutdown, HANDLE buffer, HANDLE wake) : shutdown_(shutdown), buffer_(buffer), wake_(wake) {}

  OutputEvent Wait(bool buffer, std::uint32_t timeoutMs) override {
    // A buffer event pending beside a wake is served first.
    const HANDLE running[3] = {shutdown_, buffer_, wake_};
    const HANDLE idle[2] = {shutdown_, wake_};
    const DWORD w = WaitForMultipleObjects(buffer ? 3 : 2, buffer ? running : idle, FALSE,
                                           timeoutMs == kForever ? INFINITE : timeoutMs);
    if (w == WAIT_TIMEOUT) return OutputEvent::kTimeout;
    if (buffer && w == WAIT_OBJECT_0 + 1) return OutputEvent::kBuffer;
    if (w == (buffer ? WAIT_OBJECT_0 + 2 : WAIT_OBJECT_0 + 1)) return OutputEvent::kWake;
    return OutputEvent::kShutdown;  // also a failed wait: the thread ends rather than spin
  }

  std::uint64_t NowMs() override { return GetTickCount64(); }

 private:
  HANDLE shutdown_;
  HANDLE buffer_;
  HANDLE wake_;
};

}  // namespace

void SetEndpointOpenHook(void (*hook)()) { gOpenHook.store(hook); }

void SetOutputKeepsQuietDevice(bool keep) { gKeepQuietDevice.store(keep); }

WasapiOutput::WasapiOutput(ChosenEndpoint chosen, std::uint32_t silentRate, OutputStatus& status,
                           std::uint32_t generation)
    : chosen_(std::move(chosen)),
      silentRate_(silentRate),
      status_(status),
      generation_(generation),
      shutdown_(MakeEvent(TRUE)),
      wake_(MakeEvent(FALSE)) {}

WasapiOutput::~WasapiOutput() {
  if (shutdown_) SetEvent(shutdown_.get());
  if (thread_.joinable()) thread_.join();
}

bool WasapiOutput::Start(const std::shared_ptr<Mixer>& mixer) {
  if (!shutdown_ || !wake_) return false;
  try {
    thread_ = std::thread([this, mixer] { Run(*mixer); });
  } catch (...) {
    forms::TraceCurrentException("std::thread (the sound output)");
    return false;
  }
  return true;
}

void WasapiOutput::Wake() { SetEvent(wake_.get()); }

void WasapiOutput::Run(Mixer& mixer) {
  try {
    ComApartment com(COINIT_MULTITHREADED);
    MmcssRegistration mmcss;
    const forms::KernelHandle bufferEvent(MakeEvent(FALSE));
    // Without COM, or without the buffer event, no endpoint opens, and the
    // streams run on the silent clock.
    WasapiEndpoints endpoints(mixer, bufferEvent.get(), com.Usable() && bufferEvent);
    const std::wstring chosenId = chosen_ ? chosen_() : std::wstring();
    WasapiWaits waits(shutdown_.get(), bufferEvent.get(), wake_.get());
    OutputSession session(mixer, endpoints, waits, chosenId, silentRate_,
                          [this](int state) { status_.Publish(generation_, state); });
    session.KeepQuietDeviceWhile(&gKeepQuietDevice);
    session.Run();
  } catch (...) {
    // Nothing leaves the thread's entry.
  }
}

}  // namespace audio::win
