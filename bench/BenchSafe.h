/*
 * Gives each benchmark a program folder of its own under the system temp directory. The
 * constructor reads the schema SQL from the source tree and writes it out as base/empty1.base with
 * the default template key. It then points the store's globals at the folder and creates one safe,
 * keeping its guid. Open reloads the safe list into m_oSafes and reopens that safe with the same
 * password, so callers close it first with g_f_CloseSafe. The destructor closes the safe, frees
 * the globals and deletes the folder.
 */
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
#include "strata/TextUtil.h"

class CBenchSafe {
public:
    // szTempPattern: a mkdtemp pattern for the folder's name, ending in XXXXXX.
    explicit CBenchSafe(const char* szTempPattern)
    {
        namespace fs = std::filesystem;
        // mkdtemp overwrites the trailing XXXXXX in place, so the pattern is copied into a
        // writable string whose buffer is null-terminated.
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
        // The returned guid is what Open later looks the safe up by and names its file with (guid
        // + ".base"); the password here must match the one Open passes.
        m_sDbguid = CreateSafe("Bench", "Owner", "owner@example.com", "", "bench-password", "hint");
        m_oSafes.SetName("Safes");
    }
    ~CBenchSafe()
    {
        // Closing comes before freeing the globals, and the folder goes last; the error_code form
        // of remove_all keeps the destructor from throwing.
        g_f_CloseSafe();
        g_f_FreeGlobals();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // A copy would close the same safe, free the same globals and delete the same folder a second
    // time.
    CBenchSafe(const CBenchSafe&) = delete;
    CBenchSafe& operator=(const CBenchSafe&) = delete;

    // Opens the safe again after g_f_CloseSafe.
    bool Open()
    {
        int n = 0;
        // Reloaded on every call, so m_oSafes always reflects the safe list as it stands now; the
        // first child is then taken as this safe.
        g_f_LoadSafeList(&m_oSafes, m_sDbguid, &n);
        Strata::CTcpDataTreeItem* p = m_oSafes.GetFirstChild();
        // The "k" child is passed along with the password; bench_store_safe builds the sqlcipher
        // key from the same password followed by this value.
        return OpenSafe(p, m_sDbguid + ".base", "bench-password", p->GetChildText("k"),
                        p->GetName(), "Bench [Owner]");
    }

    std::filesystem::path m_dir;
    std::string m_sDbguid;
    Strata::CTcpDataTreeItem m_oSafes;
};

namespace vhbench {
// A contact-sized record numbered i, with a new guid: a dozen fields, two categories.
inline void MakeContact(Strata::CTcpDataTreeItem& rec, int i)
{
    // The caller reuses one tree across calls, so the previous record's children are dropped
    // first.
    rec.Clear();
    rec.SetName("Record");
    Strata::CTcpDataTreeItem* pRow = rec.AddChild("Row");
    // A new unique id on every call, so calling again with the same i stores a separate row.
    pRow->SetChildText("guid", Strata::UniqueId());
    pRow->SetChildText("row_type_name", "Contact");
    const std::string sHeader =
        "First" + std::to_string(i) + " Middle Last" + std::to_string(i * 7);
    pRow->SetChildText("row_header", sHeader);
    Strata::CTcpDataTreeItem* pTree = pRow->AddChild("row_data_tree");
    pTree->SetChildText("row_header", sHeader);
    pTree->SetChildText("FirstName", "First" + std::to_string(i));
    pTree->SetChildText("LastName", "Last" + std::to_string(i * 7));
    // 1000 + i % 9000 always gives four digits: i = 12345 gives 3345 + 1000 = 4345.
    pTree->SetChildText("PhoneMobil", "+1 555 010 " + std::to_string(1000 + i % 9000));
    pTree->SetChildText("Email", "person" + std::to_string(i) + "@example.com");
    pTree->SetChildText("CompanyName", "Company " + std::to_string(i % 97));
    pTree->SetChildText("AddressStreetHome", std::to_string(i % 300) + " Long Street Name");
    pTree->SetChildText("AddressCityHome", "Springfield");
    pTree->SetChildText("birthday", "1970-05-17");
    pTree->SetChildText("note",
                        "A note of a few words about this person, number " + std::to_string(i));
    Strata::CTcpDataTreeItem* pCats = pTree->AddChild("categorys");
    pCats->AddChild("Contacts");
    pCats->AddChild("Contacts-work");
}
}  // namespace vhbench
