#pragma once
// The contact editor: names, phones, e-mail, birthday and photo on the first page, the
// home and the work details with their addresses on the next two. The middle name's box is
// shown only with the option ShowMiddleName; hidden, it still keeps the stored value.
#include <wx/bmpbuttn.h>
#include <wx/datectrl.h>
#include <wx/menu.h>

#include <memory>

#include "strata/TcpDataTreeItem.h"
#include "ui/vhDlgPanelContent.h"

class CvhPanelAddress;

class CvhDlgPanelContact : public CvhDlgPanelContent {
public:
    enum { ID_PHOTO = 6002, ID_PHOTO_CHANGE = 6003, ID_PHOTO_DEL = 6004, ID_PHOTO_SAVE = 6005 };

    CvhDlgPanelContact(wxWindow* pParent, Strata::CTcpDataTreeItem& oRecord);
    void Build() override;
    bool Validate() override;
    void Save(SvhRecordChanges& oChanges) override;

    // The photo button's menu: change, save, delete; the last two only with a photo.
    std::unique_ptr<wxMenu> MakePhotoMenu() const;
    bool HasPhoto() const { return m_bHasPhoto; }

private:
    void ShowPhoto();
    void OnBtnPhotoMenu(wxCommandEvent& event);
    void OnPhotoChange(wxCommandEvent& event);
    void OnPhotoSave(wxCommandEvent& event);
    void OnPhotoDelete(wxCommandEvent& event);

    CzelComboAuto* m_pFirstName = nullptr;
    CzelComboAuto* m_pMiddleName = nullptr;
    CzelComboAuto* m_pCompanyName = nullptr;
    CzelComboAuto* m_pJobTitle = nullptr;
    CzelComboAuto* m_pDepartment = nullptr;
    wxDatePickerCtrl* m_pBirthday = nullptr;
    wxBitmapButton* m_pPhoto = nullptr;
    CvhPanelAddress* m_pAddressHome = nullptr;
    CvhPanelAddress* m_pAddressWork = nullptr;
    // The one-line boxes by field, in the order they are written.
    std::vector<std::pair<std::string, wxTextCtrl*>> m_boxes;

    // The photo as the editor shows it; written on save only when it was changed.
    Strata::CTcpDataTreeItem m_oPhoto;
    bool m_bHasPhoto = false;
    bool m_bPhotoChanged = false;
};
