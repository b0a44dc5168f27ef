#include "audio/engine.h"

namespace audio {
namespace {

// Handles are never reused in the life of the process, so a handle kept
// across a device switch stays invalid instead of naming a newer stream.
std::uint32_t NextHandle() {
  static std::uint32_t last = 0;
  if (++last == 0) ++last;
  return last;
}

}  // namespace

bool Engine::Init(std::unique_ptr<Output> output) {
  if (IsInitialized() || !output) return false;
  auto mixer = std::make_unique<Mixer>(maxVoices_);
  if (!output->Start(*mixer)) return false;  // its destructor ends whatever it started
  mixer_ = std::move(mixer);
  worker_ = std::make_unique<DecodeWorker>();
  output_ = std::move(output);
  return true;
}

bool Engine::Start() {
  if (!IsInitialized()) return false;
  mixer_->SetPaused(false);
  output_->Wake();
  return true;
}

bool Engine::Stop() {
  if (!IsInitialized()) return false;
  mixer_->SetPaused(true);
  return true;
}

bool Engine::Free() {
  if (!IsInitialized()) return false;
  // Threads first: after the joins nothing else touches a stream.
  output_.reset();
  worker_.reset();
  streams_.clear();
  mixer_.reset();
  return true;
}

std::shared_ptr<Stream> Engine::OpenStream(const Entry& entry) {
  StreamOrigin origin = entry.origin;
  if (origin.memory == nullptr) origin.path = entry.path.c_str();
  std::unique_ptr<Decoder> decoder = OpenDecoder(origin, codecs_, openSource_);
  if (!decoder) return nullptr;
  auto stream = std::make_shared<Stream>(std::move(decoder), mixer_->Rate());
  stream->SetGains(entry.volume, entry.pan);
  // Ready frames before play, so that play sounds at the next device period.
  stream->Fill();
  return stream;
}

std::uint32_t Engine::CreateStream(const StreamOrigin& origin) {
  if (!IsInitialized()) return 0;
  if (origin.memory == nullptr && (origin.path == nullptr || *origin.path == '\0')) return 0;
  Collect();
  Entry entry;
  entry.origin = origin;
  if (origin.memory == nullptr) {
    entry.path = origin.path;
    entry.origin.path = nullptr;
  }
  try {
    entry.stream = OpenStream(entry);
  } catch (...) {
    return 0;  // out of memory for a stream's buffers
  }
  if (!entry.stream) return 0;
  const std::uint32_t handle = NextHandle();
  std::shared_ptr<Stream> stream = entry.stream;
  streams_.emplace(handle, std::move(entry));
  worker_->Add(std::move(stream));
  return handle;
}

Engine::Entry* Engine::Find(std::uint32_t handle) {
  auto it = streams_.find(handle);
  return it == streams_.end() ? nullptr : &it->second;
}

bool Engine::SetAttributes(std::uint32_t handle, int rate, int volume, int pan) {
  Entry* entry = Find(handle);
  if (entry == nullptr) return false;
  if (rate != -1 && rate != 0) return false;
  if (volume != -1 && (volume < 0 || volume > 100)) return false;
  if (pan != -1 && (pan < -100 || pan > 100)) return false;
  if (volume != -1) entry->volume = static_cast<float>(volume) / 100.0f;
  if (pan != -1) entry->pan = static_cast<float>(pan) / 100.0f;
  if (entry->stream) entry->stream->SetGains(entry->volume, entry->pan);
  return true;
}

bool Engine::Play(std::uint32_t handle, bool restart) {
  Collect();
  Entry* entry = Find(handle);
  if (entry == nullptr) return false;
  const bool ended = !entry->stream || entry->stream->Heard(mixer_->PlayedFrames());
  if (ended || (restart && entry->stream->EverMixed())) {
    // From the start again: a fresh stream from the same source.
    std::shared_ptr<Stream> fresh;
    try {
      fresh = OpenStream(*entry);
    } catch (...) {
    }
    if (!fresh) return false;
    if (entry->stream) {
      mixer_->Detach(entry->stream.get());
      // A stream of its caller's memory must be done with it by the time the
      // handle is freed, which may come next.
      worker_->Remove(entry->stream.get(), entry->origin.memory != nullptr);
    }
    entry->stream = fresh;
    worker_->Add(std::move(fresh));
  }
  if (!mixer_->Attach(entry->stream.get())) {
    // Every voice sounds already: this one ends unheard rather than leave the
    // player waiting on it for ever.
    Retire(*entry);
    return false;
  }
  output_->Wake();
  return true;
}

std::int64_t Engine::Position(std::uint32_t handle) {
  Collect();
  Entry* entry = Find(handle);
  if (entry == nullptr) return kNoStreamPosition;
  return entry->stream ? entry->stream->Position(mixer_->PlayedFrames()) : entry->endedAt;
}

std::int64_t Engine::Length(std::uint32_t handle) {
  Collect();
  Entry* entry = Find(handle);
  if (entry == nullptr) return kNoStreamPosition;
  return entry->stream ? entry->stream->Length(mixer_->PlayedFrames()) : entry->endedAt;
}

std::int64_t Engine::FirstMixNanos(std::uint32_t handle) {
  Entry* entry = Find(handle);
  return entry == nullptr || !entry->stream ? 0 : entry->stream->FirstMixNanos();
}

bool Engine::FreeStream(std::uint32_t handle) {
  Entry* entry = Find(handle);
  if (entry == nullptr) return false;
  if (entry->stream) {
    mixer_->Detach(entry->stream.get());
    worker_->Remove(entry->stream.get(), entry->origin.memory != nullptr);
  }
  streams_.erase(handle);
  return true;
}

void Engine::Retire(Entry& entry) {
  mixer_->Detach(entry.stream.get());
  worker_->Remove(entry.stream.get(), entry.origin.memory != nullptr);
  entry.endedAt = entry.stream->Position(mixer_->PlayedFrames());
  entry.stream.reset();
}

void Engine::Collect() {
  if (!IsInitialized()) return;
  const std::int64_t played = mixer_->PlayedFrames();
  for (auto& [handle, entry] : streams_) {
    if (entry.stream && mixer_->IsAttached(entry.stream.get()) && entry.stream->Heard(played)) Retire(entry);
  }
}

std::size_t Engine::LiveStreamCount() const {
  std::size_t n = 0;
  for (const auto& [handle, entry] : streams_) n += entry.stream ? 1 : 0;
  return n;
}

}  // namespace audio
