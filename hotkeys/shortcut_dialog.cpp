#include "hotkeys/shortcut_dialog.h"

#include <exception>

#include "forms/application.h"
#include "hotkeys/keyboard_layout_win.h"

namespace hotkeys {
namespace {

// The labels are exactly as wide as their text in the design's font. Where the
// system's copy of that font runs a pixel wider, the text must be cut at the
// edge rather than wrap its last word out of sight.
void KeepOnOneLine(forms::Label& label) {
  const LONG_PTR style = GetWindowLongPtrA(label.Handle(), GWL_STYLE);
  SetWindowLongPtrA(label.Handle(), GWL_STYLE, (style & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | SS_LEFTNOWORDWRAP);
  InvalidateRect(label.Handle(), nullptr, TRUE);
}

}  // namespace

TFShortcut::TFShortcut(ShortcutDialogHost& host, const KeyboardLayout& layout) : host_(host), layout_(layout) {}

void TFShortcut::Build(HWND owner) {
  Layout layout;
  layout.className = "TFShortcut";
  layout.caption = kCaption;
  layout.clientWidth = 181;
  layout.clientHeight = 191;
  layout.style = WS_CAPTION | WS_SYSMENU;
  layout.backgroundColor = COLOR_BTNHIGHLIGHT;
  layout.fontFace = "Tahoma";
  layout.fontHeight = -11;
  Create(layout, owner);

  // Creation order is the tab order: the button comes before the check box.
  Label1.Create(*this, *this, {14, 13, 144, 13}, "Set shortcut for next checklist");
  NextChecklist.Create(*this, *this, {14, 29, 139, 19});
  Label2.Create(*this, *this, {6, 61, 167, 13}, "Set shortcut for next checklist item");
  NextChecklistItem.Create(*this, *this, {14, 77, 139, 19});
  BtOk.Create(*this, *this, {48, 160, 75, 25}, "Ok");
  CBFSUIPC.Create(*this, *this, {16, 112, 137, 17}, "Send Checklistname");
  CBBanner.Create(*this, *this, {16, 136, 137, 17}, "Show titles on screen");
  KeepOnOneLine(Label1);
  KeepOnOneLine(Label2);
  BtOk.OnClick = [this] { BtOkClick(); };
  FormCreate();
}

void TFShortcut::FormCreate() {
  if (const std::string key1 = host_.ReadSetting("key1"); !key1.empty())
    NextChecklist.SetShortCut(TextToShortCut(key1, layout_));
  if (const std::string key2 = host_.ReadSetting("key2"); !key2.empty())
    NextChecklistItem.SetShortCut(TextToShortCut(key2, layout_));
  const std::string send = host_.ReadSetting("send");
  if (send == "1") CBFSUIPC.SetChecked(true);
  else if (send == "0") CBFSUIPC.SetChecked(false);
  // Anything but "1", and no value (a file from before the option), is off.
  CBBanner.SetChecked(host_.ReadSetting("banner") == "1");
}

void TFShortcut::BtOkClick() {
  host_.WriteSetting("key1", ShortCutToText(NextChecklist.ShortCut(), layout_));
  host_.WriteSetting("key2", ShortCutToText(NextChecklistItem.ShortCut(), layout_));
  if (CBFSUIPC.Checked()) {
    host_.WriteSetting("send", "1");
    try {
      // A link that does not open (no simulator, or already open) changes nothing.
      if (host_.OpenSimLink()) {
        host_.SetSimConnected(true);
        host_.ShowConnectedCaption(true);
      }
    } catch (const std::exception&) {
      forms::Application::ShowErrorDialog("Unable to connect to the FS.");
      host_.ShowConnectedCaption(false);
      host_.SetSimConnected(false);
    }
  } else {
    host_.WriteSetting("send", "0");
    try {
      host_.CloseSimLink();
      host_.SetSimConnected(false);
      host_.ShowConnectedCaption(false);
    } catch (const std::exception&) {
      forms::Application::ShowErrorDialog("Unable to disconnect from the FS.");
      host_.SetSimConnected(true);
    }
  }
  host_.WriteSetting("banner", CBBanner.Checked() ? "1" : "0");
  SetModalResult(IDOK);
}

void TFShortcut::FormKeyPress(char key) {
  if (key == 27) SetModalResult(IDCANCEL);
}

void ShowShortcutDialog(ShortcutDialogHost& host, HWND owner) {
  const Win32KeyboardLayout layout;
  TFShortcut dialog(host, layout);
  dialog.Build(owner);
  dialog.ShowModal();
}

}  // namespace hotkeys
