// Entry point of the GUI tests: starts the toolkit (an X display is needed; scripts/test
// runs these under xvfb-run), runs the test cases on the GUI thread, then shuts it down.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/fs_mem.h>

namespace {
class CTestApp : public wxApp {
public:
    bool OnInit() override
    {
        // Errors go to the test's output, never into a message box that waits for a click.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxInitAllImageHandlers();
        wxFileSystem::AddHandler(new wxMemoryFSHandler);
        return true;
    }
    // A failed check of the toolkit is a failed test, never a dialog that waits for a click.
    void OnAssertFailure(const wxChar* szFile, int nLine, const wxChar* szFunc,
                         const wxChar* szCond, const wxChar* szMsg) override
    {
        ADD_FAILURE() << "toolkit assertion " << wxString(szCond) << " (" << wxString(szMsg)
                      << ") in " << wxString(szFunc) << " at " << wxString(szFile) << ":"
                      << nLine;
    }
};
}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery at build time runs without a display: listing needs no toolkit.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    wxApp::SetInstance(new CTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return 1;
    }
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
