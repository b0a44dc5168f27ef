#pragma once
// Win32 only. A plain message box (one OK button) on a thread of its own, for
// what the program has to say without being asked: the GUI thread goes on at
// once, so a checklist that is running beneath it goes on too (a box on the
// GUI thread would hold the running checklist's waits until it is closed).
// The caller's thread calls every member; the box closes when its owner ends.

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace app {

class NoticeBox {
 public:
  NoticeBox() = default;
  // Closes the box if it is still open, and ends its thread.
  ~NoticeBox();
  NoticeBox(const NoticeBox&) = delete;
  NoticeBox& operator=(const NoticeBox&) = delete;

  // Shows the box, unless one is still open.
  void Show(const std::string& caption, const std::string& text);
  bool Open() const { return thread_.joinable() && !done_; }

 private:
  void End();

  std::thread thread_;
  std::atomic<DWORD> threadId_{0};
  std::atomic<bool> done_{false};
};

}  // namespace app
