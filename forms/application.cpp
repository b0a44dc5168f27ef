#include "forms/application.h"

#include <commctrl.h>

#include <deque>
#include <vector>

#include "forms/errors.h"
#include "forms/system_error.h"
#include "forms/text_win.h"
#include "forms/timeline.h"
#include "forms/window.h"

namespace forms {
namespace {

constexpr const wchar_t* kApplicationClass = L"ParlantaApplication";

// While messages are held, this timer of the application window keeps waking
// the main loop, so that they are delivered even when the modal loop that held
// them ended without a message of ours to follow (a message sent by another
// program, handled inside GetMessage). Dispatched by a modal loop, it does
// nothing.
constexpr UINT_PTR kHeldMessagesTimer = 1;
constexpr UINT kHeldMessagesTimerMs = USER_TIMER_MINIMUM;

struct ApplicationState {
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  std::string title;
  Form* mainForm = nullptr;
  bool terminated = false;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  std::deque<MSG> held;
  bool heldTimer = false;
};

ApplicationState& State() {
  static ApplicationState state;
  return state;
}

// The window that a box should be modal to: the active window of ours, if any.
HWND BoxOwner() {
  HWND active = GetActiveWindow();
  if (active && IsWindowVisible(active)) return active;
  Form* main = State().mainForm;
  if (main && main->Visible()) return main->Handle();
  return nullptr;
}

void ShowOwnedForms(bool show) {
  if (State().window) ShowOwnedPopups(State().window, show ? TRUE : FALSE);
}

LRESULT CALLBACK ApplicationWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        Application::Minimize();
        return 0;
      }
      break;
    case WM_SIZE:
      // Restored from the taskbar or from the tray: the forms come back with it.
      if (wParam == SIZE_RESTORED) {
        ShowOwnedForms(true);
        if (Form* main = State().mainForm; main && main->Visible()) SetActiveWindow(main->Handle());
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) {
        if (Form* main = State().mainForm; main && main->Visible() && IsWindowEnabled(main->Handle())) {
          SetActiveWindow(main->Handle());
          return 0;
        }
      }
      break;
    case WM_TIMER:
      if (wParam == kHeldMessagesTimer) {
        // A run loop delivers the held messages right after dispatching this.
        if (State().held.empty()) {
          KillTimer(hwnd, kHeldMessagesTimer);
          State().heldTimer = false;
        }
        return 0;
      }
      break;
    case WM_CLOSE:
      // Closing the taskbar button closes the main form, which ends the program.
      if (Form* main = State().mainForm; main && main->Alive()) PostMessageW(main->Handle(), WM_CLOSE, 0, 0);
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

std::function<void()> Application::OnMinimize;
std::function<bool(const MSG&)> Application::IgnoreKey;

void Application::Initialize(HINSTANCE instance) {
  auto& state = State();
  state.instance = instance;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  state.icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (!state.icon) state.icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  // Loaded once for both window classes: a class given only the large icon
  // makes its own small one from the resource again.
  state.smallIcon =
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), LR_SHARED));

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &ApplicationWindowProc;
  wc.hInstance = instance;
  wc.hIcon = state.icon;
  wc.hIconSm = state.smallIcon;
  wc.lpszClassName = kApplicationClass;
  if (!RegisterClassExW(&wc)) TraceLastError("RegisterClassExW TApplication");
  // Zero-sized: all it shows is its taskbar button.
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
  state.window = CreateWindowExW(0, kApplicationClass, Wide(state.title).c_str(),
                                 WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0,
                                 nullptr, nullptr, instance, nullptr);
  if (!state.window) TraceLastError("CreateWindowExW TApplication");
  // The main form is owned, so the taskbar gives it no button of its own: the
  // button is this window's, and Windows shows it only while the window is
  // visible. Shown from the start, never activated (activation goes on to the
  // main form); the tray hides it and brings it back.
  if (state.window) ShowWindow(state.window, SW_SHOWNOACTIVATE);
}

HINSTANCE Application::Instance() { return State().instance; }

void Application::SetTitle(const std::string& title) {
  State().title = title;
  if (State().window) SetWindowTextW(State().window, Wide(title).c_str());
}

const std::string& Application::Title() { return State().title; }
HWND Application::Handle() { return State().window; }
void Application::SetMainForm(Form* form) { State().mainForm = form; }
Form* Application::MainForm() { return State().mainForm; }

void Application::Dispatch(MSG& msg) {
  if (msg.message >= WM_KEYDOWN && msg.message <= WM_SYSKEYUP && IgnoreKey && IgnoreKey(msg)) return;
  // Keyboard navigation (Tab, Esc) inside our forms goes through the dialog manager.
  if (msg.hwnd && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (auto* form = root ? dynamic_cast<Form*>(Window::FromHandle(root)) : nullptr) {
      // A form's own keys come first. What they throw ends the key's handling,
      // as in a window procedure.
      bool handled = true;
      try {
        handled = form->PreviewKey(msg);
      } catch (const SilentAbort&) {
      } catch (const std::exception& error) {
        ShowException(error.what());
      } catch (...) {
        ShowException("Unexpected error");
      }
      if (handled || IsDialogMessageW(root, &msg)) return;
    }
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

// The run loops that are running, innermost last, each with the message it is
// dispatching at this moment.
struct Application::RunLoopFrame {
  const MSG* dispatching = nullptr;
  bool redelivery = false;
  bool answered = false;  // DispatcherOf has named this loop for the message
};

std::vector<Application::RunLoopFrame*>& Application::RunLoops() {
  static std::vector<RunLoopFrame*> frames;
  return frames;
}

// Registers a run loop for as long as it runs.
class Application::RunLoopScope {
 public:
  explicit RunLoopScope(RunLoopFrame& frame) { RunLoops().push_back(&frame); }
  ~RunLoopScope() { RunLoops().pop_back(); }
  RunLoopScope(const RunLoopScope&) = delete;
  RunLoopScope& operator=(const RunLoopScope&) = delete;
};

void Application::DispatchInRunLoop(RunLoopFrame& frame, MSG& msg, bool redelivery) {
  frame.dispatching = &msg;
  frame.redelivery = redelivery;
  frame.answered = false;
  Dispatch(msg);
  frame.dispatching = nullptr;
}

void Application::DeliverHeld(RunLoopFrame& frame) {
  auto& state = State();
  while (!state.held.empty()) {
    // Taken off first: its handling may run on for long (a checklist does),
    // and the loops nested in it deliver the rest.
    MSG msg = state.held.front();
    state.held.pop_front();
    if (IsWindow(msg.hwnd)) DispatchInRunLoop(frame, msg, true);
  }
}

Application::Dispatcher Application::DispatcherOf(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only the innermost run loop can have dispatched it straight to its window:
  // a modal loop nested in one runs inside its dispatch, where the message that
  // run loop is dispatching is another (the click that opened the menu, the
  // button press on the title bar), or this very one, already answered.
  if (RunLoops().empty()) return Dispatcher::Elsewhere;
  RunLoopFrame& frame = *RunLoops().back();
  const MSG* dispatching = frame.dispatching;
  if (dispatching == nullptr || frame.answered || dispatching->hwnd != hwnd || dispatching->message != msg ||
      dispatching->wParam != wParam || dispatching->lParam != lParam)
    return Dispatcher::Elsewhere;
  frame.answered = true;
  return frame.redelivery ? Dispatcher::Redelivery : Dispatcher::RunLoop;
}

void Application::HoldForRunLoop(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& state = State();
  // A request made again while it waits is the same request: two presses of
  // one key during a menu must not come back as a double press.
  for (const MSG& waiting : state.held) {
    if (waiting.hwnd == hwnd && waiting.message == msg && waiting.wParam == wParam && waiting.lParam == lParam) return;
  }
  MSG held{};
  held.hwnd = hwnd;
  held.message = msg;
  held.wParam = wParam;
  held.lParam = lParam;
  held.time = GetMessageTime();
  state.held.push_back(held);
  if (!state.heldTimer && state.window) {
    state.heldTimer = SetTimer(state.window, kHeldMessagesTimer, kHeldMessagesTimerMs, nullptr) != 0;
  }
}

std::size_t Application::HeldMessages() { return State().held.size(); }

void Application::ProcessMessages() {
  RunLoopFrame frame;
  RunLoopScope scope(frame);
  DeliverHeld(frame);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      State().terminated = true;
      return;
    }
    DispatchInRunLoop(frame, msg, false);
    // A modal loop that ran inside that dispatch may have held messages.
    DeliverHeld(frame);
  }
}

void Application::HandleOneMessage() {
  MSG msg;
  const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  if (got == 0 || got == -1) {
    State().terminated = true;
    return;
  }
  Dispatch(msg);
}

void Application::Run() {
  if (State().mainForm) State().mainForm->Show();
  Mark("main window shown");
  RunLoopFrame frame;
  RunLoopScope scope(frame);
  while (!State().terminated) {
    DeliverHeld(frame);
    // A loop nested in a held message's handling may have taken the quit request.
    if (State().terminated) break;
    MSG msg;
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      State().terminated = true;
      break;
    }
    DispatchInRunLoop(frame, msg, false);
  }
}

void Application::Terminate() {
  // The request is kept here as well: a loop of the system that runs at this
  // moment (Wine's window move loop, or any PeekMessage with a filter under
  // Wine) may take the quit message and keep it, and the main loop would then
  // wait for ever.
  State().terminated = true;
  PostQuitMessage(0);
}
bool Application::Terminated() { return State().terminated; }

std::string Application::ExeName() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return Utf8(path);
    }
    path.resize(path.size() * 2);
  }
}

HICON Application::Icon() { return State().icon; }
HICON Application::SmallIcon() { return State().smallIcon; }

void Application::Minimize() {
  ShowOwnedForms(false);
  ShowWindow(State().window, SW_MINIMIZE);
  if (OnMinimize) OnMinimize();
}

void Application::ShowException(const std::string& message) {
  std::string text = message;
  if (!text.empty() && text.back() != '.') text += '.';
  MessageBoxW(BoxOwner(), Wide(text).c_str(), Wide(State().title).c_str(), MB_OK | MB_ICONERROR);
}

void Application::ShowMessage(const std::string& text) {
  MessageBoxW(BoxOwner(), Wide(text).c_str(), Wide(State().title).c_str(), MB_OK);
}

int Application::Ask(const std::string& text, UINT buttons) {
  return MessageBoxW(BoxOwner(), Wide(text).c_str(), Wide(State().title).c_str(), buttons | MB_ICONQUESTION);
}

void Application::ShowErrorDialog(const std::string& text) {
  MessageBoxW(BoxOwner(), Wide(text).c_str(), L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace forms
