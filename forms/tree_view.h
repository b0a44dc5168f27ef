#pragma once
// The system's tree view, with the standard look (lines, expand buttons, lines
// at the root) and without label editing. GUI thread only.

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "forms/window.h"

namespace forms {

class TreeView : public Control {
 public:
  using Item = HTREEITEM;

  void Create(Window& parent, Form& form, const Place& place);
  // The indent of a level, in design pixels.
  void SetIndent(int pixels);

  // Appends a node as the last child of parent (null: a top-level node),
  // carrying a number of the caller's.
  Item Add(Item parent, const std::string& text, LPARAM data = 0);
  // Null when nothing is selected.
  Item Selected() const;
  void Select(Item item);
  Item Parent(Item item) const;
  Item FirstChild(Item item) const;  // null item: the first top-level node
  Item NextSibling(Item item) const;
  std::string ItemText(Item item) const;
  LPARAM Data(Item item) const;

  // A left-button click on a node's label or icon. The node is selected
  // before this runs; clicks on a button, on the lines or on free space do
  // not count, nor does moving the selection with the keyboard.
  std::function<void()> OnClick;
  LRESULT Notify(UINT code, LPARAM lParam) override;

 protected:
  void ApplyDpi(int dpi) override;

 private:
  Item HitItem(POINT screenPoint) const;
  int designIndent_ = 0;  // 0: the control's own
};

}  // namespace forms
