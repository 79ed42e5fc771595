#include "store/vhSafeInfo.h"

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>


#include "store/vhAtomicFile.h"
#include "store/vhBackup.h"
#include "store/vhBackupRestore.h"
#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "store/vhSafeKeys.h"
#include "strata/FileMem.h"
#include "strata/TcpDataTreeObj.h"

using Strata::CTcpDataTreeItem;

namespace {
// Info files hold a few short fields: a few hundred bytes, packed or unpacked. Anything
// far larger in the safes directory is not one and is neither read nor unpacked.
constexpr wxFileOffset kMaxInfoFile = 64 << 10;
constexpr unsigned long long kMaxInfoUnpacked = 64 << 10;

std::string Utf8(const wxString& s)
{
    return s.ToStdString(wxConvUTF8);
}

std::string ReadSmallFile(const wxString& sPath)
{
    // Only a regular file: opening a FIFO would wait for a writer forever.
    if (!wxFileExists(sPath))
        throw vhExStd("Not a safe info file '" + Utf8(sPath) + "'");
    wxFFile oFile(sPath, "rb");
    if (!oFile.IsOpened())
        throw vhExStd("Can not load file  '" + Utf8(sPath) + "'");
    const wxFileOffset nLen = oFile.Length();
    if (nLen <= 0 || nLen > kMaxInfoFile)
        throw vhExStd("Not a safe info file '" + Utf8(sPath) + "'");
    std::string bytes(static_cast<size_t>(nLen), '\0');
    if (oFile.Read(&bytes[0], bytes.size()) != bytes.size())
        throw vhExStd("Can not load file  '" + Utf8(sPath) + "'");
    return bytes;
}
}  // namespace

bool g_f_IsPlainSafeId(const std::string& sDbguid)
{
    // A dbguid becomes part of two paths; it must not be able to climb out of its
    // folder, whatever an info file or a backup from elsewhere says.
    if (sDbguid.empty() || sDbguid[0] == '.')
        return false;
    for (unsigned char c : sDbguid) {
        const bool bAlnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!bAlnum && c != '.' && c != '-' && c != '_')
            return false;
    }
    return true;
}

void g_f_LoadSafeInfo(const wxString& sPath, CTcpDataTreeItem* pInfo)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    const std::string bytes = ReadSmallFile(sPath);
    Strata::CFileMem oMem(bytes.data(), bytes.size());
    Strata::CTcpDataTreeObj oDoc;
    oDoc.Load(oMem, 0);
    if (oDoc.ClaimedUnpackedSize() > kMaxInfoUnpacked ||
        !oDoc.SetKeyAndUncompress(g_f_SafeInfoKey()))
        throw vhExStd("Not a safe info file '" + Utf8(sPath) + "'");
    if (!g_f_IsPlainSafeId(oDoc.GetChildText("dbguid")))
        throw vhExStd("Not a safe info file '" + Utf8(sPath) + "'");
    pInfo->CopyFrom(&oDoc);
}

std::string g_f_SafeInfoBytes(const CTcpDataTreeItem& oInfo)
{
    Strata::CTcpDataTreeObj oDoc;
    oDoc.CopyFrom(&oInfo);
    oDoc.SetKeyAndCompress(g_f_SafeInfoKey());
    Strata::CFileMem oMem;
    oDoc.Save(oMem, 30000);
    return std::string(reinterpret_cast<const char*>(oMem.GetData()), oMem.GetSize());
}

void g_f_WriteSafeInfo(const CTcpDataTreeItem& oInfo, const wxString& sPath)
{
    CvhAtomicFile::WriteAll(sPath, g_f_SafeInfoBytes(oInfo));
}

wxString g_f_SafeInfoPath(const std::string& sDbguid)
{
    return g_pGlobals->m_sSafesDir + "/" + wxString::FromUTF8(sDbguid) + ".dat";
}

wxString g_f_SafeDbPath(const std::string& sDbguid)
{
    return g_pGlobals->m_sBaseDir + "/" + wxString::FromUTF8(sDbguid) + ".base";
}

void g_f_SaveSafeInfoItem(const CTcpDataTreeItem& oInfo)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    const std::string sDbguid = oInfo.GetChildText("dbguid");
    if (!g_f_IsPlainSafeId(sDbguid))
        throw vhExStd("Bad safe id '" + sDbguid + "'");
    const wxString sDir = g_pGlobals->m_sSafesDir;
    if (!wxDirExists(sDir))
        wxFileName::Mkdir(sDir, 0777, wxPATH_MKDIR_FULL);
    g_f_WriteSafeInfo(oInfo, g_f_SafeInfoPath(sDbguid));
}

void g_f_SaveSafeInfo()
{
    if (!g_pGlobals || !g_pGlobals->m_pCurSafeInfo)
        throw vhExStd("No safe is open");
    g_f_SaveSafeInfoItem(*g_pGlobals->m_pCurSafeInfo);
}

std::string g_f_SafeTitle(const CTcpDataTreeItem& oInfo)
{
    return oInfo.GetChildText("name") + " [" + oInfo.GetChildText("owner") + "]";
}

bool g_f_LoadSafeList(CTcpDataTreeItem* pSafes, const std::string& sSelectGuid, int* pSelected,
                      std::vector<std::string>* pSkipped)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    const wxString sDir = g_pGlobals->m_sSafesDir;
    if (!wxDirExists(sDir))
        return false;
    // A restore that a killed program left half-done is finished before its safe is shown.
    g_f_FinishInterruptedRestore();
    pSafes->Clear();
    pSafes->SetName("Safes");
    if (pSelected)
        *pSelected = 0;
    wxDir oDir(sDir);
    if (!oDir.IsOpened())
        return true;
    int nPos = 0;
    bool bFound = false;
    wxString sEntry;
    for (bool bMore = oDir.GetFirst(&sEntry, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); bMore;
         bMore = oDir.GetNext(&sEntry)) {
        // A temporary file left by a crash may hold a complete copy of an info file.
        if (CvhAtomicFile::IsTempName(sEntry))
            continue;
        CTcpDataTreeItem oInfo;
        try {
            g_f_LoadSafeInfo(sDir + "/" + sEntry, &oInfo);
        } catch (const std::exception& e) {
            if (pSkipped)
                pSkipped->push_back(Utf8(sEntry) + ": " + e.what());
            continue;
        }
        CTcpDataTreeItem* pChild = pSafes->AddChild(Utf8(sEntry));
        pChild->CopyFrom(&oInfo);
        pChild->SetName(Utf8(sEntry));
        if (!bFound && !sSelectGuid.empty() && oInfo.GetChildText("dbguid") == sSelectGuid) {
            bFound = true;
            if (pSelected)
                *pSelected = nPos;
        }
        ++nPos;
    }
    return true;
}

void g_f_RenameSafe(CTcpDataTreeItem* pInfo, const std::string& sName, const std::string& sOwner)
{
    CTcpDataTreeItem oNew;
    oNew.CopyFrom(pInfo);
    oNew.SetChildText("name", sName);
    oNew.SetChildText("owner", sOwner);
    g_f_SaveSafeInfoItem(oNew);
    pInfo->SetChildText("name", sName);
    pInfo->SetChildText("owner", sOwner);
}

wxString g_f_DeleteSafe(const std::string& sFileName, const CTcpDataTreeItem& oInfo)
{
    wxLogNull oNoLog;  // failures are raised to the caller, who tells the user
    const wxString sFile = wxString::FromUTF8(sFileName);
    const std::string sDbguid = oInfo.GetChildText("dbguid");
    if (sFile.empty() || sFile.find_first_of("/\\") != wxString::npos || sFile == "." ||
        sFile == ".." || !g_f_IsPlainSafeId(sDbguid))
        throw vhExStd("Bad safe id '" + sDbguid + "'");
    g_pGlobals->ClearCurrentSafe();
    g_pGlobals->m_sCurSafeInfoPath = g_pGlobals->m_sAppDir + "/safes/" + sFile;
    g_pGlobals->m_sCurSafeDbPath =
        g_pGlobals->m_sAppDir + "/base/" + wxString::FromUTF8(sDbguid) + ".base";
    g_pGlobals->m_sCurSafeTitle = wxString::FromUTF8(g_f_SafeTitle(oInfo));
    wxString sBackup;
    try {
        // A safe whose database is gone can still be removed from the list; its info
        // file is kept in the backup.
        sBackup = g_f_MakeBackupOf(g_pGlobals->m_sCurSafeDbPath, g_pGlobals->m_sCurSafeInfoPath,
                                   wxEmptyString, true);
    } catch (...) {
        g_pGlobals->ClearCurrentSafe();
        throw;
    }
    const wxString sInfoPath = g_pGlobals->m_sCurSafeInfoPath;
    const wxString sDbPath = g_pGlobals->m_sCurSafeDbPath;
    g_pGlobals->ClearCurrentSafe();
    wxRemoveFile(sInfoPath);
    if (wxFileExists(sDbPath))
        wxRemoveFile(sDbPath);
    if (wxFileExists(sDbPath + "-journal"))
        wxRemoveFile(sDbPath + "-journal");
    return sBackup;
}
