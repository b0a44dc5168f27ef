#include "app/notice_box.h"

namespace app {

namespace {

BOOL CALLBACK CloseWindowOfThread(HWND window, LPARAM) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

NoticeBox::~NoticeBox() { End(); }

void NoticeBox::Show(const std::string& caption, const std::string& text) {
  if (Open()) return;
  End();
  done_ = false;
  threadId_ = 0;
  // The texts go to the thread by value; nothing there can throw.
  thread_ = std::thread([this, caption, text]() noexcept {
    threadId_ = GetCurrentThreadId();
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
    done_ = true;
  });
}

void NoticeBox::End() {
  if (!thread_.joinable()) return;
  // The box may not exist yet when this starts: ask until the thread is done.
  while (!done_) {
    if (const DWORD id = threadId_) EnumThreadWindows(id, &CloseWindowOfThread, 0);
    Sleep(10);
  }
  thread_.join();
}

}  // namespace app
