#pragma once
// The about box: logo, product name, version and the maker's addresses in an HTML view.
#include "ui/vhDialog.h"

class wxHtmlWindow;

class CvhDlgAbout : public CvhDialog {
public:
    explicit CvhDlgAbout(wxWindow* pParent);
    ~CvhDlgAbout() override;

    // The page shown (the logo is at "memory:logo.png").
    static wxString BuildHtml();

    wxHtmlWindow* m_pHtml = nullptr;
};

// The program's version, shown in the about box and sent with update checks.
extern const char* const g_szVersion;
