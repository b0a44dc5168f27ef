// Program entry: the application object, the main window, the message loop.

#include <windows.h>

#include "app/main_form.h"
#include "forms/application.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  forms::Application::Initialize(instance);
  forms::Application::SetTitle("Parlanta");
  {
    app::TFormMain form;
    app::FormMain = &form;
    forms::Application::SetMainForm(&form);
    form.Build();
    form.FormCreate();
    forms::Application::Run();
    forms::Application::SetMainForm(nullptr);
    app::FormMain = nullptr;
  }
  return 0;
}
