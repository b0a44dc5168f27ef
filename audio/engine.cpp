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
  auto mixer = std::make_unique<Mixer>();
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

std::unique_ptr<Stream> Engine::OpenStream(const StreamOrigin& origin) {
  std::unique_ptr<Decoder> decoder = OpenDecoder(origin, mp3Backend_);
  if (!decoder) return nullptr;
  auto stream = std::make_unique<Stream>(std::move(decoder), mixer_->Rate());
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
  StreamOrigin open = entry.origin;
  if (open.memory == nullptr) open.path = entry.path.c_str();
  try {
    entry.stream = OpenStream(open);
  } catch (...) {
    return 0;  // out of memory for a stream's buffers
  }
  if (!entry.stream) return 0;
  const std::uint32_t handle = NextHandle();
  Stream* stream = entry.stream.get();
  streams_.emplace(handle, std::move(entry));
  worker_->Add(stream);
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
  Stream& s = *entry->stream;
  s.SetGains(volume == -1 ? s.Volume() : static_cast<float>(volume) / 100.0f,
             pan == -1 ? s.Pan() : static_cast<float>(pan) / 100.0f);
  return true;
}

bool Engine::Play(std::uint32_t handle, bool restart) {
  Collect();
  Entry* entry = Find(handle);
  if (entry == nullptr) return false;
  Stream* stream = entry->stream.get();
  const bool ended = entry->released || stream->Heard(mixer_->PlayedFrames());
  if (ended || (restart && stream->EverMixed())) {
    // From the start again: a fresh stream from the same source.
    StreamOrigin open = entry->origin;
    if (open.memory == nullptr) open.path = entry->path.c_str();
    std::unique_ptr<Stream> fresh;
    try {
      fresh = OpenStream(open);
    } catch (...) {
    }
    if (!fresh) return false;
    fresh->SetGains(stream->Volume(), stream->Pan());
    mixer_->Detach(stream);
    worker_->Remove(stream);
    entry->stream = std::move(fresh);
    entry->released = false;
    stream = entry->stream.get();
    worker_->Add(stream);
  }
  if (!mixer_->Attach(stream)) return false;
  output_->Wake();
  return true;
}

std::int64_t Engine::Position(std::uint32_t handle) {
  Collect();
  Entry* entry = Find(handle);
  if (entry == nullptr) return kNoStreamPosition;
  return entry->stream->Position(mixer_->PlayedFrames());
}

std::int64_t Engine::Length(std::uint32_t handle) {
  Collect();
  Entry* entry = Find(handle);
  if (entry == nullptr) return kNoStreamPosition;
  return entry->stream->Length(mixer_->PlayedFrames());
}

std::int64_t Engine::FirstMixNanos(std::uint32_t handle) {
  Entry* entry = Find(handle);
  return entry == nullptr ? 0 : entry->stream->FirstMixNanos();
}

bool Engine::FreeStream(std::uint32_t handle) {
  Entry* entry = Find(handle);
  if (entry == nullptr) return false;
  mixer_->Detach(entry->stream.get());
  worker_->Remove(entry->stream.get());
  streams_.erase(handle);
  return true;
}

void Engine::Retire(Entry& entry) {
  mixer_->Detach(entry.stream.get());
  worker_->Remove(entry.stream.get());
  entry.stream->ReleaseResources();
  entry.released = true;
}

void Engine::Collect() {
  if (!IsInitialized()) return;
  const std::int64_t played = mixer_->PlayedFrames();
  for (auto& [handle, entry] : streams_) {
    if (!entry.released && mixer_->IsAttached(entry.stream.get()) && entry.stream->Heard(played)) Retire(entry);
  }
}

std::size_t Engine::LiveStreamCount() const {
  std::size_t n = 0;
  for (const auto& [handle, entry] : streams_) n += entry.released ? 0 : 1;
  return n;
}

}  // namespace audio
