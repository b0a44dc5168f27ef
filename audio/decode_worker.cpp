#include "audio/decode_worker.h"

#include <algorithm>
#include <chrono>

#include "audio/stream.h"

namespace audio {
namespace {

// A ring holds about 170 ms, so a top-up every 10 ms keeps it nearly full.
constexpr std::chrono::milliseconds kPassInterval{10};

}  // namespace

DecodeWorker::DecodeWorker() {
  thread_ = std::thread([this] { Run(); });
}

DecodeWorker::~DecodeWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void DecodeWorker::Add(std::shared_ptr<Stream> stream) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Registered(stream.get())) streams_.push_back(std::move(stream));
  }
  wake_.notify_all();
}

void DecodeWorker::Remove(const Stream* stream, bool waitForFill) {
  std::shared_ptr<Stream> removed;  // let go of after the lock
  std::unique_lock<std::mutex> lock(mutex_);
  auto it = std::find_if(streams_.begin(), streams_.end(), [stream](const auto& s) { return s.get() == stream; });
  if (it != streams_.end()) {
    removed = std::move(*it);
    streams_.erase(it);
  }
  if (waitForFill) filled_.wait(lock, [this, stream] { return filling_ != stream; });
  lock.unlock();
}

bool DecodeWorker::Registered(const Stream* stream) const {
  return std::any_of(streams_.begin(), streams_.end(), [stream](const auto& s) { return s.get() == stream; });
}

void DecodeWorker::Run() {
  try {
    std::vector<std::shared_ptr<Stream>> pass;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      if (streams_.empty()) {
        wake_.wait(lock, [this] { return stop_ || !streams_.empty(); });
        continue;
      }
      pass = streams_;
      for (const auto& s : pass) {
        if (stop_) break;
        if (!Registered(s.get())) continue;  // removed since the pass began
        filling_ = s.get();
        lock.unlock();
        // Reads and codecs run without the lock: a slow disk holds up only this thread.
        s->Fill();
        lock.lock();
        filling_ = nullptr;
        filled_.notify_all();
      }
      // A stream decoded to its end needs the worker no more.
      std::erase_if(streams_, [](const auto& s) { return s->DecodeFinished(); });
      lock.unlock();
      // A stream let go of meanwhile ends here, with its file and codec.
      pass.clear();
      lock.lock();
      wake_.wait_for(lock, kPassInterval, [this] { return stop_; });
    }
  } catch (...) {
    // Nothing may leave a thread's entry; streams that are not fed end early.
  }
}

}  // namespace audio
