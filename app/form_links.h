#pragma once
// Win32 only. How the hotkey dialog and the checklist browser reach the main
// window, settings.ini and the simulator link. GUI thread only.

#include <memory>

#include "catalogue/checklist_browser.h"

namespace app {

class TFormMain;

// Start-up's shortcut check and the Config button: the hotkey dialog, modal,
// on top of the program's windows; returns when it has closed, true when it
// closed with "Ok".
bool ShowShortcutDialog(TFormMain& form);

// The browser window, hidden. A click on a checklist of the aircraft selected
// in the aircraft box only shows the name and sets the run position; a click on
// another aircraft's checklist also selects that aircraft and loads its run
// list, then sets the run position, so that the next press starts that checklist.
std::unique_ptr<catalogue::TFChecklists> CreateChecklistBrowser(TFormMain& form);

// Fills the browser's tree with every entry of the aircraft box; the pack
// check follows as soon as the message loop runs.
void FillChecklistBrowser(TFormMain& form, catalogue::TFChecklists& browser);

}  // namespace app
