/*
 * Builds the category tree control: the constructor loads three icons scaled to 16 pixels and, in
 * check mode, draws two check box bitmaps as state images. AddCategoryItem hangs a
 * CqpTreeCategoryData with the category pointer and key on each new item, and makes the item the
 * root when no parent is given. Key lookup, icon updates and every walk over the items share one
 * depth-first recursion, ForEachBelow, reached through ForEachItem. Check marks live in the wx
 * item state, so IsChecked and SetChecked do nothing outside check mode.
 */
#include "ui/qpTreeCategory.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>

#include "store/vhCategories.h"
#include "ui/qpTreeCategoryData.h"
#include "ui/vhIds.h"
#include "wxExt/src/wxExtResources.h"

namespace {
const int kIconSize = 16;

// Draws the native check box into a white 16-pixel bitmap, inset by one pixel on each side (a 14
// by 14 rect at 1,1); selecting wxNullBitmap at the end releases the bitmap from the DC before it
// is returned.
wxBitmap CheckBitmap(wxWindow* pWindow, bool bChecked)
{
    wxBitmap bmp(kIconSize, kIconSize);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxRendererNative::Get().DrawCheckBox(pWindow, dc, wxRect(1, 1, kIconSize - 2, kIconSize - 2),
                                         bChecked ? int(wxCONTROL_CHECKED) : 0);
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

// A missing resource becomes a blank 16-pixel bitmap, so each Add still fills its slot and the
// later indexes keep their meaning; any other size is rescaled, e.g. a 32 by 32 icon is shrunk to
// 16 by 16.
wxBitmap Icon(const char* szName)
{
    wxBitmap bmp = g_wxExt_GetBitmap(szName);
    if (!bmp.IsOk())
        return wxBitmap(kIconSize, kIconSize);
    if (bmp.GetWidth() != kIconSize || bmp.GetHeight() != kIconSize)
        bmp = wxBitmap(bmp.ConvertToImage().Scale(kIconSize, kIconSize, wxIMAGE_QUALITY_HIGH));
    return bmp;
}
}  // namespace

CqpTreeCategory::CqpTreeCategory(wxWindow* pParent, bool bCheckMode)
    : wxTreeCtrl(pParent, ID_vhCATEGORY_CHANGED, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE, wxDefaultValidator,
                 "TreeCategory"),
      m_bCheckMode(bCheckMode)
{
    // The order of the three Add calls gives the indexes 0, 1 and 2 that kIconClosed, kIconOpened
    // and kIconTrash name; AssignImageList gives the list to the control to own.
    auto* pIcons = new wxImageList(kIconSize, kIconSize, true, 3);
    pIcons->Add(Icon("BOOK-CLOSED"));
    pIcons->Add(Icon("BOOK-OPENED"));
    pIcons->Add(Icon("TRASH"));
    AssignImageList(pIcons);
    if (bCheckMode) {
        // State images 0 and 1 match kStateUnchecked and kStateChecked, the values SetItemState is
        // given below.
        auto* pStates = new wxImageList(kIconSize, kIconSize, true, 2);
        pStates->Add(CheckBitmap(this, false));
        pStates->Add(CheckBitmap(this, true));
        AssignStateImageList(pStates);
    }
}

wxTreeItemId CqpTreeCategory::AddCategoryItem(const wxTreeItemId& parent, const wxString& sLabel,
                                              Strata::CTcpDataTreeItem* pCategory,
                                              const std::string& sKey)
{
    auto* pData = new CqpTreeCategoryData(pCategory, sKey);
    // Without a valid parent the item becomes the root, so the first item of a fill is made with
    // an invalid id; every item starts with the closed book, and the control owns pData.
    const wxTreeItemId item = parent.IsOk() ? AppendItem(parent, sLabel, kIconClosed, -1, pData)
                                            : AddRoot(sLabel, kIconClosed, -1, pData);
    if (m_bCheckMode)
        SetItemState(item, kStateUnchecked);
    return item;
}

std::string CqpTreeCategory::GetItemKey(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return std::string();
    // The cast relies on every item having been made by AddCategoryItem; an item without data
    // yields an empty key, the same as an invalid id.
    const auto* pData = static_cast<const CqpTreeCategoryData*>(GetItemData(item));
    return pData ? pData->m_sKey : std::string();
}

void CqpTreeCategory::ForEachBelow(const wxTreeItemId& item,
                                   const std::function<void(const wxTreeItemId&)>& fn) const
{
    wxTreeItemIdValue cookie;
    // Pre-order: fn sees each child before its descendants, the order the tree shows when fully
    // expanded.
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk();
         child = GetNextChild(item, cookie)) {
        fn(child);
        ForEachBelow(child, fn);
    }
}

void CqpTreeCategory::ForEachItem(const std::function<void(const wxTreeItemId&)>& fn) const
{
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk())
        return;
    fn(root);
    ForEachBelow(root, fn);
}

wxTreeItemId CqpTreeCategory::FindItemByKey(const std::string& sKey) const
{
    wxTreeItemId found;
    // The walk does not stop at a match; the found check keeps the first item in depth-first order
    // when keys repeat.
    ForEachItem([&](const wxTreeItemId& item) {
        if (!found.IsOk() && GetItemKey(item) == sKey)
            found = item;
    });
    return found;
}

void CqpTreeCategory::SetIcons(bool bSubCategories)
{
    // The trash item keeps the bin whether it is part of the shown selection or not.
    const auto iconOf = [this](const wxTreeItemId& item, bool bOpen) {
        if (GetItemKey(item) == g_szCategoryTrashKey)
            return static_cast<int>(kIconTrash);
        return static_cast<int>(bOpen ? kIconOpened : kIconClosed);
    };
    // Every item is reset to the closed book first, so the item that was selected before loses its
    // open book.
    ForEachItem([&](const wxTreeItemId& item) { SetItemImage(item, iconOf(item, false)); });
    const wxTreeItemId sel = GetSelection();
    // With nothing selected every book stays closed.
    if (!sel.IsOk())
        return;
    SetItemImage(sel, iconOf(sel, true));
    if (bSubCategories)
        ForEachBelow(sel,
                     [&](const wxTreeItemId& item) { SetItemImage(item, iconOf(item, true)); });
}

bool CqpTreeCategory::IsChecked(const wxTreeItemId& item) const
{
    // Outside check mode an item never counts as checked, whatever state it holds.
    return m_bCheckMode && item.IsOk() && GetItemState(item) == kStateChecked;
}

void CqpTreeCategory::SetChecked(const wxTreeItemId& item, bool bChecked)
{
    if (m_bCheckMode && item.IsOk())
        SetItemState(item, bChecked ? kStateChecked : kStateUnchecked);
}
