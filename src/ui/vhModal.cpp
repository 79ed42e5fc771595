/*
 * Routes every modal question through one shared state: with the test switch off, each function
 * shows the real wx dialog, and with it on, it records a Call and answers from the front of a
 * queue instead. Message boxes take from the answers queue, and file and text prompts share the
 * texts queue. Dialogs take a driver that is posted to run inside their own modal loop.
 * vhShowModal keeps a stack of the dialogs it is showing, so a dialog whose ShowModal comes back
 * into it is simply run the second time. The vhModalTest functions fill the queues, read the
 * record and clear them.
 */
#include "ui/vhModal.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <deque>

namespace {
// The queues are consumed front first, in the order the tests pushed them; calls only grows until
// Reset.
struct SState {
    bool bOn = false;
    std::deque<int> answers;
    std::deque<wxString> texts;
    std::deque<std::function<void(wxDialog*)>> drivers;
    std::vector<vhModalTest::Call> calls;
    std::vector<wxDialog*> showing;  // dialogs being shown by vhShowModal, innermost last
};
// Function-local static, built on first use and shared by every function here and by the
// vhModalTest helpers.
SState& State()
{
    static SState s;
    return s;
}
}  // namespace

int vhMessageBox(const wxString& sText, const wxString& sCaption, long nStyle, wxWindow* pParent)
{
    SState& s = State();
    if (!s.bOn)
        return wxMessageBox(sText, sCaption, nStyle, pParent);
    s.calls.push_back({"message", sText, sCaption});
    // With nothing queued, a box that has wxYES_NO answers wxNO and any other box answers wxOK.
    if (s.answers.empty())
        return (nStyle & wxYES_NO) ? wxNO : wxOK;
    const int n = s.answers.front();
    s.answers.pop_front();
    return n;
}

void vhShowError(const std::exception& e, wxWindow* pParent)
{
    // The exception text is taken as UTF-8, under the fixed caption "Message".
    vhMessageBox(wxString::FromUTF8(e.what()), "Message", wxOK | wxCENTRE, pParent);
}

void vhShowError(const wxString& sWhat, const std::exception& e, wxWindow* pParent)
{
    const wxString sWhy = wxString::FromUTF8(e.what());
    // For sWhat "Cannot save" and a reason "disk full", the box reads "Cannot save", then "disk
    // full" on the next line; an empty reason leaves sWhat alone.
    vhMessageBox(sWhy.empty() ? sWhat : sWhat + "\n" + sWhy, "Message", wxOK | wxCENTRE, pParent);
}

wxString vhFileSelector(const wxString& sMessage, const wxString& sDefaultDir,
                        const wxString& sDefaultFile, const wxString& sWildcard, long nFlags,
                        wxWindow* pParent)
{
    SState& s = State();
    if (!s.bOn)
        return wxFileSelector(sMessage, sDefaultDir, sDefaultFile, wxEmptyString, sWildcard, nFlags,
                              pParent);
    // The caption slot of the record holds the directory and file joined by "|", e.g.
    // "docs|a.txt".
    s.calls.push_back({"file", sMessage, sDefaultDir + "|" + sDefaultFile});
    // File and text prompts draw from the same texts queue, so a test pushes their answers in call
    // order.
    if (s.texts.empty())
        return wxEmptyString;
    wxString t = s.texts.front();
    s.texts.pop_front();
    return t;
}

wxString vhGetTextFromUser(const wxString& sMessage, const wxString& sCaption,
                           const wxString& sDefault, wxWindow* pParent)
{
    SState& s = State();
    if (!s.bOn)
        return wxGetTextFromUser(sMessage, sCaption, sDefault, pParent);
    s.calls.push_back({"text", sMessage, sCaption});
    if (s.texts.empty())
        return wxEmptyString;
    wxString t = s.texts.front();
    s.texts.pop_front();
    return t;
}

int vhShowModal(wxDialog* pDlg, const std::function<int()>& fnRun)
{
    // fnRun is used when set; otherwise the dialog's own ShowModal runs.
    const auto run = [&] { return fnRun ? fnRun() : pDlg->ShowModal(); };
    SState& s = State();
    // A dialog whose own ShowModal comes through here (CvhDialog) is reached a second time
    // from run(): it is then simply run, asked and recorded only once.
    if (std::find(s.showing.begin(), s.showing.end(), pDlg) != s.showing.end())
        return run();
    // Pushed before the test-switch check, so the re-entry guard above also works when the real
    // dialogs are shown.
    s.showing.push_back(pDlg);
    // Its destructor pops this dialog on every way out, including an exception from run().
    struct SDone {
        std::vector<wxDialog*>& v;
        ~SDone() { v.pop_back(); }
    } oDone{s.showing};
    if (!s.bOn)
        return run();
    s.calls.push_back({"dialog", pDlg->GetName(), pDlg->GetTitle()});
    // Without a queued driver the dialog is never shown, but the call is still recorded.
    if (s.drivers.empty())
        return wxID_CANCEL;
    auto fnDriver = std::move(s.drivers.front());
    s.drivers.pop_front();
    // Queued before the loop starts, so it runs once the dialog is up.
    wxTheApp->CallAfter([fnDriver, pDlg] { fnDriver(pDlg); });
    return run();
}

namespace vhModalTest {
void Enable(bool bOn)
{
    State().bOn = bOn;
}
void PushAnswer(int nAnswer)
{
    State().answers.push_back(nAnswer);
}
void PushText(const wxString& sText)
{
    State().texts.push_back(sText);
}
void PushDialog(std::function<void(wxDialog*)> fnDriver)
{
    State().drivers.push_back(std::move(fnDriver));
}
const std::vector<Call>& Calls()
{
    return State().calls;
}
// Only the queues and the record are cleared; the test switch and the showing stack stay as they
// are.
void Reset()
{
    SState& s = State();
    s.answers.clear();
    s.texts.clear();
    s.drivers.clear();
    s.calls.clear();
}
}  // namespace vhModalTest
