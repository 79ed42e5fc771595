/*
 * Builds the suggestion combo from a text box and a drop button, and creates on first need a
 * transient popup holding a wxDataViewCtrl backed by a CzelAutoDataModel. LoadList merges the
 * fixed entries of m_oConst into the remembered list m_oDb, and FillList filters m_oDb into the
 * "Result" tree m_oResult that the model shows. A row index maps back to its entry through
 * m_oResult. Keys in the box or popup and clicks in the list end in MoveSelection, ClickCell or
 * ActivateRow, with m_nPopup tracking whether the popup is open. m_bTyping tells typing apart from
 * text set by code, so that only typing filters the list and opens it.
 */
#include "zel-lib/src/zelComboAuto.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/renderer.h>
#include <wx/sizer.h>

#include <unicode/uchar.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "zel-lib/src/zelAutoDataModel.h"
#include "zel-lib/src/zelComboAutoPopup.h"
#include "zel-lib/src/zelComboHost.h"
#include "zel-lib/src/zelDlgForComboAuto.h"

using Strata::CTcpDataTreeItem;

wxDEFINE_EVENT(zelEVT_COMBO_AUTO_SELECTED, wxCommandEvent);

namespace {
std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

std::string TrimEnd(std::string s)
{
    // When nothing but white space is left, or the string is empty, find_last_not_of gives npos
    // and npos + 1 wraps to 0, so the whole string goes: "Anna \n" becomes "Anna", and "   "
    // becomes "".
    s.erase(s.find_last_not_of(" \t\r\n") + 1);
    return s;
}

// Width in pixels of the "edit" and "del" columns.
const int kCellWidth = 40;

// The drop button, drawn by the platform's renderer as a combo box draws its own, as high
// as the text box beside it. A click reaches the combo as a button event.
class CDropButton : public wxWindow {
public:
    explicit CDropButton(wxWindow* pParent)
        : wxWindow(pParent, wxID_ANY, wxDefaultPosition, wxSize(22, -1), wxBORDER_NONE,
                   "ComboAutoButton")
    {
        // wxAutoBufferedPaintDC needs this style; the paint handler clears the whole area itself.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            // The parent's colour fills what the native button shape leaves uncovered, so the
            // corners match the panel.
            dc.SetBackground(GetParent()->GetBackgroundColour());
            dc.Clear();
            wxRendererNative::Get().DrawComboBoxDropButton(this, dc, GetClientRect(),
                                                           m_bPressed ? int(wxCONTROL_PRESSED) : 0);
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
            m_bPressed = true;
            Refresh();
        });
        // The button event is sent on release, and only after a press on this window.
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
            if (!m_bPressed)
                return;
            m_bPressed = false;
            Refresh();
            // The event carries the button's id and is processed by this window's own handlers,
            // where the combo's constructor bound OnButton.
            wxCommandEvent evt(wxEVT_BUTTON, GetId());
            evt.SetEventObject(this);
            ProcessWindowEvent(evt);
        });
    }
    // Keeps the button out of keyboard navigation, so the focus stays with the text box.
    bool AcceptsFocus() const override { return false; }

private:
    bool m_bPressed = false;
};

// The list's cells: text, and a click on one is a click on that cell of the combo's list.
// The native list hands a click on an activatable cell to its renderer and keeps the mouse
// events to itself, so the cells report the clicks.
class CCellRenderer : public wxDataViewCustomRenderer {
public:
    // The activatable mode makes the native list call ActivateCell on a click; fnClick gets the
    // item and the model column.
    explicit CCellRenderer(std::function<void(const wxDataViewItem&, unsigned)> fnClick)
        : wxDataViewCustomRenderer("string", wxDATAVIEW_CELL_ACTIVATABLE),
          m_fnClick(std::move(fnClick))
    {
    }
    bool SetValue(const wxVariant& value) override
    {
        m_sText = value.GetString();
        return true;
    }
    bool GetValue(wxVariant& value) const override
    {
        value = m_sText;
        return true;
    }
    // An empty cell is measured as "M", so an empty row still gets the height of a text line.
    wxSize GetSize() const override { return GetTextExtent(m_sText.empty() ? "M" : m_sText); }
    bool Render(wxRect rect, wxDC* pDC, int nState) override
    {
        RenderText(m_sText, 0, rect, pDC, nState);
        return true;
    }
    bool ActivateCell(const wxRect& WXUNUSED(rc), wxDataViewModel* WXUNUSED(pModel),
                      const wxDataViewItem& item, unsigned int nCol,
                      const wxMouseEvent* WXUNUSED(pMouse)) override
    {
        m_fnClick(item, nCol);
        // True tells the list that the activation was handled.
        return true;
    }

private:
    std::function<void(const wxDataViewItem&, unsigned)> m_fnClick;
    wxString m_sText;
};
}  // namespace

CzelComboAuto::CzelComboAuto(wxWindow* pParent, wxWindowID nId, const std::string& sKey,
                             const CTcpDataTreeItem& oSettings, IzelComboHost& oHost)
    : wxPanel(pParent, nId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
              wxString::FromUTF8("ComboAuto_" + sKey)),
      m_sKey(sKey),
      m_oHost(oHost)
{
    // Copied, so the caller's tree need not outlive the combo.
    m_oSettings.CopyFrom(&oSettings);
    m_oConst.SetName("AutoCompleteConst");
    m_oDb.SetName("AutoCompleteDb");
    // SetRows expects a tree of this name.
    m_oResult.SetName("Result");

    // With wxTE_PROCESS_ENTER, Enter stays inside the box (see OnTextEnter).
    m_pText = new wxTextCtrl(this, kIdText, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_PROCESS_ENTER, wxDefaultValidator, "ComboAutoText");
    m_pButton = new CDropButton(this);
    auto* pSizer = new wxBoxSizer(wxHORIZONTAL);
    pSizer->Add(m_pText, 1, wxALIGN_CENTER_VERTICAL);
    // The text stretches across the row; the button keeps its width of 22 and takes the row's
    // height.
    pSizer->Add(m_pButton, 0, wxEXPAND);
    SetSizer(pSizer);

    m_pButton->Bind(wxEVT_BUTTON, &CzelComboAuto::OnButton, this);
    // Key-down comes before the text change, so OnKeyDown has set m_bTyping by the time OnText
    // runs.
    m_pText->Bind(wxEVT_KEY_DOWN, &CzelComboAuto::OnKeyDown, this);
    m_pText->Bind(wxEVT_TEXT, &CzelComboAuto::OnText, this);
    m_pText->Bind(wxEVT_TEXT_ENTER, &CzelComboAuto::OnTextEnter, this);
}

CzelComboAuto::~CzelComboAuto()
{
    if (m_pPopup)
        m_pPopup->Destroy();
}

// --- the lists ------------------------------------------------------------------------

void CzelComboAuto::LoadList()
{
    // The host leaves the list untouched when none is kept, so without this clear the old entries
    // would stay.
    m_oDb.Clear();
    m_oHost.LoadList(m_sKey, &m_oDb);
    // The host may have renamed the root; the name is set again.
    m_oDb.SetName("AutoCompleteDb");
    const CTcpDataTreeItem* pCols = m_oSettings.FindChild("Cols");
    // Each fixed entry is found by its "name" text or added, then gets the fixed value of every
    // column in Cols; fields outside Cols keep their remembered values. Without Cols, a fixed
    // entry not yet remembered is added with no fields.
    for (const CTcpDataTreeItem* pFixed = m_oConst.GetFirstChild(); pFixed;
         pFixed = pFixed->GetNext()) {
        const std::string sName = pFixed->GetChildText("name");
        CTcpDataTreeItem* pEntry = m_oDb.FindChild(sName);
        if (!pEntry)
            pEntry = m_oDb.AddChild(sName);
        for (const CTcpDataTreeItem* pCol = pCols ? pCols->GetFirstChild() : nullptr; pCol;
             pCol = pCol->GetNext())
            pEntry->SetChildText(pCol->GetName(), pFixed->GetChildText(pCol->GetName()));
    }
}

bool CzelComboAuto::RememberValue()
{
    const std::string sText = TrimEnd(Utf8(m_pText->GetValue()));
    // Characters are counted, not bytes: "Zoë" (three characters, four bytes) passes, "ab" does
    // not. A name that is already listed is not added again.
    if (wxString::FromUTF8(sText).length() < 3 || m_oDb.FindChild(sText))
        return false;
    // The new entry has only a "name" field, and the whole list is saved at once.
    m_oDb.AddChild(sText)->SetChildText("name", sText);
    m_oHost.SaveList(m_sKey, m_oDb);
    return true;
}

void CzelComboAuto::SetValue(const wxString& sText)
{
    // ChangeValue sends no wxEVT_TEXT, and with m_bTyping cleared OnText would stop anyway, so the
    // list is neither filtered nor opened.
    m_bTyping = false;
    m_pText->ChangeValue(sText);
}

wxString CzelComboAuto::GetValue() const
{
    return m_pText->GetValue();
}

wxString CzelComboAuto::Lower(const wxString& s) const
{
    wxString sOut;
    sOut.reserve(s.length());
    // ICU u_tolower maps each code point to one, so the output is as long as the input: "ÄB"
    // becomes "äb".
    for (const wxUniChar c : s)
        sOut += wxUniChar(static_cast<wxUint32>(u_tolower(static_cast<UChar32>(c.GetValue()))));
    return sOut;
}

void CzelComboAuto::FillList(const wxString& sPrefix)
{
    if (!m_pModel)
        return;
    // The box's text as it stands, untrimmed; OnText passes a trimmed prefix.
    const wxString sCurrent = Lower(m_pText->GetValue());
    const wxString sP = Lower(sPrefix);
    m_oResult.Clear();
    m_oResult.SetName("Result");
    const CTcpDataTreeItem* pCols = m_oSettings.FindChild("Cols");
    int nRows = 0;
    int nSelect = -1;
    for (const CTcpDataTreeItem* pEntry = m_oDb.GetFirstChild(); pEntry;
         pEntry = pEntry->GetNext()) {
        const wxString sName = wxString::FromUTF8(pEntry->GetName());
        const wxString k = Lower(sName);
        if (!sP.empty() && !k.StartsWith(sP))
            continue;
        // Example: with entries "Anna", "Mia", "Mike" and "mi" in the box, FillList("") keeps all
        // three and selects row 1 ("Mia"); FillList("mi") keeps "Mia" and "Mike" and selects row
        // 0. An empty box matches every name, so row 0 is selected.
        if (nSelect < 0 && k.StartsWith(sCurrent))
            nSelect = nRows;
        CTcpDataTreeItem* pRow = m_oResult.AddChild("Row");
        // The index counts only the entries kept, so it runs 0, 1, 2 ... with no gaps.
        pRow->SetAttr("id", std::to_string(nRows));
        pRow->SetChildText("id", std::to_string(nRows));
        for (const CTcpDataTreeItem* pCol = pCols ? pCols->GetFirstChild() : nullptr; pCol;
             pCol = pCol->GetNext()) {
            const std::string sField = pCol->GetName();
            std::string sValue = pEntry->GetChildText(sField);
            // A non-empty password is shown as six asterisks whatever its length; an empty one
            // stays empty.
            if (sField == "passwd" && !sValue.empty())
                sValue = "******";
            pRow->SetChildText(sField, sValue);
        }
        // Fixed entries get empty "edit" and "del" cells. OnListMotion shows the hand only over
        // non-empty cells, and ClickCell checks m_oConst itself.
        const bool bFixed = m_oConst.FindChild(pEntry->GetName()) != nullptr;
        pRow->SetChildText("edit", bFixed ? "" : "edit");
        pRow->SetChildText("del", bFixed ? "" : "del");
        ++nRows;
    }
    // The model learns the new row count before any item is fetched from it.
    m_pModel->SetRows(m_oResult);
    if (nRows > 0) {
        // When no row matches the box's text, nSelect is still -1 and row 0 is selected.
        const wxDataViewItem item = m_pModel->GetItem(static_cast<unsigned>(std::max(0, nSelect)));
        m_pList->SetCurrentItem(item);
        m_pList->Select(item);
    }
}

int CzelComboAuto::GetSelectedRow() const
{
    if (!m_pList || !m_pModel)
        return -1;
    const wxDataViewItem item = m_pList->GetSelection();
    // GetRow turns the list's item into its row index.
    return item.IsOk() ? static_cast<int>(m_pModel->GetRow(item)) : -1;
}

// --- the popup ------------------------------------------------------------------------

void CzelComboAuto::CreatePopup()
{
    // The popup, list and model are made once and kept; each later opening only fills the list
    // again.
    if (m_pPopup)
        return;
    // The callback resets the state when a click outside closes the popup, so the next ShowPopup
    // is not refused.
    m_pPopup = new CzelComboAutoPopup(this, [this] { m_nPopup = kHidden; });
    m_pList = new wxDataViewCtrl(m_pPopup, wxID_ANY, wxDefaultPosition,
                                 wxSize(kPopupWidth, kPopupHeight), wxDV_SINGLE | wxDV_ROW_LINES,
                                 wxDefaultValidator, wxString::FromUTF8("ComboAutoList_" + m_sKey));
    // The model starts with one reference; AssociateModel adds one and the DecRef below drops the
    // first, so the list alone holds the model and m_pModel lives as long as m_pList.
    m_pModel = new CzelAutoDataModel;
    // The click is handled once the list is done with it: it may close the popup or show
    // a dialog.
    const auto fnClick = [this](const wxDataViewItem& item, unsigned nModelCol) {
        // Row and column name are read at the click and captured by value; the deferred call does
        // not use the item.
        const unsigned nRow = m_pModel->GetRow(item);
        const std::string sColumn = m_pModel->GetColumnName(nModelCol);
        CallAfter([this, nRow, sColumn] { ClickCell(nRow, sColumn); });
    };
    const auto addColumn = [&](const std::string& sField, const wxString& sTitle, int nWidth) {
        // The model column is the count before the column is added, so model and list columns line
        // up: with two Cols, "edit" is column 2 and "del" column 3.
        const unsigned nCol = m_pModel->GetColumnCount();
        m_pModel->AddColumn(sField);
        m_pList->AppendColumn(new wxDataViewColumn(sTitle, new CCellRenderer(fnClick), nCol, nWidth,
                                                   wxALIGN_LEFT, 0));
    };
    if (const CTcpDataTreeItem* pCols = m_oSettings.FindChild("Cols")) {
        for (const CTcpDataTreeItem* pCol = pCols->GetFirstChild(); pCol; pCol = pCol->GetNext()) {
            // atoi gives 0 for a missing or non-numeric Width, and such a column gets 100 pixels.
            const int nWidth = std::atoi(pCol->GetAttr("Width").c_str());
            addColumn(pCol->GetName(), wxString::FromUTF8(pCol->GetText()),
                      nWidth > 0 ? nWidth : 100);
        }
    }
    // "edit" and "del" are the last two columns, which the model draws in blue.
    for (const char* szCell : {"edit", "del"})
        addColumn(szCell, szCell, kCellWidth);
    m_pList->AssociateModel(m_pModel);
    m_pModel->DecRef();
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pList, 1, wxEXPAND);
    m_pPopup->SetSizer(pSizer);
    m_pPopup->SetSize(kPopupWidth, kPopupHeight);

    // The list's mouse events arrive at its main window, not at the control.
    m_pList->GetMainWindow()->Bind(wxEVT_MOTION, &CzelComboAuto::OnListMotion, this);
    m_pList->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &CzelComboAuto::OnListActivated, this);
    // The open popup holds the keyboard: the keys meant for the list are handled as in the
    // box, and the characters typed are put into the box.
    m_pPopup->Bind(wxEVT_CHAR_HOOK, &CzelComboAuto::OnPopupKey, this);
    // Characters are caught on the list and on its main window alike, whichever of them has the
    // focus.
    m_pList->Bind(wxEVT_CHAR, &CzelComboAuto::OnPopupChar, this);
    m_pList->GetMainWindow()->Bind(wxEVT_CHAR, &CzelComboAuto::OnPopupChar, this);
    // m_pModel exists now, so this first fill is not skipped.
    FillList(wxEmptyString);
}

void CzelComboAuto::ShowPopup()
{
    if (m_nPopup != kHidden)
        return;
    // kShowing holds from here until the popup is up, so a call arriving in between returns at
    // once.
    m_nPopup = kShowing;
    CreatePopup();
    // Below the control, or above it when the screen has no room below; left-aligned
    // with it unless that runs off the right edge of the screen.
    const wxRect rc = GetScreenRect();
    int nDisplay = wxDisplay::GetFromWindow(this);
    const wxRect screen =
        wxDisplay(nDisplay == wxNOT_FOUND ? 0u : unsigned(nDisplay)).GetGeometry();
    int x = rc.GetLeft();
    if (x + kPopupWidth > screen.GetRight())
        x = std::max(screen.GetLeft(), rc.GetRight() - kPopupWidth);
    int y = rc.GetBottom() + 1;
    // Example: on a screen 1080 high, a control whose bottom is at 900 leaves 179 < 300 pixels, so
    // the popup goes 300 pixels above the control's top.
    if (screen.GetBottom() - rc.GetBottom() < kPopupHeight)
        y = rc.GetTop() - kPopupHeight;
    m_pPopup->Position(wxPoint(x, y), wxSize(0, 0));
    // The text box is the window given the focus, so typing goes on in the box.
    m_pPopup->Popup(m_pText);
    m_nPopup = kShown;
}

void CzelComboAuto::HidePopup()
{
    // Dismiss is called only for an open popup; the state is reset in every case.
    if (m_pPopup && m_nPopup != kHidden)
        m_pPopup->Dismiss();
    m_nPopup = kHidden;
}

// --- choosing, editing, deleting ------------------------------------------------------

CTcpDataTreeItem* CzelComboAuto::EntryOfRow(unsigned nRow)
{
    unsigned i = 0;
    // The nth "Row" child is row n. The entry is found by the row's "name" text, which the rows
    // hold only when "name" is one of the Cols. A row past the end gives null.
    for (const CTcpDataTreeItem* pRow = m_oResult.FindChild("Row"); pRow;
         pRow = pRow->FindNext("Row"), ++i)
        if (i == nRow)
            return m_oDb.FindChild(pRow->GetChildText("name"));
    return nullptr;
}

void CzelComboAuto::ClickCell(unsigned nRow, const std::string& sColumn)
{
    CTcpDataTreeItem* pEntry = EntryOfRow(nRow);
    if (!pEntry)
        return;
    // A click on "edit" or "del" of a fixed entry, or on "edit" when no editor class is set, falls
    // through and chooses the row.
    if ((sColumn == "edit" || sColumn == "del") && !m_oConst.FindChild(pEntry->GetName())) {
        if (sColumn == "edit" && !m_sEditorClass.empty()) {
            EditEntry(pEntry);
            return;
        }
        if (sColumn == "del") {
            DeleteEntry(pEntry);
            return;
        }
    }
    ActivateRow(nRow);
}

void CzelComboAuto::ActivateRow(unsigned nRow)
{
    CTcpDataTreeItem* pEntry = EntryOfRow(nRow);
    if (!pEntry)
        return;
    ChooseEntry(wxString::FromUTF8(pEntry->GetChildText("name")), pEntry);
    // The entry is chosen first, so the parent handles the choice before the popup closes.
    HidePopup();
}

void CzelComboAuto::ChooseEntry(const wxString& sText, CTcpDataTreeItem* pEntry)
{
    m_bTyping = false;
    SetValue(sText);
    wxCommandEvent evt(zelEVT_COMBO_AUTO_SELECTED, GetId());
    evt.SetEventObject(this);
    // The pointer is into m_oDb and holds only until the list is loaded again or the entry is
    // removed.
    evt.SetClientData(pEntry);
    evt.SetString(sText);
    // The parent handles the event at once; a combo without a parent sends nothing.
    if (GetParent())
        GetParent()->GetEventHandler()->ProcessEvent(evt);
}

void CzelComboAuto::EditEntry(CTcpDataTreeItem* pEntry)
{
    // The popup is closed before the modal dialog opens.
    HidePopup();
    CzelDlgForComboAuto* pDlg =
        CzelDlgForComboAuto::Create(m_sEditorClass, this, m_oSettings, m_oHost);
    // An unknown editor class gives no dialog, and nothing is done.
    if (!pDlg)
        return;
    pDlg->Init(pEntry);
    const int nAnswer = m_oHost.ShowModal(pDlg);
    pDlg->Destroy();
    // Only Save keeps the change. The whole list is saved, then read again, so the fixed values
    // are merged in once more.
    if (nAnswer != CzelDlgForComboAuto::kIdSave)
        return;
    m_oHost.SaveList(m_sKey, m_oDb);
    LoadList();
}

void CzelComboAuto::DeleteEntry(CTcpDataTreeItem* pEntry)
{
    HidePopup();
    const wxString sName = wxString::FromUTF8(pEntry->GetName());
    // The question names the entry; No leaves the list as it is.
    if (!m_oHost.AskYesNo(m_oHost.TextWith("msg-Check-del", sName), m_oHost.Text("lbl-del"), this))
        return;
    // pEntry is not used after it leaves the list; the list is saved and read again.
    pEntry->Remove();
    m_oHost.SaveList(m_sKey, m_oDb);
    LoadList();
}

void CzelComboAuto::MoveSelection(int nStep)
{
    const int nCount = static_cast<int>(m_pModel->GetCount());
    if (nCount == 0)
        return;
    // The new row is clamped to the list: with no selection (-1), a step of 1 gives row 0; with 3
    // rows and row 2 selected, Down stays on row 2.
    const int nRow = std::max(0, std::min(nCount - 1, GetSelectedRow() + nStep));
    const wxDataViewItem item = m_pModel->GetItem(static_cast<unsigned>(nRow));
    m_pList->SetCurrentItem(item);
    m_pList->Select(item);
    m_pList->EnsureVisible(item);
}

// --- events ---------------------------------------------------------------------------

void CzelComboAuto::OnButton(wxCommandEvent& WXUNUSED(event))
{
    // The button toggles the popup.
    if (m_nPopup != kHidden) {
        HidePopup();
        return;
    }
    CreatePopup();
    // Read again before the fill, as the list may have changed since the popup was filled at its
    // creation.
    RefreshList();
    FillList(wxEmptyString);
    ShowPopup();
}

void CzelComboAuto::RefreshList()
{
    // The list may have changed since the box was made (a sync run keeps the account it
    // used); a list that cannot be read now leaves the one shown before.
    try {
        LoadList();
    } catch (const std::exception&) {
    }
}

void CzelComboAuto::OnKeyDown(wxKeyEvent& event)
{
    // The keys act on the list only when the popup is open and its model exists.
    const bool bShown = m_nPopup != kHidden && m_pModel;
    switch (event.GetKeyCode()) {
        case WXK_TAB:
            // Tab is not skipped, so the combo moves the focus itself, also when the key came
            // through the popup.
            Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                                       : wxNavigationKeyEvent::IsForward);
            return;
        case WXK_DOWN:
            if (bShown) {
                MoveSelection(1);
            } else {
                // Down with the popup closed acts as the button: reload, fill with every entry,
                // show.
                wxCommandEvent press(wxEVT_BUTTON);
                OnButton(press);
            }
            return;
        case WXK_UP:
            if (bShown)
                MoveSelection(-1);
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            // Enter without a selected row does nothing, and is never passed on.
            if (bShown && GetSelectedRow() >= 0)
                ActivateRow(static_cast<unsigned>(GetSelectedRow()));
            return;
        case WXK_ESCAPE:
            if (bShown) {
                HidePopup();
                return;
            }
            // Escape with the popup closed is passed on, so the dialog can handle it.
            event.Skip();
            return;
        default:
            // Marks the coming text change as typed, so OnText filters; the skip lets the box
            // handle the key.
            m_bTyping = true;
            event.Skip();
    }
}

void CzelComboAuto::OnPopupKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
        case WXK_TAB:
        case WXK_DOWN:
        case WXK_UP:
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
        case WXK_ESCAPE:
            OnKeyDown(event);
            // After Tab, or once the popup has closed, the focus goes back to the box.
            if (event.GetKeyCode() == WXK_TAB || m_nPopup == kHidden)
                m_pText->SetFocus();
            return;
        default:
            // DoAllowNextEvent lets the key go on to make the wxEVT_CHAR that OnPopupChar forwards
            // to the box.
            event.DoAllowNextEvent();
            event.Skip();
    }
}

void CzelComboAuto::OnPopupChar(wxKeyEvent& event)
{
    m_bTyping = true;
    // The box may have selected its whole text when the popup gave it the focus back;
    // typing goes on at the caret.
    const long nCaret = m_pText->GetInsertionPoint();
    m_pText->SetSelection(nCaret, nCaret);
    // The key typed into the box makes a wxEVT_TEXT with m_bTyping set, which filters the list
    // again. The event is not skipped, so the list does not act on the key itself.
    m_pText->EmulateKeyPress(event);
}

void CzelComboAuto::OnTextEnter(wxCommandEvent& WXUNUSED(event))
{
    // Handled in OnKeyDown; Enter in the box never presses the dialog's default button.
}

void CzelComboAuto::OnText(wxCommandEvent& event)
{
    // Skipped first, so the parent sees every change of the text, also those made by code.
    event.Skip();
    if (!m_bTyping)
        return;
    CreatePopup();
    // The list is read again only when the popup opens, not on each key while it is open.
    if (m_nPopup == kHidden)
        RefreshList();
    wxString sText = m_pText->GetValue();
    // Trimmed at both ends: "  mi " filters by "mi".
    sText.Trim(true).Trim(false);
    FillList(sText);
    // An empty text, or one that matches no entry, closes the popup.
    if (!sText.empty() && m_pModel->GetCount() > 0)
        ShowPopup();
    else
        HidePopup();
    // The next change must again come from typing to filter.
    m_bTyping = false;
}

void CzelComboAuto::OnListMotion(wxMouseEvent& event)
{
    event.Skip();
    wxDataViewItem item;
    wxDataViewColumn* pCol = nullptr;
    m_pList->HitTest(event.GetPosition(), item, pCol);
    bool bHand = false;
    if (item.IsOk()) {
        // The row under the mouse is selected, so Enter acts on it.
        m_pList->SetCurrentItem(item);
        m_pList->Select(item);
        if (pCol) {
            // The model column is used, as the list's display order may differ from the model's.
            const std::string sColumn = m_pModel->GetColumnName(pCol->GetModelColumn());
            const unsigned nRow = m_pModel->GetRow(item);
            bHand = (sColumn == "edit" || sColumn == "del") &&
                    !m_pModel->GetRowText(nRow, sColumn).empty();
        }
    }
    // wxNullCursor brings back the list's own cursor.
    m_pList->GetMainWindow()->SetCursor(bHand ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
}

void CzelComboAuto::OnListActivated(wxDataViewEvent& event)
{
    // A double click has chosen the row with its first click already.
    if (event.GetItem().IsOk() && m_nPopup != kHidden)
        ActivateRow(m_pModel->GetRow(event.GetItem()));
}
