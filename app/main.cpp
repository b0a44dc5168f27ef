// Program entry: the application object, the main window, the message loop.

#include <windows.h>

#include "app/main_form.h"
#include "forms/application.h"
#include "run/timer_resolution.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // A waiting pass of the checklist run is a 1 ms sleep; the system's default
  // timer would make it 15.6 ms. Windows 11 takes the 1 ms timer away from a
  // process none of whose windows can be seen, which is where the program sits
  // during a flight (in the tray, behind the simulator), unless it opts out.
  run::KeepTimerResolutionWhenHidden();
  const run::TimerResolution oneMillisecondTimer;
  forms::Application::Initialize(instance);
  forms::Application::SetTitle("Parlanta");
  {
    app::TFormMain form;
    app::FormMain = &form;
    forms::Application::SetMainForm(&form);
    form.Build();
    form.FormCreate();
    forms::Application::Run();
    forms::Application::OnMinimize = nullptr;
    forms::Application::SetMainForm(nullptr);
    app::FormMain = nullptr;
  }
  return 0;
}
