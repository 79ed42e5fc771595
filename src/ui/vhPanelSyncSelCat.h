#pragma once
// The options of a contact or web sync: the directions, and (not for the web service)
// which filed contacts are sent.
#include <wx/panel.h>

#include "sync/vhSyncContacts.h"

class wxCheckBox;

class CvhPanelSyncSelCat : public wxPanel {
public:
    enum EVariant { kGoogle = 0, kOutlook = 1, kWeb = 2, kCardDav = 3 };

    // sName is the other side's display name ("Google", "Outlook", "Web", "CardDAV"), which names the
    // keys of the two direction boxes (lbl-Google to Safe, lbl-Safe to Google). Receiving is on;
    // sending is on only for the web service; the variant's own category is on and listed first.
    CvhPanelSyncSelCat(wxWindow* pParent, const wxString& sName, int nVariant);

    bool IsReceive() const;
    bool IsSend() const;
    // False for the web service, which has no category boxes.
    bool IsGoogle() const;
    bool IsOutlook() const;
    bool IsCardDav() const;
    // The choices as the contact sync takes them.
    CvhContactSyncOptions Options() const;

private:
    wxCheckBox* m_pReceive = nullptr;
    wxCheckBox* m_pSend = nullptr;
    wxCheckBox* m_pGoogle = nullptr;
    wxCheckBox* m_pOutlook = nullptr;
    wxCheckBox* m_pCardDav = nullptr;
};
