#include "ui/vhPanelSyncSelCat.h"

#include <wx/checkbox.h>
#include <wx/statbox.h>
#include <wx/sizer.h>

#include "store/vhGlobals.h"

namespace {
wxCheckBox* Box(wxStaticBoxSizer* pSizer, const wxString& sKey, const wxString& sName, bool bOn)
{
    auto* p = new wxCheckBox(pSizer->GetStaticBox(), wxID_ANY, g_f_Text(sKey), wxDefaultPosition,
                             wxDefaultSize, 0, wxDefaultValidator, sName);
    p->SetValue(bOn);
    pSizer->Add(p, 0, wxALL, 4);
    return p;
}
}  // namespace

CvhPanelSyncSelCat::CvhPanelSyncSelCat(wxWindow* pParent, const wxString& sName, int nVariant)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
              "PanelSyncSelCat")
{
    auto* pTop = new wxBoxSizer(wxVERTICAL);
    auto* pFromTo = new wxStaticBoxSizer(wxVERTICAL, this, g_f_Text("lbl-sync-from-to"));
    // The keys are built from the name (listed in lang/keys-runtime.txt).
    const wxString sPrefix = "lbl-";
    m_pReceive = Box(pFromTo, sPrefix + sName + " to Safe", "SyncReceive", true);
    m_pSend = Box(pFromTo, sPrefix + "Safe to " + sName, "SyncSend", nVariant == kWeb);
    pTop->Add(pFromTo, 0, wxEXPAND | wxALL, 4);
    if (nVariant != kWeb) {
        auto* pCats = new wxStaticBoxSizer(wxVERTICAL, this, g_f_Text("lbl-sync-categories"));
        if (nVariant == kOutlook) {
            m_pOutlook = Box(pCats, "lbl-Outlook", "SyncCatOutlook", true);
            m_pGoogle = Box(pCats, "lbl-Google", "SyncCatGoogle", false);
        } else {
            m_pGoogle = Box(pCats, "lbl-Google", "SyncCatGoogle", true);
            m_pOutlook = Box(pCats, "lbl-Outlook", "SyncCatOutlook", false);
        }
        pTop->Add(pCats, 0, wxEXPAND | wxALL, 4);
    }
    SetSizerAndFit(pTop);
}

bool CvhPanelSyncSelCat::IsReceive() const
{
    return m_pReceive->GetValue();
}

bool CvhPanelSyncSelCat::IsSend() const
{
    return m_pSend->GetValue();
}

bool CvhPanelSyncSelCat::IsGoogle() const
{
    return m_pGoogle && m_pGoogle->GetValue();
}

bool CvhPanelSyncSelCat::IsOutlook() const
{
    return m_pOutlook && m_pOutlook->GetValue();
}

CvhContactSyncOptions CvhPanelSyncSelCat::Options() const
{
    CvhContactSyncOptions o;
    o.m_bReceive = IsReceive();
    o.m_bSend = IsSend();
    o.m_bGoogle = IsGoogle();
    o.m_bOutlook = IsOutlook();
    return o;
}
