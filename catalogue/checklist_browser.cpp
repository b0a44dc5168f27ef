#include "catalogue/checklist_browser.h"

#include "catalogue/browser_nodes.h"
#include "catalogue/folders.h"
#include "forms/application.h"
#include "run/run_errors.h"

namespace catalogue {

TFChecklists::TFChecklists(std::unique_ptr<BrowserTarget> target) : target_(std::move(target)) {}

void TFChecklists::Build(HWND owner) {
  Layout layout;
  layout.className = "TFChecklists";
  layout.caption = kCaption;
  layout.clientWidth = 201;
  layout.clientHeight = 214;
  layout.outerSize = true;
  layout.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
  layout.backgroundColor = COLOR_BTNFACE;
  layout.fontFace = "Tahoma";
  layout.fontHeight = -11;
  Create(layout, owner);

  TreeView1.Create(*this, *this, {});
  FillClientArea(TreeView1);
  TreeView1.SetIndent(19);
  TreeView1.OnClick = [this] { TreeView1Click(); };
}

void TFChecklists::FillChecklistTree(const std::vector<std::string>& aircraft, const std::string& appDir) {
  for (const std::string& name : aircraft) {
    const forms::TreeView::Item top = TreeView1.Add(nullptr, name);
    const std::string listPath = CustomListPath(appDir, name);
    std::vector<ChecklistNode> nodes;
    if (FileExists(listPath)) {
      std::vector<std::string> lines;
      if (!ReadChecklistLines(listPath, lines)) {
        forms::Application::ShowErrorDialog("Cannot open " + name + " checklist.txt.");
        continue;
      }
      nodes = CustomChecklistNodes(lines);
    } else {
      const std::string aircraftFolder = ChecklistRoot(appDir) + name + "\\";
      nodes = StandardChecklistNodes(
          [&](std::string_view folder) { return FolderExists(aircraftFolder + std::string(folder)); });
    }
    for (const ChecklistNode& node : nodes) TreeView1.Add(top, node.label, static_cast<LPARAM>(node.runPosition));
  }
}

void TFChecklists::TreeView1Click() {
  const forms::TreeView::Item node = TreeView1.Selected();
  if (!node) return;
  const forms::TreeView::Item parent = TreeView1.Parent(node);
  if (!parent) return;  // an aircraft node
  const std::string aircraft = TreeView1.ItemText(parent);
  target_->ShowAircraftName(aircraft);
  const auto position = static_cast<std::size_t>(TreeView1.Data(node));
  if (position > kLastRunPosition) throw run::RangeCheckError();
  target_->ChooseChecklist(aircraft, static_cast<std::uint8_t>(position));
}

void TFChecklists::FormKeyPress(char key) {
  if (key == 27) Hide();
}

}  // namespace catalogue
