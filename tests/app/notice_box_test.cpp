// The notice box on its own thread: the caller goes on while it is open, and
// its owner's end closes it.

#include "app/notice_box.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

namespace app {
namespace {

struct Found {
  HWND box = nullptr;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  char cls[16] = {}, caption[64] = {};
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, caption, sizeof caption);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && std::string(cls) == "#32770" && std::string(caption) == "Notice test" &&
      IsWindowVisible(window)) {
    reinterpret_cast<Found*>(param)->box = window;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForBox() {
  for (int i = 0; i < 2000; ++i) {
    Found found;
    EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&found));
    if (found.box) return found.box;
    Sleep(10);
  }
  return nullptr;
}

TEST(NoticeBox, ShowsWithoutHoldingTheCallerAndClosesWithItsOwner) {
  auto notice = std::make_unique<NoticeBox>();
  notice->Show("Notice test", "Something to say.");
  // Reached at once: the box is on a thread of its own.
  const HWND box = WaitForBox();
  ASSERT_NE(box, nullptr);
  EXPECT_NE(GetWindowThreadProcessId(box, nullptr), GetCurrentThreadId());
  char text[64] = {};
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  EXPECT_STREQ(text, "Something to say.");
  EXPECT_TRUE(notice->Open());
  notice->Show("Notice test", "A second one while the first is open is not shown.");
  notice.reset();
  EXPECT_FALSE(IsWindow(box));
}

}  // namespace
}  // namespace app
