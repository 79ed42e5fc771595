#pragma once
// The one application-wide state object: the program folder and its directories, the two
// configuration files, the texts of the current language and the identity of the open safe.
#include <wx/fileconf.h>
#include <wx/string.h>

#include <memory>
#include <string>

#include "strata/TcpDataTreeItem.h"

class CvhGlobals {
public:
    CvhGlobals(const wxString& sAppName, const wxString& sAppDir);
    ~CvhGlobals();
    CvhGlobals(const CvhGlobals&) = delete;
    CvhGlobals& operator=(const CvhGlobals&) = delete;

    wxString m_sAppName;
    wxString m_sAppDir;
    wxString m_sIniDir;
    wxString m_sConfPath;
    wxString m_sLang;
    wxString m_sLangDir;
    wxString m_sBaseDir;
    wxString m_sSafesDir;
    wxString m_sBackupsDir;
    wxString m_sTmpDir;
    wxString m_sFilesDir;

    // The open safe. The info item belongs to the login panel's list.
    Strata::CTcpDataTreeItem* m_pCurSafeInfo = nullptr;
    wxString m_sCurSafeInfoPath;
    wxString m_sCurSafeDbPath;
    wxString m_sCurSafeTitle;
    // Key text of the open safe (password + the safe's "k"); transports key copies with it.
    std::string sPassK;

    // Children named after languages, each holding one child per text key.
    Strata::CTcpDataTreeItem m_oLangTexts;

    // conf.ini is installed as the toolkit's default configuration (the persistence
    // manager writes there); the toolkit owns it from then on.
    wxFileConfig* m_pConf = nullptr;
    std::unique_ptr<wxFileConfig> m_pOptions;

    // Typed access to options.ini with the defaults of the caller.
    wxString GetOptionText(const wxString& sKey, const wxString& sDefault) const;
    bool GetOptionBool(const wxString& sKey, bool bDefault) const;
    long GetOptionInt(const wxString& sKey, long nDefault) const;
    void SetOption(const wxString& sKey, const wxString& sValue);
    void SetOption(const wxString& sKey, bool bValue);
    void SetOption(const wxString& sKey, long nValue);
    void FlushOptions();

    // conf.ini values of the program state.
    wxString GetConfText(const wxString& sKey, const wxString& sDefault) const;
    void SetConfText(const wxString& sKey, const wxString& sValue, bool bFlush = true);

    // Forgets the open safe (paths, title, info item, key text).
    void ClearCurrentSafe();

private:
    void CreateDirectories();
};

extern CvhGlobals* g_pGlobals;

// Creates g_pGlobals once for the program beside the running executable; later calls do
// nothing. Every program passes here first: from here on the files and folders the
// process creates are owner-only, and the program folder is tidied (an interrupted
// restore finished, temporary files of killed writes removed: g_f_TidyProgramFolders).
void g_f_InitGlobals(const wxString& sAppName);
// The same for a given program folder, without changing the working directory: the entry
// that tests and `varnholt-cli --home` use. Later calls do nothing while g_pGlobals exists.
void g_f_InitGlobalsAt(const wxString& sAppName, const wxString& sAppDir);
// Destroys g_pGlobals (and detaches conf.ini from the toolkit); for tests and the CLI.
void g_f_FreeGlobals();

// The text of a key in the current language, or the key itself when there is none.
wxString g_f_Text(const wxString& sKey);
// UTF-8 form of g_f_Text for the data layer.
std::string g_f_TextUtf8(const std::string& sKey);
// Reads lang/<language>.txt into the language texts; false when it cannot be opened.
bool g_f_LoadLanguage(const wxString& sLanguage);
// Parses the bytes of a language file into pLang (one child per key). Exposed for tests.
void g_f_ParseLanguage(const std::string& bytes, Strata::CTcpDataTreeItem* pLang);
