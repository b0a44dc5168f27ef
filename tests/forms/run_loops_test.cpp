// The run loops against every other loop: who dispatched a message, which
// messages are held (each once), and that held ones come back in order once
// the other loop has ended. The other loops here are plain PeekMessage loops inside a
// handler, as a menu's or the window move loop are.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/window.h"

namespace forms {
namespace {

constexpr UINT kForeignLoop = WM_APP + 1;  // its handler runs a loop not ours

// A loop that is not a run loop: what a menu or the move loop does.
void ForeignLoop(DWORD ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(1);
  }
}

class Recorder : public Form {
 public:
  Recorder() {
    Layout layout;
    layout.className = "ParlantaRunLoopsTest";
    Create(layout, nullptr);
  }
  std::vector<std::string> seen;
  bool foreignLoopInHotkey = false;
  bool quitWhenRedelivered = false;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_HOTKEY) {
      const auto dispatcher = Application::DispatcherOf(Handle(), msg, wParam, lParam);
      static const char* const kNames[] = {"run loop", "redelivery", "elsewhere"};
      seen.push_back(std::to_string(wParam) + " " + kNames[static_cast<int>(dispatcher)]);
      if (dispatcher == Application::Dispatcher::Elsewhere) {
        Application::HoldForRunLoop(Handle(), msg, wParam, lParam);
      } else if (dispatcher == Application::Dispatcher::Redelivery && quitWhenRedelivered) {
        // As a checklist does: it runs on, pumping, until the close's quit
        // request is taken by its ProcessMessages.
        for (int pass = 0; pass < 50; ++pass) {
          Sleep(1);
          Application::ProcessMessages();
        }
        PostQuitMessage(0);
        Application::ProcessMessages();
      } else if (foreignLoopInHotkey) {
        // Asked again from a loop nested in its own handling: no longer the run loop's.
        seen.push_back(std::string("asked again: ") +
                       (Application::DispatcherOf(Handle(), msg, wParam, lParam) == Application::Dispatcher::Elsewhere
                            ? "elsewhere"
                            : "run loop"));
        foreignLoopInHotkey = false;
        ForeignLoop(30);
      }
      return 0;
    }
    if (msg == kForeignLoop) {
      ForeignLoop(static_cast<DWORD>(wParam));
      seen.push_back("loop over");
      return 0;
    }
    return Form::HandleMessage(msg, wParam, lParam);
  }
};

class RunLoopsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application::Initialize(GetModuleHandleA(nullptr)); }
  void Post(UINT msg, WPARAM wParam = 0) { PostMessageA(form.Handle(), msg, wParam, 0); }
  Recorder form;
};

TEST_F(RunLoopsTest, OnlyWhatARunLoopDispatchesIsHandledAndTheRestComesBackInOrderAfterTheOtherLoop) {
  Post(WM_HOTKEY, 1);
  Post(kForeignLoop, 50);
  Post(WM_HOTKEY, 2);  // dispatched by the foreign loop
  Post(WM_HOTKEY, 3);  // likewise
  Post(WM_HOTKEY, 2);  // the same again: held once
  Application::ProcessMessages();
  Post(WM_HOTKEY, 4);
  Application::ProcessMessages();

  EXPECT_EQ(form.seen, (std::vector<std::string>{"1 run loop", "2 elsewhere", "3 elsewhere", "2 elsewhere", "loop over",
                                                 "2 redelivery", "3 redelivery", "4 run loop"}));
  EXPECT_EQ(Application::HeldMessages(), 0u);
}

TEST_F(RunLoopsTest, AMessageIsTheRunLoopsOnlyOnceWhileItIsHandled) {
  form.foreignLoopInHotkey = true;
  Post(WM_HOTKEY, 5);
  Application::ProcessMessages();
  EXPECT_EQ(form.seen, (std::vector<std::string>{"5 run loop", "asked again: elsewhere"}));
}

TEST_F(RunLoopsTest, HandledOutsideAnyRunLoopAMessageIsHeld) {
  SendMessageA(form.Handle(), WM_HOTKEY, 6, 0);
  EXPECT_EQ(form.seen, (std::vector<std::string>{"6 elsewhere"}));
  EXPECT_EQ(Application::HeldMessages(), 1u);
  Application::ProcessMessages();
  EXPECT_EQ(form.seen.back(), "6 redelivery");
}

// The main loop ends when a loop nested in a held message's handling took the
// quit request, instead of waiting in GetMessage for a message that may never
// come. Last in this file: the program has ended afterwards.
TEST_F(RunLoopsTest, MainLoopEndsWhenAHeldMessagesHandlingTookTheQuit) {
  constexpr UINT_PTR kRescue = 77;
  bool rescued = false;
  form.quitWhenRedelivered = true;
  Post(kForeignLoop, 20);
  Post(WM_HOTKEY, 7);  // held by the foreign loop, delivered by the main loop
  // Were the main loop to wait on, only this would wake it.
  SetTimer(form.Handle(), kRescue, 3000, nullptr);
  const DWORD start = GetTickCount();
  Application::Run();
  rescued = GetTickCount() - start >= 2900;
  KillTimer(form.Handle(), kRescue);
  EXPECT_FALSE(rescued) << "the main loop waited after the quit";
  EXPECT_TRUE(Application::Terminated());
}

}  // namespace
}  // namespace forms
