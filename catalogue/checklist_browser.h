#pragma once
// Win32 only. The checklist browser: every aircraft of the aircraft box with
// its checklists as a two-level tree; a click on a checklist makes it the one
// the next next-checklist press starts. Created hidden at start-up and filled
// once; Esc and the close box hide it. GUI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/tree_view.h"
#include "forms/window.h"

namespace catalogue {

// What a click in the browser changes in the main window.
class BrowserTarget {
 public:
  virtual ~BrowserTarget() = default;
  // Shows the aircraft's name as the aircraft box's text, changing nothing
  // else; called first on every click on a checklist.
  virtual void ShowAircraftName(const std::string& aircraft) = 0;
  // The checklist at runPosition of that aircraft is the one the next
  // next-checklist press starts.
  virtual void ChooseChecklist(const std::string& aircraft, std::uint8_t runPosition) = 0;
};

class TFChecklists : public forms::Form {
 public:
  static constexpr const char* kCaption = "Checklists";

  explicit TFChecklists(std::unique_ptr<BrowserTarget> target);

  // Creates the window and its tree, hidden, with key preview (FormCreate).
  void Build(HWND owner);

  // Appends a top-level node per aircraft, in the given order, with its
  // checklists: for an aircraft with checklists.txt one node per line (the
  // line's title, empty lines included), otherwise the phase folders that
  // exist. A checklists.txt that cannot be read is reported (one error box
  // per aircraft) and leaves that aircraft without children.
  void FillChecklistTree(const std::vector<std::string>& aircraft, const std::string& appDir);

  // Acts on the selected node: nothing for none or an aircraft node;
  // otherwise shows its aircraft's name in the aircraft box, then chooses
  // the checklist (a standard aircraft's by its phase index, a custom
  // aircraft's by its place among its siblings). A place past 255 throws
  // run::RangeCheckError after the name has been shown.
  void TreeView1Click();

  // Esc hides the window.
  void FormKeyPress(char key) override;

  forms::TreeView TreeView1;

 private:
  std::unique_ptr<BrowserTarget> target_;
};

}  // namespace catalogue
