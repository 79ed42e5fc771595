#pragma once
// A safe made for a benchmark in a temporary folder: a template from schema/safe.sql, the
// program's globals pointed there and one safe created, left open. All of it is removed
// when the object goes.
#include <wx/string.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "store/vhGlobals.h"
#include "store/vhSafe.h"
#include "store/vhSafeInfo.h"
#include "store/vhSafeKeys.h"
#include "store/vhTemplate.h"
#include "strata/TcpDataTreeItem.h"

class CBenchSafe {
public:
    // szTempPattern: a mkdtemp pattern for the folder's name, ending in XXXXXX.
    explicit CBenchSafe(const char* szTempPattern)
    {
        namespace fs = std::filesystem;
        std::string templ = (fs::temp_directory_path() / szTempPattern).string();
        if (!mkdtemp(&templ[0]))
            std::abort();
        m_dir = templ;
        const fs::path schema =
            fs::path(__FILE__).parent_path().parent_path() / "schema" / "safe.sql";
        std::ifstream in(schema, std::ios::binary);
        const std::string sql((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        fs::create_directories(m_dir / "base");
        g_f_MakeTemplateSafe(sql, (m_dir / "base" / "empty1.base").string(),
                             g_szDefaultTemplateKey);
        g_f_InitGlobalsAt("Varnholt", wxString::FromUTF8(m_dir.string()));
        m_sDbguid = CreateSafe("Bench", "Owner", "owner@example.com", "", "bench-password", "hint");
        m_oSafes.SetName("Safes");
    }
    ~CBenchSafe()
    {
        g_f_CloseSafe();
        g_f_FreeGlobals();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    CBenchSafe(const CBenchSafe&) = delete;
    CBenchSafe& operator=(const CBenchSafe&) = delete;

    // Opens the safe again after g_f_CloseSafe.
    bool Open()
    {
        int n = 0;
        g_f_LoadSafeList(&m_oSafes, m_sDbguid, &n);
        Strata::CTcpDataTreeItem* p = m_oSafes.GetFirstChild();
        return OpenSafe(p, m_sDbguid + ".base", "bench-password", p->GetChildText("k"),
                        p->GetName(), "Bench [Owner]");
    }

    std::filesystem::path m_dir;
    std::string m_sDbguid;
    Strata::CTcpDataTreeItem m_oSafes;
};
