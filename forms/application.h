#pragma once
// The application object: the program's application window (zero-sized and
// never active, it carries the taskbar button and owns the main form), the
// message loop, and the standard boxes. GUI thread only.

#include <windows.h>

#include <functional>
#include <string>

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
  // ProcessMessages consumed ends the loop as well.
  static void Run();
  static void Terminate();
  static bool Terminated();
  // Handles every message that is waiting, then returns.
  static void ProcessMessages();
  // Waits for and handles one message (used by modal loops).
  static void HandleOneMessage();

  static std::string ExeName();
  static HICON Icon();

  // Minimising the main form minimises the application; the handler runs after it.
  static void Minimize();
  static std::function<void()> OnMinimize;

  // The standard error box: the message with a full stop, the application
  // title as caption, error icon, OK.
  static void ShowException(const std::string& message);
  // A plain message: one OK button, the application title as caption.
  static void ShowMessage(const std::string& text);
  // The typed error dialog: caption "Error", error icon, OK.
  static void ShowErrorDialog(const std::string& text);

 private:
  static void Dispatch(MSG& msg);
};

}  // namespace forms
