/*
 * Runs the list's vCard export and import around the store's conversion functions. Export converts
 * the chosen guids to vCard text before asking for a file, so an empty result can be reported
 * without a dialog. Import reads the chosen file whole and hands its text to the store. Every
 * std::exception is shown to the user and turned into false or 0.
 */
#include "ui/vhVCardTransfer.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <fstream>
#include <iterator>

#include "store/vhAtomicFile.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "sync/vhVCardFile.h"
#include "ui/vhModal.h"

namespace {
const char* const kVCardFilter = "vCard files (*.vcf)|*.vcf";
}  // namespace

namespace vhVCardTransfer {

bool ExportToFile(wxWindow* pParent, const std::vector<std::string>& guids)
{
    std::string sText;
    try {
        // An empty result means none of the guids was a contact; any other failure arrives as an
        // exception.
        sText = g_f_ContactsToVCard(guids, "3.0", true);
    } catch (const std::exception& e) {
        vhShowError(e, pParent);
        return false;
    }
    if (sText.empty()) {
        vhMessageBox(g_f_Text("msg-vcard-no-contacts"), "Message", wxOK | wxCENTRE, pParent);
        return false;
    }
    // The save dialog proposes "contacts.vcf" and asks before overwriting an existing file.
    wxString sPath = vhFileSelector(g_f_Text("lbl-Export-VCard"), wxEmptyString, "contacts.vcf",
                                    kVCardFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, pParent);
    if (sPath.empty())
        return false;
    // The dialog does not add the filter's extension to a name typed without one.
    if (wxFileName(sPath).GetExt().empty())
        sPath += ".vcf";
    try {
        // Commit comes only after the whole text is written. A throw from the constructor, Write
        // or Commit is shown and makes the export false.
        CvhAtomicFile oFile(sPath);
        oFile.Write(sText.data(), sText.size());
        oFile.Commit();
    } catch (const std::exception& e) {
        vhShowError(e, pParent);
        return false;
    }
    return true;
}

int ImportFromFile(wxWindow* pParent, const std::string& sKey)
{
    const wxString sPath =
        vhFileSelector(g_f_Text("lbl-Import-VCard"), wxEmptyString, wxEmptyString, kVCardFilter,
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST, pParent);
    if (sPath.empty())
        return 0;
    try {
        // Binary mode keeps the file's bytes exactly as they are, with no line-ending translation,
        // for the vCard parser.
        std::ifstream oIn(sPath.ToStdString(wxConvUTF8), std::ios::binary);
        if (!oIn)
            throw vhExStd("Can not read file '" + sPath.ToStdString(wxConvUTF8) + "'");
        const std::string sText{std::istreambuf_iterator<char>(oIn),
                                std::istreambuf_iterator<char>()};
        // The busy cursor lasts only while the store parses and stores the cards, and it ends when
        // the function returns or throws.
        wxBusyCursor oBusy;
        return g_f_ContactsFromVCard(sText, sKey);
    } catch (const std::exception& e) {
        vhShowError(e, pParent);
        return 0;
    }
}

}  // namespace vhVCardTransfer
