/*
 * Builds the single CvhGlobals object, which holds the folder paths under one application
 * directory, two ini files and the loaded language texts. Either init function creates it only
 * when none exists: it first limits new files to their owner and disables core dumps, and
 * g_f_FreeGlobals deletes it. The conf file becomes the toolkit's global config, while the options
 * file stays with the object. Language files of "[key]text" entries are parsed lazily, on the
 * first g_f_Text call for the current language, and every lookup falls back to the key itself.
 */
#include "store/vhGlobals.h"

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "platform/vhOsFiles.h"
#include "platform/vhOsProcess.h"
#include "store/vhBackupRestore.h"

CvhGlobals* g_pGlobals = nullptr;

namespace {
wxFileConfig* OpenIni(const wxString& sPath)
{
    // A local file only: no global file, no application or vendor name.
    auto* pConf = new wxFileConfig(wxEmptyString, wxEmptyString, sPath, wxEmptyString,
                                   wxCONFIG_USE_LOCAL_FILE);
    // With mask 0077, files the config writes get no group or other permissions.
    pConf->SetUmask(0077);
    return pConf;
}
}  // namespace

CvhGlobals::CvhGlobals(const wxString& sAppName, const wxString& sAppDir)
    : m_sAppName(sAppName), m_sAppDir(sAppDir)
{
    m_sIniDir = m_sAppDir + "/ini";
    m_sConfPath = m_sIniDir + "/conf.ini";
    m_sLangDir = m_sAppDir + "/lang";
    m_sBaseDir = m_sAppDir + "/base";
    m_sSafesDir = m_sAppDir + "/safes";
    m_sBackupsDir = m_sAppDir + "/backups";
    m_sTmpDir = m_sAppDir + "/tmp_files";
    m_sFilesDir = m_sAppDir + "/vh_files";
    m_oLangTexts.SetName("Languages");
    CreateDirectories();

    m_pConf = OpenIni(m_sConfPath);
    // Set returns the previous global config, which is deleted. From here m_pConf is the toolkit's
    // global object.
    delete wxConfigBase::Set(m_pConf);
    m_pOptions.reset(OpenIni(m_sIniDir + "/options.ini"));
    // This needs m_pOptions, so the options file has to be opened first.
    m_sLang = GetOptionText("lang", "English");
}

CvhGlobals::~CvhGlobals()
{
    // The global config is removed only if it is still this one, and Set(nullptr) hands back
    // m_pConf for deletion.
    if (wxConfigBase::Get(false) == m_pConf) {
        m_pConf->Flush();
        delete wxConfigBase::Set(nullptr);
    }
    m_pConf = nullptr;
}

void CvhGlobals::CreateDirectories()
{
    // A directory that cannot be made is reported by whoever first writes into it.
    for (const wxString& sDir :
         {m_sIniDir, m_sLangDir, m_sBaseDir, m_sSafesDir, m_sBackupsDir, m_sTmpDir, m_sFilesDir}) {
        if (!wxDirExists(sDir))
            wxFileName::Mkdir(sDir, 0777, wxPATH_MKDIR_FULL);
    }
}

wxString CvhGlobals::GetOptionText(const wxString& sKey, const wxString& sDefault) const
{
    return m_pOptions->Read(sKey, sDefault);
}

bool CvhGlobals::GetOptionBool(const wxString& sKey, bool bDefault) const
{
    bool b = bDefault;
    // Read fails on a missing key or a value it cannot parse. Either way the default is returned.
    if (!m_pOptions->Read(sKey, &b))
        return bDefault;
    return b;
}

long CvhGlobals::GetOptionInt(const wxString& sKey, long nDefault) const
{
    long n = nDefault;
    if (!m_pOptions->Read(sKey, &n))
        return nDefault;
    return n;
}

void CvhGlobals::SetOption(const wxString& sKey, const wxString& sValue)
{
    m_pOptions->Write(sKey, sValue);
}

void CvhGlobals::SetOption(const wxString& sKey, bool bValue)
{
    m_pOptions->Write(sKey, bValue);
}

void CvhGlobals::SetOption(const wxString& sKey, long nValue)
{
    m_pOptions->Write(sKey, nValue);
}

void CvhGlobals::FlushOptions()
{
    m_pOptions->Flush();
}

wxString CvhGlobals::GetConfText(const wxString& sKey, const wxString& sDefault) const
{
    return m_pConf->Read(sKey, sDefault);
}

void CvhGlobals::SetConfText(const wxString& sKey, const wxString& sValue, bool bFlush)
{
    m_pConf->Write(sKey, sValue);
    if (bFlush)
        m_pConf->Flush();
}

void CvhGlobals::ClearCurrentSafe()
{
    m_pCurSafeInfo = nullptr;
    m_sCurSafeInfoPath.clear();
    m_sCurSafeDbPath.clear();
    m_sCurSafeTitle.clear();
    // Overwrite before release: the key text should not linger in freed memory.
    g_f_OsWipe(sPassK);
}

void g_f_InitGlobals(const wxString& sAppName)
{
    if (g_pGlobals)
        return;
    // Safes, their journals, backups and settings are nobody else's business, and neither
    // is the memory that holds their passwords: no core dumps.
    g_f_OsOwnerOnlyFiles();
    g_f_OsNoCoreDumps();
    // The program directory becomes the working directory, which wxGetCwd then reports. If the
    // change fails, the old working directory is used.
    const wxString sExeDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    // The toolkit reports a failure to change directory itself; we then keep the old one.
    wxSetWorkingDirectory(sExeDir);
    g_pGlobals = new CvhGlobals(sAppName, wxGetCwd());
    g_f_TidyProgramFolders();
}

void g_f_InitGlobalsAt(const wxString& sAppName, const wxString& sAppDir)
{
    if (g_pGlobals)
        return;
    g_f_OsOwnerOnlyFiles();
    g_f_OsNoCoreDumps();
    // DirName treats the whole argument as a directory, and MakeAbsolute resolves it against the
    // working directory.
    wxFileName oDir = wxFileName::DirName(sAppDir);
    oDir.MakeAbsolute();
    wxString sDir = oDir.GetPath();
    if (!wxDirExists(sDir))
        wxFileName::Mkdir(sDir, 0777, wxPATH_MKDIR_FULL);
    g_pGlobals = new CvhGlobals(sAppName, sDir);
    g_f_TidyProgramFolders();
}

void g_f_FreeGlobals()
{
    delete g_pGlobals;
    g_pGlobals = nullptr;
}

void g_f_ParseLanguage(const std::string& bytes, Strata::CTcpDataTreeItem* pLang)
{
    // Text before the first '[' is skipped. A key runs to ']', and its text runs to the next '[',
    // so neither can contain a '['.
    enum { Before, InKey, InText } state = Before;
    std::string sKey, sText;
    auto store = [&]() {
        // An empty key cannot name a child; such an entry says nothing anyway.
        if (sKey.empty())
            return;
        size_t pos = 0;
        while ((pos = sText.find("<br>", pos)) != std::string::npos) {
            sText.replace(pos, 4, "\n");
            // Stepping one past the inserted newline continues the search after it.
            pos += 1;
        }
        // An empty text is still stored when another '[' follows.
        pLang->AddChild(sKey.c_str(), sText.c_str());
    };
    for (char c : bytes) {
        // Line breaks are dropped everywhere. For example, "[Ok]Fine<br>done" on two lines stores
        // Ok = "Fine\ndone", and only "<br>" makes a newline.
        if (c == '\r' || c == '\n')
            continue;
        switch (state) {
            case Before:
                if (c == '[') {
                    state = InKey;
                    sKey.clear();
                }
                break;
            case InKey:
                if (c == ']') {
                    state = InText;
                    sText.clear();
                } else {
                    sKey += c;
                }
                break;
            case InText:
                if (c == '[') {
                    store();
                    state = InKey;
                    sKey.clear();
                } else {
                    sText += c;
                }
                break;
        }
    }
    // At the end of the file, the last entry is kept only when its text is not empty.
    if (state == InText && !sText.empty())
        store();
}

bool g_f_LoadLanguage(const wxString& sLanguage)
{
    // Returns false for no globals, an empty name, or a file that is missing or cannot be opened.
    if (!g_pGlobals || sLanguage.empty())
        return false;
    const wxString sPath = g_pGlobals->m_sLangDir + "/" + sLanguage + ".txt";
    if (!wxFileExists(sPath))
        return false;
    wxFFile oFile(sPath, "rb");
    if (!oFile.IsOpened())
        return false;
    std::string bytes;
    const wxFileOffset nLen = oFile.Length();
    if (nLen > 0) {
        bytes.resize(static_cast<size_t>(nLen));
        // The second resize trims the buffer to the bytes actually read.
        bytes.resize(oFile.Read(&bytes[0], bytes.size()));
    }
    const std::string sLang = sLanguage.ToStdString(wxConvUTF8);
    Strata::CTcpDataTreeItem* pLang = g_pGlobals->m_oLangTexts.AddChild(sLang.c_str(), "");
    g_f_ParseLanguage(bytes, pLang);
    return true;
}

wxString g_f_Text(const wxString& sKey)
{
    if (!g_pGlobals)
        return sKey;
    const std::string sLang = g_pGlobals->m_sLang.ToStdString(wxConvUTF8);
    Strata::CTcpDataTreeItem* pLang = g_pGlobals->m_oLangTexts.FindChild(sLang.c_str());
    // The current language is loaded on the first lookup that finds it absent.
    if (!pLang) {
        g_f_LoadLanguage(g_pGlobals->m_sLang);
        pLang = g_pGlobals->m_oLangTexts.FindChild(sLang.c_str());
    }
    if (!pLang)
        return sKey;
    const std::string sKeyUtf8 = sKey.ToStdString(wxConvUTF8);
    wxString sText = wxString::FromUTF8(pLang->GetChildText(sKeyUtf8.c_str()));
    // A missing or empty translation returns the key unchanged.
    return sText.empty() ? sKey : sText;
}

std::string g_f_TextUtf8(const std::string& sKey)
{
    return g_f_Text(wxString::FromUTF8(sKey)).ToStdString(wxConvUTF8);
}
