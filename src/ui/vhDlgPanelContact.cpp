/*
 * Builds the contact pages of a record editor on CvhDlgPanelContent. The first page holds names,
 * phones, e-mail, birthday and the photo; a home page and a work page each add an address panel;
 * an attachments page comes last. Build keeps each one-line box with its field name in m_boxes, so
 * Save can write them all in a loop. The photo lives in m_oPhoto, copied from the record at
 * construction. The photo button's menu changes, saves or deletes it, and Save passes the photo on
 * only when m_bPhotoChanged is set (as null after a delete).
 */
#include "ui/vhDlgPanelContact.h"

#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stattext.h>

#include <algorithm>

#include "store/vhGlobals.h"
#include "store/vhPhotoThumbnail.h"
#include "ui/vhModal.h"
#include "ui/vhPanelAddress.h"
#include "wxExt/src/wxExtResources.h"
#include "zel-lib/src/zelComboAuto.h"

using Strata::CTcpDataTreeItem;

namespace {
// The photo is shown within an 80 by 80 square, on a button 8 pixels larger each way.
constexpr int kPhotoSide = 80;

// Returns the record's field tree under Row/row_data_tree, or an empty static item when either
// level is missing, so callers can look up children without null checks.
const CTcpDataTreeItem& FieldsOf(const CTcpDataTreeItem& oRecord)
{
    static const CTcpDataTreeItem s_none;
    const CTcpDataTreeItem* pRow = oRecord.FindChild("Row");
    const CTcpDataTreeItem* pFields = pRow ? pRow->FindChild("row_data_tree") : nullptr;
    return pFields ? *pFields : s_none;
}
}  // namespace

CvhDlgPanelContact::CvhDlgPanelContact(wxWindow* pParent, CTcpDataTreeItem& oRecord)
    : CvhDlgPanelContent(pParent, oRecord, "Contact")
{
    m_oPhoto.SetName("photo");
    // m_bHasPhoto is set only when the stored photo has data; an empty photo child counts as no
    // photo.
    if (const CTcpDataTreeItem* p = FieldsOf(oRecord).FindChild("photo")) {
        m_oPhoto.CopyFrom(p);
        m_bHasPhoto = p->GetDataLen() > 0;
    }
}

void CvhDlgPanelContact::Build()
{
    // The first page: names, phones and e-mail in two columns, the photo beside them.
    wxPanel* pPage = AddPage("lbl-Contact");
    auto* pTop = new wxBoxSizer(wxHORIZONTAL);
    pPage->GetSizer()->Add(pTop, 0, wxEXPAND);
    // Four columns hold two caption/control pairs per row; columns 1 and 3, the controls, share
    // the spare width.
    auto* pGrid = new wxFlexGridSizer(4, 6, 6);
    pGrid->AddGrowableCol(1, 1);
    pGrid->AddGrowableCol(3, 1);
    pTop->Add(pGrid, 1, wxEXPAND | wxALL, 6);
    m_pFirstName = AddCombo(pPage, pGrid, "ac_first_name", "FirstName", Caption("FirstName"));
    m_pMiddleName = AddCombo(pPage, pGrid, "ac_MiddleName", "MiddleName", Caption("MiddleName"));
    if (!g_pGlobals->GetOptionBool("ShowMiddleName", true)) {
        // Hidden, not gone: the stored middle name is written back as it was.
        const int n = pGrid->GetItemCount();
        // The middle name's caption and combo were the last two items added, so they sit at n-2
        // and n-1.
        pGrid->Hide(static_cast<size_t>(n - 2));
        pGrid->Hide(static_cast<size_t>(n - 1));
    }
    for (const char* szField :
         {"LastName", "NickName", "PhoneMobil", "Phone", "GoogleVoice", "Email"})
        m_boxes.emplace_back(szField, AddBox(pPage, pGrid, szField, Caption(szField)));
    m_pBirthday = new wxDatePickerCtrl(
        pPage, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
        wxDP_DROPDOWN | wxDP_ALLOWNONE | wxDP_SHOWCENTURY, wxDefaultValidator, "birthday");
    wxDateTime birthday;
    wxString::const_iterator end;
    const wxString sBirthday = wxString::FromUTF8(Field("birthday"));
    // The birthday is stored as year-month-day, so 2001-03-09 sets 9 March 2001. An empty or
    // unparsable value leaves the picker with no date, which wxDP_ALLOWNONE permits.
    if (!sBirthday.empty() && birthday.ParseFormat(sBirthday, "%Y-%m-%d", &end))
        m_pBirthday->SetValue(birthday);
    else
        m_pBirthday->SetValue(wxInvalidDateTime);
    AddRow(pPage, pGrid, Caption("birthday"), m_pBirthday);

    m_pPhoto = new wxBitmapButton(pPage, ID_PHOTO, wxNullBitmap, wxDefaultPosition,
                                  wxSize(kPhotoSide + 8, kPhotoSide + 8), 0, wxDefaultValidator,
                                  "PhotoButton");
    pTop->Add(m_pPhoto, 0, wxALL, 6);
    // ShowPhoto needs m_pPhoto to exist, so it runs only after the button has been created.
    ShowPhoto();
    AddNoteBox(pPage);

    // Home.
    wxPanel* pHome = AddPage("lbl-ContactHome");
    wxFlexGridSizer* pHomeGrid = AddGrid(pHome, 2);
    for (const char* szField : {"PhoneHome", "EmailHome", "FaxHome", "WWWPageHome"})
        m_boxes.emplace_back(szField, AddBox(pHome, pHomeGrid, szField, Caption(szField)));
    // Each address panel is handed the record's field tree and its own part name, Home or Work.
    m_pAddressHome = new CvhPanelAddress(pHome, FieldsOf(m_oRecord), "Home", "lbl-AddressHome");
    pHome->GetSizer()->Add(m_pAddressHome, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    // Work.
    wxPanel* pWork = AddPage("lbl-ContactWork");
    wxFlexGridSizer* pWorkGrid = AddGrid(pWork, 2);
    m_pCompanyName =
        AddCombo(pWork, pWorkGrid, "ac_CompanyName", "CompanyName", Caption("CompanyName"));
    m_pJobTitle = AddCombo(pWork, pWorkGrid, "ac_JobTitle", "JobTitle", Caption("JobTitle"));
    m_pDepartment =
        AddCombo(pWork, pWorkGrid, "ac_Department", "Department", Caption("Department"));
    for (const char* szField : {"AssistantName", "AssistantTelephoneNumber", "PhoneWork",
                                "EmailWork", "FaxWork", "WWWPageWork"})
        m_boxes.emplace_back(szField, AddBox(pWork, pWorkGrid, szField, Caption(szField)));
    m_pAddressWork = new CvhPanelAddress(pWork, FieldsOf(m_oRecord), "Work", "lbl-AddressWork");
    pWork->GetSizer()->Add(m_pAddressWork, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    AddAttachPage();

    m_pPhoto->Bind(wxEVT_BUTTON, &CvhDlgPanelContact::OnBtnPhotoMenu, this);
    // PopupMenu is called on this panel, so the menu's commands come back here and are bound by
    // id.
    Bind(wxEVT_MENU, &CvhDlgPanelContact::OnPhotoChange, this, ID_PHOTO_CHANGE);
    Bind(wxEVT_MENU, &CvhDlgPanelContact::OnPhotoSave, this, ID_PHOTO_SAVE);
    Bind(wxEVT_MENU, &CvhDlgPanelContact::OnPhotoDelete, this, ID_PHOTO_DEL);
}

bool CvhDlgPanelContact::Validate()
{
    // The first name is the only required field; the warning tip points at its text control.
    if (!Require(m_pFirstName->GetTextCtrl(), m_pFirstName->GetValue(), Caption("FirstName")))
        return false;
    // The combos' values are remembered only once validation has passed.
    Remember({m_pFirstName, m_pMiddleName, m_pCompanyName, m_pJobTitle, m_pDepartment});
    return true;
}

void CvhDlgPanelContact::Save(SvhRecordChanges& oChanges)
{
    Put(oChanges, "FirstName", m_pFirstName->GetValue());
    Put(oChanges, "MiddleName", m_pMiddleName->GetValue());
    for (const auto& b : m_boxes)
        Put(oChanges, b.first, b.second->GetValue());
    const wxDateTime birthday = m_pBirthday->GetValue();
    // An unset date is written as an empty string, which clears the stored birthday; a set date is
    // written as year-month-day, for example 2001-03-09.
    Put(oChanges, "birthday", birthday.IsValid() ? birthday.Format("%Y-%m-%d") : wxString());
    Put(oChanges, "CompanyName", m_pCompanyName->GetValue());
    Put(oChanges, "JobTitle", m_pJobTitle->GetValue());
    Put(oChanges, "Department", m_pDepartment->GetValue());
    // Each address panel appends its own fields to oChanges.
    m_pAddressHome->Save(oChanges);
    m_pAddressWork->Save(oChanges);
    // An unchanged photo is left out of oChanges, and a deleted one is sent as a null pointer.
    // pPhoto points into this panel, so the changes must be applied while the panel still exists.
    if (m_bPhotoChanged) {
        oChanges.bPhoto = true;
        oChanges.pPhoto = m_bHasPhoto ? &m_oPhoto : nullptr;
    }
}

// --- the photo ------------------------------------------------------------------------

void CvhDlgPanelContact::ShowPhoto()
{
    wxImage image;
    if (m_bHasPhoto) {
        wxLogNull oQuiet;  // a damaged photo shows the built-in picture
        wxMemoryInputStream in(m_oPhoto.GetData(), static_cast<size_t>(m_oPhoto.GetDataLen()));
        image.LoadFile(in, wxBITMAP_TYPE_ANY);
    }
    // Falls back to the built-in NoPicture image when there is no photo or it failed to load.
    if (!image.IsOk())
        image = g_wxExt_GetImage("NoPicture");
    // Only images larger than the side are shrunk, and the aspect ratio is kept: 160 by 120 gives
    // a scale of 0.5 and becomes 80 by 60.
    if (image.IsOk() && (image.GetWidth() > kPhotoSide || image.GetHeight() > kPhotoSide)) {
        const double dScale = double(kPhotoSide) / std::max(image.GetWidth(), image.GetHeight());
        // Each side is kept at least 1 pixel: 1000 by 5 scales by 0.08 to 80 by 0.4, which int
        // truncates to 0, so the height becomes 1.
        image.Rescale(std::max(1, int(image.GetWidth() * dScale)),
                      std::max(1, int(image.GetHeight() * dScale)), wxIMAGE_QUALITY_HIGH);
    }
    // With no usable image the button is left without a bitmap.
    m_pPhoto->SetBitmap(image.IsOk() ? wxBitmap(image) : wxNullBitmap);
    m_pPhoto->SetToolTip(g_f_Text("mnu-change-photo"));
}

std::unique_ptr<wxMenu> CvhDlgPanelContact::MakePhotoMenu() const
{
    auto pMenu = std::make_unique<wxMenu>();
    pMenu->Append(ID_PHOTO_CHANGE, g_f_Text("mnu-change-photo"));
    pMenu->Append(ID_PHOTO_SAVE, g_f_Text("mnu-save-photo"))->Enable(m_bHasPhoto);
    pMenu->Append(ID_PHOTO_DEL, g_f_Text("mnu-del-photo"))->Enable(m_bHasPhoto);
    return pMenu;
}

void CvhDlgPanelContact::OnBtnPhotoMenu(wxCommandEvent& WXUNUSED(event))
{
    std::unique_ptr<wxMenu> pMenu = MakePhotoMenu();
    // The menu opens just below the button. PopupMenu waits until the menu closes, so the
    // unique_ptr can free it on return.
    PopupMenu(pMenu.get(), m_pPhoto->GetPosition() + wxPoint(0, m_pPhoto->GetSize().y));
}

void CvhDlgPanelContact::OnPhotoChange(wxCommandEvent& WXUNUSED(event))
{
    const wxString sFile =
        vhFileSelector("Open IMAGE file", wxEmptyString, wxEmptyString,
                       "IMG files (*.png;*.jpg;*.jpeg;*.gif)|*.png;*.jpg;*.jpeg;*.gif",
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST, this);
    // Cancelling returns an empty name and leaves the photo as it was.
    if (sFile.empty())
        return;
    try {
        // The flags and the picture are updated only when MakePhotoThumbnail returns without
        // throwing.
        MakePhotoThumbnail(sFile.ToStdString(wxConvUTF8), &m_oPhoto);
        m_bHasPhoto = true;
        m_bPhotoChanged = true;
        ShowPhoto();
    } catch (const std::exception& e) {
        vhShowError(e, this);
    }
}

void CvhDlgPanelContact::OnPhotoSave(wxCommandEvent& WXUNUSED(event))
{
    const wxString sFile =
        vhFileSelector("Save Photo", wxEmptyString, wxEmptyString, "Photo files (*.jpeg)|*.jpeg",
                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT, this);
    if (sFile.empty())
        return;
    // When there is no photo, or creating or writing the file fails, the single error below is
    // logged.
    bool bWritten = false;
    if (m_bHasPhoto) {
        wxLogNull oQuiet;  // the failure is reported once, below
        wxFile file;
        // Create is told to overwrite, because the save dialog has already asked before replacing
        // a file.
        bWritten = file.Create(sFile, true) &&
                   file.Write(m_oPhoto.GetData(), static_cast<size_t>(m_oPhoto.GetDataLen()));
    }
    if (!bWritten)
        wxLogError("Cannot save current contents in file '%s'.", sFile);
}

void CvhDlgPanelContact::OnPhotoDelete(wxCommandEvent& WXUNUSED(event))
{
    const wxString sTitle = g_f_Text("mnu-del-photo");
    if (vhMessageBox(sTitle + "?", sTitle, wxYES_NO | wxICON_QUESTION | wxCENTRE, this) != wxYES)
        return;
    // The photo is left as an empty item named photo, as the constructor sets it, and
    // m_bPhotoChanged makes Save send a null photo.
    m_oPhoto.Clear();
    m_oPhoto.SetName("photo");
    m_bHasPhoto = false;
    m_bPhotoChanged = true;
    ShowPhoto();
}
