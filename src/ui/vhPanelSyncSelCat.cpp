/*
 * Builds the sync options panel: a framed group with two direction check boxes and, for every
 * variant except kWeb, a framed group with three category boxes. The constructor stores each box
 * in a member, and the Is* getters and Options read their state when called. For kWeb the category
 * members stay null, so their getters answer false.
 */
#include "ui/vhPanelSyncSelCat.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "store/vhGlobals.h"

namespace {
// Adds one check box to the framed group, labelled with the translated text of sKey, named sName
// so it can be found by name, and checked when bOn is set.
wxCheckBox* Box(wxStaticBoxSizer* pSizer, const wxString& sKey, const wxString& sName, bool bOn)
{
    // The box is made a child of the static box itself, as wxStaticBoxSizer expects of the windows
    // it holds.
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
    // Sending starts checked only for kWeb; every other variant starts with it off.
    m_pSend = Box(pFromTo, sPrefix + "Safe to " + sName, "SyncSend", nVariant == kWeb);
    pTop->Add(pFromTo, 0, wxEXPAND | wxALL, 4);
    if (nVariant != kWeb) {
        auto* pCats = new wxStaticBoxSizer(wxVERTICAL, this, g_f_Text("lbl-sync-categories"));
        // The contact categories of the synchronisations, the variant's own first and on.
        struct SCat {
            int nVariant;
            const char* szLabel;
            const char* szName;
            wxCheckBox** ppBox;
        };
        const SCat kCats[] = {{kGoogle, "lbl-Google", "SyncCatGoogle", &m_pGoogle},
                              {kOutlook, "lbl-Outlook", "SyncCatOutlook", &m_pOutlook},
                              {kCardDav, "lbl-CardDAV", "SyncCatCardDav", &m_pCardDav}};
        // Two passes set the order. The variant's own category comes first and checked, then the
        // other two follow unchecked in table order, e.g. for kOutlook the order is Outlook,
        // Google, CardDAV.
        for (const SCat& c : kCats)
            if (c.nVariant == nVariant)
                *c.ppBox = Box(pCats, c.szLabel, c.szName, true);
        for (const SCat& c : kCats)
            if (c.nVariant != nVariant)
                *c.ppBox = Box(pCats, c.szLabel, c.szName, false);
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
    // For kWeb m_pGoogle is still null, so the test answers false before any dereference.
    return m_pGoogle && m_pGoogle->GetValue();
}

bool CvhPanelSyncSelCat::IsOutlook() const
{
    return m_pOutlook && m_pOutlook->GetValue();
}

bool CvhPanelSyncSelCat::IsCardDav() const
{
    return m_pCardDav && m_pCardDav->GetValue();
}

CvhContactSyncOptions CvhPanelSyncSelCat::Options() const
{
    CvhContactSyncOptions o;
    o.m_bReceive = IsReceive();
    o.m_bSend = IsSend();
    o.m_bGoogle = IsGoogle();
    o.m_bOutlook = IsOutlook();
    o.m_bCardDav = IsCardDav();
    return o;
}
