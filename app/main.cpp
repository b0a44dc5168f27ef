// Program entry: one Parlanta per session, the application object, the main
// window, the message loop.

#include <windows.h>

#include <optional>
#include <vector>

#include "app/main_form.h"
#include "app/single_instance.h"
#include "forms/application.h"
#include "forms/timeline.h"
#include "run/timer_resolution.h"

namespace {

// How long a second start looks for the running program's window: that
// program may be starting at this moment.
constexpr DWORD kFindRunningWindowMilliseconds = 5000;

// When the program's own code first runs (start-up's timeline): every DLL it
// imports has been loaded and started by then.
[[maybe_unused]] const bool kRuntimeMarked = (forms::Mark("runtime started"), true);

bool CloseRunningFirst(const std::vector<HWND>& running) {
  const std::optional<DWORD> thisStart = app::IntegrityLevelOf(GetCurrentProcessId());
  for (HWND window : running) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (app::HandoverTo(thisStart, app::IntegrityLevelOf(process)) == app::Handover::CloseItFirst) return true;
  }
  return false;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  forms::Mark("WinMain");
  // Before anything else: a second start must leave no trace (no window, no
  // hotkey, no icon, no settings.ini access).
  app::InstanceLock instanceLock;
  if (instanceLock.Role() == app::InstanceRole::Second) {
    instanceLock.Release();
    if (const std::vector<HWND> running = app::FindRunningInstance(kFindRunningWindowMilliseconds); !running.empty()) {
      if (CloseRunningFirst(running))
        MessageBoxA(nullptr, app::kCloseRunningFirstText, "Parlanta", MB_OK | MB_SETFOREGROUND);
      // Also then: in front, it can be closed at once.
      app::ActivateRunningInstance(running);
      return 0;
    }
    // No running program answered: the one that held the lock has ended (or
    // died) meanwhile. This start runs, unless the lock is still held.
    instanceLock.Retake();
    if (instanceLock.Role() == app::InstanceRole::Second) return 0;
  }

  // A waiting pass of the checklist run is a 1 ms sleep; the system's default
  // timer would make it 15.6 ms (the main window takes the 1 ms timer once it
  // shows). Windows 11 takes the 1 ms timer away from a process none of whose
  // windows can be seen, which is where the program sits during a flight (in
  // the tray, behind the simulator), unless it opts out.
  run::KeepTimerResolutionWhenHidden();
  forms::Mark("instance checked");
  forms::Application::Initialize(instance);
  forms::Mark("application window");
  forms::Application::SetTitle("Parlanta");
  {
    app::TFormMain form;
    forms::Mark("main form made");
    app::FormMain = &form;
    forms::Application::SetMainForm(&form);
    form.StartListingAircraft();
    form.Build();
    forms::Mark("main window built");
    app::AcceptActivateMessage(form.Handle());
    // A program whose window has closed may still be playing out an item: a
    // new start must not be taken for a second one meanwhile.
    form.OnShutDown = [&instanceLock] { instanceLock.Release(); };
    form.FormCreate();
    forms::Mark("start-up done");
    forms::Application::Run();
    forms::Application::OnMinimize = nullptr;
    forms::Application::IgnoreKey = nullptr;
    forms::Application::SetMainForm(nullptr);
    app::FormMain = nullptr;
  }
  forms::Mark("WinMain returns");
  return 0;
}
