#pragma once
// The thread that keeps every registered stream's ring topped up, so that no
// file is read and no codec runs on the mixer thread. It sleeps while no
// registered stream has anything left to decode.
//
// Threads: Add and Remove on the GUI thread. After Remove returns, the worker
// no longer touches the stream.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace audio {

class Stream;

class DecodeWorker {
 public:
  DecodeWorker();
  ~DecodeWorker();  // signals the thread and joins it
  DecodeWorker(const DecodeWorker&) = delete;
  DecodeWorker& operator=(const DecodeWorker&) = delete;

  void Add(Stream* stream);
  void Remove(Stream* stream);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Stream*> streams_;  // under mutex_, which a whole pass holds
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace audio
