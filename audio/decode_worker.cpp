#include "audio/decode_worker.h"

#include <algorithm>
#include <chrono>

#include "audio/stream.h"

namespace audio {
namespace {

// A ring holds about 170 ms, so a top-up every 10 ms keeps it nearly full.
constexpr std::chrono::milliseconds kPassInterval{10};

}  // namespace

DecodeWorker::DecodeWorker() { thread_ = std::thread([this] { Run(); }); }

DecodeWorker::~DecodeWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void DecodeWorker::Add(Stream* stream) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(streams_.begin(), streams_.end(), stream) == streams_.end()) streams_.push_back(stream);
  }
  wake_.notify_all();
}

void DecodeWorker::Remove(Stream* stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
}

void DecodeWorker::Run() {
  try {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      if (streams_.empty()) {
        wake_.wait(lock, [this] { return stop_ || !streams_.empty(); });
        continue;
      }
      for (Stream* s : streams_) s->Fill();
      // A stream decoded to its end needs the worker no more.
      streams_.erase(std::remove_if(streams_.begin(), streams_.end(), [](Stream* s) { return s->DecodeFinished(); }),
                     streams_.end());
      wake_.wait_for(lock, kPassInterval, [this] { return stop_; });
    }
  } catch (...) {
    // Nothing may leave a thread's entry; streams that are not fed end early.
  }
}

}  // namespace audio
