// "Another instance shows this safe" on the desktop the tests run on: the window is found
// by its exact title, whichever process shows it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "platform/vhInstanceFinderX11.h"

namespace {

TEST(InstanceFinderX11, FindsAShownWindowByItsExactTitleOnly)
{
    const wxString sTitle = wxString::FromUTF8("Varnholt - Дом [Ann] - [/tmp/safes/x.dat]");
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, sTitle, wxDefaultPosition, wxSize(200, 100));
    pFrame->Show();
    // The title reaches the X server once the window is mapped.
    for (int i = 0; i < 10 && !pFrame->IsShownOnScreen(); ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    wxYield();

    CvhInstanceFinderX11 oFinder;
    EXPECT_TRUE(oFinder.FindAndRaise(sTitle.ToStdString(wxConvUTF8)));
    EXPECT_FALSE(oFinder.FindAndRaise("Varnholt - Дом [Ann]"));
    EXPECT_FALSE(oFinder.FindAndRaise(""));
    pFrame->Destroy();
    wxYield();
}

}  // namespace
