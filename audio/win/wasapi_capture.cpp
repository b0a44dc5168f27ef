#include "audio/win/wasapi_capture.h"

#include <audioclient.h>
#include <mmdeviceapi.h>

#include "audio/win/com.h"
#include "audio/win/mmcss.h"
#include "audio/win/wave_format.h"
#include "forms/system_error.h"

namespace audio::win {
namespace {

// 100-ns units: half a second of buffer, so that a thread held up for a
// while loses nothing.
constexpr REFERENCE_TIME kBufferDuration = 5000000;
// An endpoint that gives no packet for this long has gone.
constexpr DWORD kSilentMs = 2000;

HANDLE MakeEvent(BOOL manualReset) noexcept {
  HANDLE event = CreateEventA(nullptr, manualReset, FALSE, nullptr);
  if (!event) forms::TraceLastError("CreateEventA (the recording)");
  return event;
}

// The open endpoint's stream, as the capture loop asks for it.
class EndpointSource final : public CaptureSource {
 public:
  EndpointSource(IAudioClient* audio, IAudioCaptureClient* client, HANDLE cancel, HANDLE stop, HANDLE buffer)
      : audio_(audio), client_(client), waits_{cancel, stop, buffer} {}

  Wait WaitForPackets() override {
    // Cancel first, then stop: either wins over a packet that is waiting.
    switch (WaitForMultipleObjects(3, waits_, FALSE, kSilentMs)) {
      case WAIT_OBJECT_0: return Wait::kCancel;
      case WAIT_OBJECT_0 + 1: return Wait::kStop;
      case WAIT_OBJECT_0 + 2: return Wait::kPackets;
      default: return Wait::kSilent;
    }
  }

  Next NextPacket(Packet& packet) override {
    UINT32 frames = 0;
    if (const HRESULT size = client_->GetNextPacketSize(&frames); FAILED(size)) {
      forms::TraceHresult("IAudioCaptureClient::GetNextPacketSize", size);
      return Next::kFailed;
    }
    if (frames == 0) {
      // An endpoint that has gone may still signal, with nothing to take
      // (Wine's, when its sound server goes): the stream says so.
      UINT32 padding = 0;
      if (const HRESULT stream = audio_->GetCurrentPadding(&padding); FAILED(stream)) {
        forms::TraceHresult("IAudioClient::GetCurrentPadding", stream);
        return Next::kFailed;
      }
      return Next::kNone;
    }
    BYTE* data = nullptr;
    DWORD flags = 0;
    if (const HRESULT got = client_->GetBuffer(&data, &frames, &flags, nullptr, nullptr); FAILED(got)) {
      forms::TraceHresult("IAudioCaptureClient::GetBuffer", got);
      return Next::kFailed;
    }
    packet.data = data;
    packet.frames = frames;
    packet.silent = (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0;
    return Next::kPacket;
  }

  bool ReleasePacket(std::uint32_t frames) override { return SUCCEEDED(client_->ReleaseBuffer(frames)); }

 private:
  IAudioClient* audio_;
  IAudioCaptureClient* client_;
  HANDLE waits_[3];
};

}  // namespace

WasapiCapture::WasapiCapture(std::wstring endpointId, std::shared_ptr<CaptureTake> take, std::function<void()> changed)
    : endpointId_(std::move(endpointId)),
      take_(std::move(take)),
      changed_(std::move(changed)),
      stop_(MakeEvent(TRUE)),
      cancel_(MakeEvent(TRUE)) {
  constexpr std::int32_t kOutOfResources = static_cast<std::int32_t>(0x8007000E);  // E_OUTOFMEMORY
  if (!stop_ || !cancel_) {
    take_->Fail(kOutOfResources, CaptureError::kOther);
    return;
  }
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (...) {
    forms::TraceCurrentException("std::thread (the recording)");
    take_->Fail(kOutOfResources, CaptureError::kOther);
  }
}

WasapiCapture::~WasapiCapture() {
  Cancel();
  if (thread_.joinable()) thread_.join();
}

void WasapiCapture::Stop() {
  if (stop_) SetEvent(stop_.get());
}

void WasapiCapture::Cancel() {
  if (cancel_) SetEvent(cancel_.get());
}

void WasapiCapture::Run() noexcept {
  const bool defaultInput = endpointId_.empty();
  // Any failure before the first packet: the take never opened, and says why.
  const auto failed = [&](HRESULT result, const char* call) {
    if (SUCCEEDED(result)) return false;
    forms::TraceHresult(call, result);
    take_->Fail(result, ClassifyCaptureFailure(result, defaultInput));
    return true;
  };
  try {
    ComApartment com(COINIT_MULTITHREADED);
    MmcssRegistration mmcss;
    const forms::KernelHandle bufferEvent(MakeEvent(FALSE));
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDevice> device;
    ComPtr<IAudioClient> client;
    ComPtr<IAudioCaptureClient> capture;
    CoTaskMem<WAVEFORMATEX> mix;
    EndpointFormat format;
    DWORD state = 0;
    if (!com.Usable() || !bufferEvent) {
      take_->Fail(E_FAIL, CaptureError::kOther);
    } else if (failed(
                   ComCreateInstance(__uuidof(MMDeviceEnumerator), __uuidof(IMMDeviceEnumerator), enumerator.PutVoid()),
                   "CoCreateInstance MMDeviceEnumerator") ||
               failed(
                   defaultInput ? enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, device.Put())
                                : enumerator->GetDevice(endpointId_.c_str(), device.Put()),
                   defaultInput ? "IMMDeviceEnumerator::GetDefaultAudioEndpoint" : "IMMDeviceEnumerator::GetDevice")) {
    } else if (SUCCEEDED(device->GetState(&state)) && state != DEVICE_STATE_ACTIVE) {
      // Known to the system, but unplugged or switched off.
      failed(AUDCLNT_E_DEVICE_INVALIDATED, "IMMDevice::GetState");
    } else if (failed(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client.PutVoid()),
                      "IMMDevice::Activate") ||
               failed(client->GetMixFormat(mix.Put()), "IAudioClient::GetMixFormat")) {
    } else if (!ReadWaveFormat(mix.get(), format)) {
      failed(AUDCLNT_E_UNSUPPORTED_FORMAT, "IAudioClient::GetMixFormat");
    } else if (failed(client->Initialize(AUDCLNT_SHAREMODE_SHARED,
                                         AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_NOPERSIST,
                                         kBufferDuration, 0, mix.get(), nullptr),
                      "IAudioClient::Initialize") ||
               failed(client->SetEventHandle(bufferEvent.get()), "IAudioClient::SetEventHandle") ||
               failed(client->GetService(__uuidof(IAudioCaptureClient), capture.PutVoid()),
                      "IAudioClient::GetService") ||
               failed(client->Start(), "IAudioClient::Start")) {
    } else {
      take_->Begin(format.rate);
      changed_();
      EndpointSource source(client.get(), capture.get(), cancel_.get(), stop_.get(), bufferEvent.get());
      const TakeState end = RunCapture(source, format, *take_);
      client->Stop();
      take_->End(end);
    }
  } catch (...) {
    // Out of memory for the take: it ends with what it holds.
    forms::TraceCurrentException("the recording");
    if (!Ended(take_->State())) {
      if (take_->State() == TakeState::kOpening) take_->Fail(E_OUTOFMEMORY, CaptureError::kOther);
      else take_->End(TakeState::kFull);
    }
  }
  changed_();
}

}  // namespace audio::win
