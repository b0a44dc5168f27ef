#pragma once
// The application object: the program's application window (zero-sized and
// never active, it carries the taskbar button and owns the main form), the
// message loops, and the standard boxes. GUI thread only.

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace forms {

class Form;

class Application {
 public:
  // Registers the classes, creates the application window and shows it
  // without activating it, so the taskbar button is there from the start.
  static void Initialize(HINSTANCE instance);
  static HINSTANCE Instance();
  // The taskbar text, and the caption of plain message boxes and error boxes.
  static void SetTitle(const std::string& title);
  static const std::string& Title();
  // The application window: owner of the main form.
  static HWND Handle();
  static void SetMainForm(Form* form);
  static Form* MainForm();

  // Dispatches messages until Terminate; a quit request that a nested
  // ProcessMessages consumed ends the loop as well. Terminate ends it once the
  // message being handled returns, also when another loop took the quit.
  static void Run();
  static void Terminate();
  static bool Terminated();
  // Handles every message that is waiting, then returns.
  static void ProcessMessages();
  // Waits for and handles one message (used by modal loops).
  static void HandleOneMessage();

  // --- run loops, and messages held back from every other loop -------------
  //
  // The main loop (Run) and ProcessMessages are the run loops. Any other loop
  // that dispatches the program's messages is a modal loop the work of a
  // message must not nest in: a menu's (TrackPopupMenu), the window move and
  // size loop of DefWindowProc, a message box's, a system dialog's, and
  // ShowModal's. Work started inside such a loop keeps it from returning: the
  // menu cannot be closed, the dialog's ShowModal never ends.
  //
  // A window that must not do such work inside a modal loop asks, while it
  // handles the message, who dispatched it. When it was not a run loop, the
  // window hands the message to HoldForRunLoop and returns; the run loops
  // dispatch held messages to their windows again, in the order held, as soon
  // as they run again, that is once the modal loop has ended. A message equal
  // to one already held is not held twice.
  enum class Dispatcher {
    RunLoop,     // a run loop, straight from the queue
    Redelivery,  // a run loop, a message held before
    Elsewhere,   // any other loop (or none: a message sent, or handled before Run)
  };
  // Who dispatched the message being handled. A run loop is answered once per
  // message: asked again while that message is still being handled (from a
  // loop nested in its handling), the answer is Elsewhere.
  static Dispatcher DispatcherOf(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static void HoldForRunLoop(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static std::size_t HeldMessages();

  static std::string ExeName();
  static HICON Icon();
  static HICON SmallIcon();  // the icon at the small size, or null

  // Minimising the main form minimises the application; the handler runs after it.
  static void Minimize();
  static std::function<void()> OnMinimize;

  // Asked by the run loops for every keyboard message (WM_KEYDOWN to
  // WM_SYSKEYUP) before it is dispatched: true drops it unhandled.
  static std::function<bool(const MSG&)> IgnoreKey;

  // The standard error box: the message with a full stop, the application
  // title as caption, error icon, OK.
  static void ShowException(const std::string& message);
  // A plain message: one OK button, the application title as caption.
  static void ShowMessage(const std::string& text);
  // A question: the application title as caption, the question icon, the
  // buttons given (MB_YESNO, MB_YESNOCANCEL); the button pressed (IDYES, ...).
  static int Ask(const std::string& text, UINT buttons);
  // The typed error dialog: caption "Error", error icon, OK.
  static void ShowErrorDialog(const std::string& text);

 private:
  static void Dispatch(MSG& msg);
  struct RunLoopFrame;
  class RunLoopScope;
  static std::vector<RunLoopFrame*>& RunLoops();
  static void DispatchInRunLoop(RunLoopFrame& frame, MSG& msg, bool redelivery);
  static void DeliverHeld(RunLoopFrame& frame);
};

}  // namespace forms
