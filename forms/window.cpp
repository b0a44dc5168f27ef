#include "forms/window.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <unordered_map>

#include "forms/application.h"
#include "forms/dpi_win.h"
#include "forms/errors.h"
#include "forms/messages.h"
#include "forms/system_error.h"
#include "forms/text_win.h"

namespace forms {
namespace {

int nextControlId = 100;
// Sent to a top-level window of a per-monitor aware program whose monitor's
// DPI changed (Windows 8.1 and later; older headers lack the name).
constexpr UINT kDpiChangedMessage = 0x02E0;

HFONT MakeFontFor(const char* face, int height, int weight) {
  HFONT font = CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(face).c_str());
  if (!font) TraceLastError("CreateFontW");
  return font;
}

// The object behind each window of ours. Every message looks it up, so it lives
// in the process: a window property costs a round trip to the wineserver under
// Wine, which made each message of a thousand-item fill cost some 50 us.
// Never destroyed: a window may still go during the static objects' destruction.
std::unordered_map<HWND, Window*>& Objects() {
  static auto* objects = new std::unordered_map<HWND, Window*>();
  return *objects;
}

}  // namespace

// ---------------------------------------------------------------- Window

Window::~Window() {
  if (hwnd_ != nullptr) {
    HWND hwnd = hwnd_;
    Detach();
    DestroyWindow(hwnd);
  }
}

Window* Window::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  const auto& objects = Objects();
  const auto found = objects.find(hwnd);
  return found == objects.end() ? nullptr : found->second;
}

std::string Window::Text() const {
  if (!hwnd_) return {};
  const int length = GetWindowTextLengthW(hwnd_);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd_, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::clamp(copied, 0, length)));
  return Utf8(text);
}

void Window::SetText(const std::string& text) {
  if (hwnd_) SetWindowTextW(hwnd_, Wide(text).c_str());
}

void Window::SetFont(HFONT font) {
  if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

bool Window::Visible() const { return hwnd_ && IsWindowVisible(hwnd_); }

LRESULT Window::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) { return DefaultHandling(msg, wParam, lParam); }

LRESULT Window::DefaultHandling(UINT msg, WPARAM wParam, LPARAM lParam) const {
  if (original_) return CallWindowProcW(original_, hwnd_, msg, wParam, lParam);
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

void Window::Subclass(HWND hwnd) {
  hwnd_ = hwnd;
  Objects()[hwnd] = this;
  original_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::SubclassWindowProc)));
}

void Window::Detach() {
  if (!hwnd_) return;
  Objects().erase(hwnd_);
  if (original_) SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
  hwnd_ = nullptr;
}

LRESULT CALLBACK Window::ClassWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* self = FromHandle(hwnd);
  if (!self && msg == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (self) {
      self->hwnd_ = hwnd;
      Objects()[hwnd] = self;
    }
  }
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return Dispatch(self, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK Window::SubclassWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* self = FromHandle(hwnd);
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return Dispatch(self, hwnd, msg, wParam, lParam);
}

// The one place where messages enter C++ code.
LRESULT Window::Dispatch(Window* self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  try {
    if (msg == WM_NCDESTROY) {
      // The last message: hand it to the system's procedure, then forget the window.
      WNDPROC original = self->original_;
      self->Detach();
      return original ? CallWindowProcW(original, hwnd, msg, wParam, lParam)
                      : DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    result = self->HandleMessage(msg, wParam, lParam);
  } catch (const SilentAbort&) {
    // Ends this message's handling without a report.
  } catch (const std::exception& error) {
    Application::ShowException(error.what());
  } catch (...) {
    Application::ShowException("Unexpected error");
  }
  return result;
}

// ---------------------------------------------------------------- Control

Control::~Control() {
  if (form_) std::erase(form_->controls_, this);
  if (form_ && form_->clientFiller_ == this) form_->clientFiller_ = nullptr;
}

LRESULT Control::Notify(UINT, LPARAM) { return 0; }

void Control::CreateControl(Window& parent, Form& form, const char* systemClass, DWORD style, DWORD exStyle,
                            const Place& place, const std::string& text) {
  form_ = &form;
  design_ = place;
  const Place scaled = ScaleForDpi(place, form.Dpi());
  HWND hwnd =
      CreateWindowExW(exStyle, Wide(systemClass).c_str(), Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style,
                      scaled.left, scaled.top, scaled.width, scaled.height, parent.Handle(),
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextControlId++)), Application::Instance(), nullptr);
  if (!hwnd) {
    TraceLastError(std::string("CreateWindowExW ") + systemClass);
    return;
  }
  Subclass(hwnd);
  form.controls_.push_back(this);
  SetFont(form.Font());
}

void Control::ApplyDpi(int) {
  if (form_) SetFont(form_->Font());
}

void Control::SetTip(HWND tool, const std::string& text) {
  if (form_) form_->AddTool(tool, text);
}

// ---------------------------------------------------------------- Form

Form::~Form() {
  // Controls that outlive their form must not reach back into it.
  for (Control* control : controls_) control->form_ = nullptr;
}

SIZE Form::OuterSize(int dpi) const {
  const int width = ScaleForDpi(layout_.clientWidth, dpi), height = ScaleForDpi(layout_.clientHeight, dpi);
  if (layout_.outerSize) return {width, height};
  return OuterSizeForClient(width, height, layout_.style, layout_.exStyle, dpi);
}

HFONT Form::MakeFont(int dpi) const {
  return MakeFontFor(fontFace_.c_str(), ScaleFontHeightForDpi(layout_.fontHeight, dpi), FW_NORMAL);
}

void Form::Create(const Layout& layout, HWND owner) {
  layout_ = layout;
  fontFace_ = layout.fontFace ? layout.fontFace : "";
  layout_.fontFace = nullptr;  // fontFace_ holds it
  backgroundColor_ = layout.backgroundColor;
  const std::wstring className = Wide(layout.className);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (!GetClassInfoExW(Application::Instance(), className.c_str(), &existing)) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Window::ClassWindowProc;
    wc.hInstance = Application::Instance();
    wc.hIcon = Application::Icon();
    wc.hIconSm = Application::SmallIcon();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(layout.backgroundColor + 1));
    wc.lpszClassName = className.c_str();
    if (!RegisterClassExW(&wc)) TraceLastError(std::string("RegisterClassExW ") + layout.className);
  }

  // Sized first for the system DPI; where the monitor it lands on has
  // another, it is sized again before anything is shown.
  dpi_ = WindowDpi(nullptr);
  const SIZE outer = OuterSize(dpi_);
  if (!CreateWindowExW(layout.exStyle, className.c_str(), Wide(layout.caption).c_str(), layout.style, layout.left,
                       layout.top, outer.cx, outer.cy, owner, nullptr, Application::Instance(), this))
    TraceLastError(std::string("CreateWindowExW ") + layout.className);
  if (!Handle()) return;
  if (const int dpi = WindowDpi(Handle()); dpi != dpi_) {
    dpi_ = dpi;
    const SIZE sized = OuterSize(dpi_);
    SetWindowPos(Handle(), nullptr, 0, 0, sized.cx, sized.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  font_.reset(MakeFont(dpi_));
  SetFont(font_.get());
  if (layout.tipsOnceShown) tipsHeld_ = true;
  else MakeTooltip();
}

void Form::MakeTooltip() {
  tooltip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                 Application::Instance(), nullptr));
  if (!tooltip_) TraceLastError("CreateWindowExW " TOOLTIPS_CLASSA);
  // Lines of a tip break at '\n' only with a width set; none is wider than the screen.
  if (tooltip_) SendMessageW(tooltip_.get(), TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN));
}

void Form::MakeHeldTips() {
  if (!tipsHeld_ || !Handle()) return;
  tipsHeld_ = false;
  MakeTooltip();
  for (const auto& [tool, text] : std::exchange(heldTips_, {})) AddTool(tool, text);
  // A combo box's tip tells a text its field cuts: measured now.
  for (Control* control : controls_) {
    if (auto* combo = dynamic_cast<ComboBox*>(control)) combo->ShowWholeTextTip();
  }
}

HBRUSH Form::BackgroundBrush() const { return GetSysColorBrush(backgroundColor_); }

void Form::FillClientArea(Control& control) {
  clientFiller_ = &control;
  FitClientFiller();
}

void Form::FitClientFiller() {
  if (!clientFiller_ || !clientFiller_->Alive()) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  MoveWindow(clientFiller_->Handle(), 0, 0, client.right, client.bottom, TRUE);
}

void Form::ApplyDpi(int dpi, const RECT* suggested) {
  dpi_ = dpi;
  // The old font stays until no control uses it any more.
  const FontHandle oldFont(font_.release());
  font_.reset(MakeFont(dpi_));
  SetFont(font_.get());
  for (Control* control : controls_) {
    if (control != clientFiller_) {
      const DesignRect place = ScaleForDpi(control->design_, dpi_);
      MoveWindow(control->Handle(), place.left, place.top, place.width, place.height, FALSE);
    }
    control->ApplyDpi(dpi_);
  }
  if (suggested) {
    SetWindowPos(Handle(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    const SIZE outer = OuterSize(dpi_);
    SetWindowPos(Handle(), nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  FitClientFiller();
  RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

void Form::AddTool(HWND tool, const std::string& text) {
  if (tipsHeld_ && tool) {
    std::erase_if(heldTips_, [tool](const auto& held) { return held.first == tool; });
    if (!text.empty()) heldTips_.emplace_back(tool, text);
    return;
  }
  if (!tooltip_ || !tool) return;
  TOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = Handle();
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  // An empty hint shows no tip at all, as if the control had none.
  SendMessageW(tooltip_.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  if (text.empty()) return;
  std::wstring wide = Wide(text);
  info.lpszText = wide.data();
  SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void Form::SetHint(Window& control, const std::string& hint) {
  AddTool(control.Handle(), hint);
  // A combo box's edit field covers it: the tip must follow the mouse there
  // too, and tells the whole text there when the field cuts it.
  if (auto* combo = dynamic_cast<ComboBox*>(&control)) {
    combo->hint_ = hint;
    combo->ShowWholeTextTip();
  }
}

void Form::SetOwnHint(const std::string& hint) {
  ownHint_ = hint;
  AddTool(Handle(), hint);
}

void Form::Show() {
  if (!Handle()) return;
  ShowWindow(Handle(), SW_SHOW);
}

void Form::Hide() {
  if (Handle()) ShowWindow(Handle(), SW_HIDE);
}

void Form::BringToFront() {
  if (!Handle()) return;
  ShowWindow(Handle(), SW_SHOW);
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(Handle());
}

void Form::FormKeyPress(char) {}

bool Form::PreviewKey(const MSG&) { return false; }

void Form::OnCloseRequest() {
  if (inModalLoop_) SetModalResult(IDCANCEL);
  else Hide();
}

void Form::SetModalResult(int result) {
  modalResult_ = result;
  // The user sees the form go at once, even when the loop that waits for the
  // result lies beneath a handler that is still running.
  if (result != 0 && inModalLoop_) Hide();
}

namespace {
struct DisabledWindows {
  HWND keep;
  std::vector<HWND> windows;
};
BOOL CALLBACK DisableOne(HWND hwnd, LPARAM param) {
  auto* state = reinterpret_cast<DisabledWindows*>(param);
  if (hwnd != state->keep && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    EnableWindow(hwnd, FALSE);
    state->windows.push_back(hwnd);
  }
  return TRUE;
}
}  // namespace

int Form::ShowModal() {
  if (!Handle()) return 0;
  modalResult_ = 0;
  inModalLoop_ = true;
  DisabledWindows disabled{Handle(), {}};
  EnumThreadWindows(GetCurrentThreadId(), &DisableOne, reinterpret_cast<LPARAM>(&disabled));
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  if (HWND first = GetNextDlgTabItem(Handle(), nullptr, FALSE)) SetFocus(first);
  while (modalResult_ == 0 && Alive() && !Application::Terminated()) Application::HandleOneMessage();
  for (HWND hwnd : disabled.windows)
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  inModalLoop_ = false;
  if (Alive()) ShowWindow(Handle(), SW_HIDE);
  return modalResult_;
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      if (lParam != 0) {
        if (auto* control = dynamic_cast<Control*>(FromHandle(reinterpret_cast<HWND>(lParam))))
          return control->Notify(HIWORD(wParam), lParam);
        return 0;
      }
      // The dialog manager turns Esc into IDCANCEL.
      if (LOWORD(wParam) == IDCANCEL) FormKeyPress(27);
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (auto* control = dynamic_cast<Control*>(FromHandle(header->hwndFrom)))
        return control->Notify(header->code, lParam);
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (auto* control = dynamic_cast<Control*>(FromHandle(reinterpret_cast<HWND>(lParam))))
        control->Notify(LOWORD(wParam), lParam);
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(backgroundColor_));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(BackgroundBrush());
    }
    case WM_CLOSE: OnCloseRequest(); return 0;
    case WM_WINDOWPOSCHANGED:
      // Shown for the first time: the tips follow once the showing is over.
      if (tipsHeld_ && (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW))
        PostMessageW(Handle(), kMakeTipsMessage, 0, 0);
      return DefaultHandling(msg, wParam, lParam);
    case kMakeTipsMessage: MakeHeldTips(); return 0;
    case WM_SIZE: FitClientFiller(); return DefaultHandling(msg, wParam, lParam);
    case kDpiChangedMessage:
      // The new DPI is in both halves of wParam; the rectangle the system
      // suggests keeps the window where the user put it.
      if (const int dpi = LOWORD(wParam); dpi > 0) ApplyDpi(dpi, reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_SYSCOMMAND:
      // The main form's minimise box minimises the whole application.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && Application::MainForm() == this) {
        Application::Minimize();
        return 0;
      }
      return DefaultHandling(msg, wParam, lParam);
    default: return DefaultHandling(msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- GroupBox

void GroupBox::Create(Window& parent, Form& form, const Place& place, const std::string& text) {
  CreateControl(parent, form, "BUTTON", BS_GROUPBOX | WS_GROUP, WS_EX_CONTROLPARENT, place, text);
}

LRESULT GroupBox::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: return SendMessageW(GetParent(Handle()), msg, wParam, lParam);
    case WM_ERASEBKGND: {
      // A group box paints no background of its own; the form's colour shows through.
      RECT rect;
      GetClientRect(Handle(), &rect);
      if (OwnerForm()) FillRect(reinterpret_cast<HDC>(wParam), &rect, OwnerForm()->BackgroundBrush());
      return 1;
    }
    default: return DefaultHandling(msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- Label

void Label::Create(Window& parent, Form& form, const Place& place, const std::string& text) {
  CreateControl(parent, form, "STATIC", SS_LEFT | SS_NOPREFIX, 0, place, text);
}

void Label::SetOwnFont(const char* face, int height, int weight) {
  ownFace_ = face;
  ownHeight_ = height;
  ownWeight_ = weight;
  MakeOwnFont(OwnerForm() ? OwnerForm()->Dpi() : kDesignDpi);
}

void Label::MakeOwnFont(int dpi) {
  FontHandle font(MakeFontFor(ownFace_.c_str(), ScaleFontHeightForDpi(ownHeight_, dpi), ownWeight_));
  SetFont(font.get());
  ownFont_ = std::move(font);
}

void Label::ApplyDpi(int dpi) {
  if (ownFont_) MakeOwnFont(dpi);
  else Control::ApplyDpi(dpi);
  // The form has just put the label back at its design place, scaled.
  FitWholeText();
}

namespace {

// The label's text in its own font, as the system draws a static text.
SIZE MeasureLabelText(HWND label, const std::string& text, int wrapWidth) {
  RECT rect{0, 0, wrapWidth, 0};
  const WindowDc dc(label);
  if (!dc) return {};
  HGDIOBJ old = SelectObject(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  const UINT flags = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  const std::wstring wide = Wide(text);
  DrawTextW(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &rect, flags);
  SelectObject(dc.get(), old);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

void Label::ShowWholeText(const Place& room) {
  wholeTextRoom_ = room;
  FitWholeText();
}

void Label::FitWholeText() {
  if (!Alive() || !wholeTextRoom_) return;
  const Place scaledRoom = ScaleForDpi(*wholeTextRoom_, OwnerForm() ? OwnerForm()->Dpi() : kDesignDpi);
  const RECT room{scaledRoom.left, scaledRoom.top, scaledRoom.left + scaledRoom.width,
                  scaledRoom.top + scaledRoom.height};
  HWND parent = GetParent(Handle());
  RECT place{};
  GetWindowRect(Handle(), &place);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
  const std::string text = Text();
  const SIZE line = MeasureLabelText(Handle(), text, 0);
  const int width = place.right - place.left;
  if (line.cx <= width) return;

  const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
  RECT fitted = place;
  if (line.cx <= room.right - room.left) {
    fitted.right = std::min<LONG>(room.right, place.left + line.cx);
    fitted.left = fitted.right - line.cx;
    SetWindowLongPtrW(Handle(), GWL_STYLE, style | SS_LEFTNOWORDWRAP);
  } else {
    fitted.left = room.left;
    fitted.right = room.right;
    const SIZE wrapped = MeasureLabelText(Handle(), text, room.right - room.left);
    fitted.top = std::max<LONG>(room.top, place.bottom - wrapped.cy);
    fitted.bottom = std::min<LONG>(room.bottom, fitted.top + wrapped.cy);
    SetWindowLongPtrW(Handle(), GWL_STYLE, style | SS_LEFT);
  }
  SetWindowPos(Handle(), nullptr, fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  InvalidateRect(Handle(), nullptr, TRUE);
}

// ---------------------------------------------------------------- Button

void Button::Create(Window& parent, Form& form, const Place& place, const std::string& text) {
  CreateControl(parent, form, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, place, text);
}

LRESULT Button::Notify(UINT code, LPARAM) {
  if (code == BN_CLICKED && OnClick) OnClick();
  return 0;
}

// ---------------------------------------------------------------- CheckBox

void CheckBox::Create(Window& parent, Form& form, const Place& place, const std::string& text) {
  CreateControl(parent, form, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0, place, text);
}

bool CheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

LRESULT CheckBox::Notify(UINT code, LPARAM) {
  if (code == BN_CLICKED && OnClick) OnClick();
  return 0;
}

// ---------------------------------------------------------------- ComboBox

void ComboBox::Create(Window& parent, Form& form, const Place& place, const std::string& text) {
  // The height given is the closed box's; the drop-down list needs room below it.
  Place withList = place;
  withList.height = place.height + 200;
  CreateControl(parent, form, "COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 0,
                withList, text);
  SetText(text);
}

namespace {

// The widths of texts in a window's font.
class TextMeasure {
 public:
  explicit TextMeasure(HWND window)
      : dc_(window), old_(SelectObject(dc_.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)))) {}
  ~TextMeasure() { SelectObject(dc_.get(), old_); }
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;
  int Width(const std::wstring& text) const {
    SIZE size{};
    GetTextExtentPoint32W(dc_.get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
  }

 private:
  WindowDc dc_;
  HGDIOBJ old_;
};

// What a drop-down list needs beside its widest text, in design pixels: the
// list's frame, the room either side of an entry, a vertical scroll bar.
constexpr int kListExtraWidth = 2 * 2 + 2 * 3 + 17;

}  // namespace

void ComboBox::SetText(const std::string& text) {
  Window::SetText(text);
  ShowWholeTextTip();
}

void ComboBox::ApplyDpi(int dpi) {
  Control::ApplyDpi(dpi);
  ShowWholeTextTip();
}

void ComboBox::FitListWidth() {
  if (!Alive()) return;
  const int count = ItemCount();
  int widest = 0;
  {
    const TextMeasure measure(Handle());
    wchar_t text[1024];
    for (int i = 0; i < count; ++i) {
      // Entries longer than a screen can show are measured by their start.
      const LRESULT length = DefaultHandling(CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
      if (length == CB_ERR || length < 0) continue;
      if (length < static_cast<LRESULT>(std::size(text))) {
        DefaultHandling(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        widest = std::max(widest, measure.Width(text));
      } else {
        widest = std::max(widest, measure.Width(Wide(Item(i)).substr(0, std::size(text))));
      }
    }
  }
  RECT box{};
  GetWindowRect(Handle(), &box);
  int width = widest + ScaleForDpi(kListExtraWidth, OwnerForm() ? OwnerForm()->Dpi() : kDesignDpi);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &monitor))
    width = std::min<int>(width, monitor.rcWork.right - monitor.rcWork.left);
  // Never narrower than the box itself.
  width = std::max<int>(width, box.right - box.left);
  SendMessageW(Handle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

void ComboBox::ShowWholeTextTip() {
  // Held until the form shows, which measures the text then.
  if (OwnerForm() && OwnerForm()->TipsHeld()) return;
  HWND edit = EditHandle();
  if (!edit) return;
  const int selected = ItemIndex();
  const std::string shown = selected >= 0 ? Item(selected) : Text();
  RECT field{};
  GetClientRect(edit, &field);
  const LRESULT margins = SendMessageW(edit, EM_GETMARGINS, 0, 0);
  const int room = field.right - field.left - LOWORD(margins) - HIWORD(margins);
  bool cut = false;
  if (!shown.empty()) {
    const TextMeasure measure(edit);
    cut = measure.Width(Wide(shown)) > room;
  }
  std::string tip = hint_;
  if (cut && shown != hint_) tip = hint_.empty() ? shown : shown + "\n" + hint_;
  SetTip(edit, tip);
}

void ComboBox::CreateList(Window& parent, Form& form, const Place& place) {
  Place withList = place;
  withList.height = place.height + 200;
  CreateControl(parent, form, "COMBOBOX", CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 0, withList, "");
}

void ComboBox::SetItems(const std::vector<std::string>& items) {
  const std::string text = Text();
  SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
  SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
  // Straight to the control's own procedure: nothing layered above it (our
  // dispatch, a tooltip's relay) has business with the entries, and under Wine
  // each layer costs a round trip to the wineserver per entry.
  for (const auto& item : items) DefaultHandling(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  SetText(text);
}

void ComboBox::AddItem(const std::string& item) {
  SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
}

void ComboBox::InsertItem(int index, const std::string& item) {
  const int selected = ItemIndex();
  const std::string text = Text();
  SendMessageW(Handle(), CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(Wide(item).c_str()));
  if (selected >= 0)
    SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(selected >= index ? selected + 1 : selected), 0);
  else SetText(text);
}

int ComboBox::ItemCount() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCOUNT, 0, 0)); }

std::string ComboBox::Item(int index) const {
  // The control's own procedure, as SetItems does: callers read every entry.
  // The reported length only sizes the buffer: where 8-bit and wide text meet
  // it can exceed the text the box then copies (Microsoft documents this), so
  // the text is as long as the box says it copied.
  const LRESULT length = DefaultHandling(CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length < 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT copied =
      DefaultHandling(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  if (copied == CB_ERR || copied < 0) return {};
  text.resize(std::min(static_cast<size_t>(copied), static_cast<size_t>(length)));
  return Utf8(text);
}

int ComboBox::ItemIndex() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }

void ComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= ItemCount()) {
    if (ItemIndex() != CB_ERR) {
      const std::string text = Text();
      SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      SetText(text);
    }
    return;
  }
  SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowWholeTextTip();
}

HWND ComboBox::EditHandle() const {
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (Handle() && GetComboBoxInfo(Handle(), &info)) return info.hwndItem;
  return nullptr;
}

LRESULT ComboBox::Notify(UINT code, LPARAM) {
  if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE || code == CBN_CLOSEUP) ShowWholeTextTip();
  if ((code == CBN_SELCHANGE || code == CBN_EDITCHANGE) && OnChange) OnChange();
  if (code == CBN_DROPDOWN) {
    // Before the list shows: the entries may have changed since it last did.
    FitListWidth();
    if (OnDropDown) OnDropDown();
  }
  return 0;
}

// ---------------------------------------------------------------- TrackBar

void TrackBar::Create(Window& parent, Form& form, const Place& place, int minimum, int maximum, int tickFrequency,
                      int position) {
  CreateControl(parent, form, TRACKBAR_CLASSA, TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | WS_TABSTOP, 0, place, "");
  SendMessageW(Handle(), TBM_SETRANGE, TRUE, MAKELPARAM(minimum, maximum));
  SendMessageW(Handle(), TBM_SETTICFREQ, static_cast<WPARAM>(tickFrequency), 0);
  SendMessageW(Handle(), TBM_SETPAGESIZE, 0, 2);
  SendMessageW(Handle(), TBM_SETPOS, TRUE, position);
  lastPosition_ = Position();
}

int TrackBar::Position() const { return static_cast<int>(SendMessageW(Handle(), TBM_GETPOS, 0, 0)); }

void TrackBar::SetPosition(int position) {
  SendMessageW(Handle(), TBM_SETPOS, TRUE, position);
  Notify(TB_ENDTRACK, 0);
}

LRESULT TrackBar::Notify(UINT, LPARAM) {
  // The system reports several scroll codes per move; a change counts once.
  const int position = Position();
  if (position != lastPosition_) {
    lastPosition_ = position;
    if (OnChange) OnChange();
  }
  return 0;
}

// ---------------------------------------------------------------- Edit

void Edit::Create(Window& parent, Form& form, const Place& place, const std::string& text) {
  CreateControl(parent, form, "EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, place, text);
}

LRESULT Edit::Notify(UINT code, LPARAM) {
  if (code == EN_CHANGE && OnChange) OnChange();
  return 0;
}

// ---------------------------------------------------------------- LevelBar

void LevelBar::Create(Window& parent, Form& form, const Place& place) {
  CreateControl(parent, form, PROGRESS_CLASSA, PBS_SMOOTH, 0, place, "");
  // One past the top, so that the trick of SetLevel works at full scale too.
  SendMessageW(Handle(), PBM_SETRANGE32, 0, 101);
}

void LevelBar::SetLevel(int level) {
  level = std::clamp(level, 0, 100);
  // Visual styles animate a bar that grows, but not one that shrinks: one step
  // past the value and back shows it at once.
  SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(level + 1), 0);
  SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(level), 0);
}

int LevelBar::Level() const { return static_cast<int>(SendMessageW(Handle(), PBM_GETPOS, 0, 0)); }

}  // namespace forms
