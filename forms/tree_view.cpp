#include "forms/tree_view.h"

namespace forms {

void TreeView::Create(Window& parent, Form& form, const Place& place) {
  CreateControl(parent, form, WC_TREEVIEWA, TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | WS_TABSTOP,
                WS_EX_CLIENTEDGE, place, "");
}

void TreeView::SetIndent(int pixels) {
  designIndent_ = pixels;
  const int dpi = OwnerForm() ? OwnerForm()->Dpi() : kDesignDpi;
  SendMessageA(Handle(), TVM_SETINDENT, static_cast<WPARAM>(ScaleForDpi(pixels, dpi)), 0);
}

void TreeView::ApplyDpi(int dpi) {
  Control::ApplyDpi(dpi);
  if (designIndent_ > 0)
    SendMessageA(Handle(), TVM_SETINDENT, static_cast<WPARAM>(ScaleForDpi(designIndent_, dpi)), 0);
}

TreeView::Item TreeView::Add(Item parent, const std::string& text, LPARAM data) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent ? parent : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<char*>(text.c_str());
  insert.item.lParam = data;
  return reinterpret_cast<Item>(SendMessageA(Handle(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

TreeView::Item TreeView::Selected() const {
  return reinterpret_cast<Item>(SendMessageA(Handle(), TVM_GETNEXTITEM, TVGN_CARET, 0));
}

void TreeView::Select(Item item) { SendMessageA(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }

TreeView::Item TreeView::Parent(Item item) const {
  return reinterpret_cast<Item>(SendMessageA(Handle(), TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
}

TreeView::Item TreeView::FirstChild(Item item) const {
  return reinterpret_cast<Item>(SendMessageA(Handle(), TVM_GETNEXTITEM, item ? TVGN_CHILD : TVGN_ROOT,
                                             reinterpret_cast<LPARAM>(item)));
}

TreeView::Item TreeView::NextSibling(Item item) const {
  return reinterpret_cast<Item>(SendMessageA(Handle(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
}

std::string TreeView::ItemText(Item item) const {
  // The control tells no text length: grow the buffer until the text fits.
  std::string text(256, '\0');
  while (true) {
    TVITEMA query{};
    query.mask = TVIF_TEXT | TVIF_HANDLE;
    query.hItem = item;
    query.pszText = text.data();
    query.cchTextMax = static_cast<int>(text.size());
    if (!SendMessageA(Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query))) return {};
    const size_t length = std::char_traits<char>::length(text.c_str());
    if (length + 1 < text.size() || text.size() >= (1u << 20)) {
      text.resize(length);
      return text;
    }
    text.assign(text.size() * 4, '\0');
  }
}

LPARAM TreeView::Data(Item item) const {
  TVITEMA query{};
  query.mask = TVIF_PARAM | TVIF_HANDLE;
  query.hItem = item;
  return SendMessageA(Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query)) ? query.lParam : 0;
}

TreeView::Item TreeView::HitItem(POINT screenPoint) const {
  TVHITTESTINFO hit{};
  hit.pt = screenPoint;
  ScreenToClient(Handle(), &hit.pt);
  SendMessageA(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  return (hit.flags & TVHT_ONITEM) ? hit.hItem : nullptr;
}

LRESULT TreeView::Notify(UINT code, LPARAM) {
  if (code != static_cast<UINT>(NM_CLICK)) return 0;
  // The control reports the click before it moves the selection, and also for
  // clicks beside any node: the point of the click decides which node it was.
  const DWORD position = GetMessagePos();
  const POINT point{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  Item item = HitItem(point);
  if (!item) return 0;
  Select(item);
  if (OnClick) OnClick();
  return 0;
}

}  // namespace forms
