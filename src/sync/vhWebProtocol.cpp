/*
 * Builds and reads the web service's tree-data documents. A request starts as a root holding
 * "Function", and the account or safe field groups are added to it. Answers are compressed and
 * then saved to bytes, while incoming bytes go through g_f_Web_ReadDocument, which vets a packed
 * root before unpacking it. Sync maps travel as one child per guid holding sha1, last_update and
 * is_deleted. MapToTree and TreeToMap convert between that tree form and a map; TreeGuids and
 * DiffList use only the guids.
 */
#include "sync/vhWebProtocol.h"

#include <cstring>

#include "store/vhExStd.h"
#include "store/vhGlobals.h"
#include "strata/FileMem.h"
#include "sync/vhSyncMap.h"

using Strata::CTcpDataTreeItem;
using Strata::CTcpDataTreeObj;

std::string g_f_Web_ServiceUrl()
{
    // Without globals the default address is returned rather than reading options through a null
    // pointer.
    if (!g_pGlobals)
        return vhWeb::kDefaultServiceUrl;
    const std::string s = g_pGlobals->GetOptionText("WebServiceUrl", vhWeb::kDefaultServiceUrl)
                              .ToStdString(wxConvUTF8);
    // An option that is present but empty also falls back to the default, so the result is never
    // empty.
    return s.empty() ? std::string(vhWeb::kDefaultServiceUrl) : s;
}

bool g_f_Web_IsSyncTable(const std::string& sTable)
{
    // An exact, case-sensitive match against each listed table name in turn.
    for (const char* sz : vhWeb::kSyncTables)
        if (sTable == sz)
            return true;
    return false;
}

std::unique_ptr<CTcpDataTreeObj> g_f_Web_NewRequest(const std::string& sFunction)
{
    auto pDoc = std::make_unique<CTcpDataTreeObj>(false);
    pDoc->SetChildText("Function", sFunction);
    return pDoc;
}

void g_f_Web_AddAccount(CTcpDataTreeItem& oRoot, const SvhWebAccount& oAccount)
{
    oRoot.SetChildText("Email", oAccount.sEmail);
    oRoot.SetChildText("Passwd", oAccount.sPasswd);
}

void g_f_Web_AddSafeAuth(CTcpDataTreeItem& oRoot, const SvhWebSafeAuth& oAuth)
{
    oRoot.SetChildText("Email", oAuth.sEmail);
    oRoot.SetChildText("DbPasswd", oAuth.sDbPasswd);
    oRoot.SetChildText("DbPasswdSha", oAuth.sDbPasswdSha);
    oRoot.SetChildText("Passwd", oAuth.sPasswd);
    oRoot.SetChildText("Safe-Id", oAuth.sSafeId);
}

SvhWebAccount g_f_Web_ReadAccount(const CTcpDataTreeItem& oRoot)
{
    return {oRoot.GetChildText("Email"), oRoot.GetChildText("Passwd")};
}

SvhWebSafeAuth g_f_Web_ReadSafeAuth(const CTcpDataTreeItem& oRoot)
{
    // Brace order follows the struct's members, which differs from the order AddSafeAuth writes
    // the fields.
    return {oRoot.GetChildText("Email"), oRoot.GetChildText("Passwd"),
            oRoot.GetChildText("DbPasswd"), oRoot.GetChildText("DbPasswdSha"),
            oRoot.GetChildText("Safe-Id")};
}

std::string g_f_Web_DocumentBytes(const CTcpDataTreeObj& oDoc)
{
    Strata::CFileMem oMem;
    oDoc.Save(oMem, 30000);
    return std::string(reinterpret_cast<const char*>(oMem.GetData()), oMem.GetSize());
}

std::string g_f_Web_AnswerBytes(CTcpDataTreeObj& oAnswer)
{
    // Compresses the caller's document itself, so it stays compressed after the bytes are taken.
    oAnswer.Compress(false);
    return g_f_Web_DocumentBytes(oAnswer);
}

void g_f_Web_ReadDocument(const void* pData, size_t nLen, size_t nMaxUnpacked,
                          CTcpDataTreeObj* pDoc)
{
    Strata::CFileMem oMem(pData, nLen);
    pDoc->Load(oMem, 0);
    const CTcpDataTreeItem* pPacked = pDoc->FindChild("CompressedRoot");
    // A document with no packed root is used exactly as loaded, with no size check.
    if (!pPacked)
        return;
    if (pPacked->GetAttr("Crypt") == "1")
        throw vhExStd("Bad document: the root is scrambled");
    // The claimed size is checked before Uncompress takes memory. With nMaxUnpacked 1000000, a
    // claim of 5000000 throws.
    if (pDoc->ClaimedUnpackedSize() > nMaxUnpacked)
        throw vhExStd("Bad document: the root is too large");
    pDoc->Uncompress();
}

void g_f_Web_MapToTree(const CvhSyncMap& oMap, CTcpDataTreeItem* pOut)
{
    // Clear also wipes the name, so it is kept first; a null name becomes empty.
    const std::string sName = pOut->GetName() ? pOut->GetName() : "";
    pOut->Clear();
    pOut->SetName(sName);
    for (size_t i = 0; i < oMap.Size(); ++i) {
        const CvhSyncKey k = oMap.At(i);
        CTcpDataTreeItem* p = pOut->AddChild(std::string(k.m_sGuid));
        p->AddChild("sha1", std::string(k.m_sSha1));
        p->AddChild("last_update", std::string(k.m_sLastUpdate));
        p->AddChild("is_deleted", std::string(k.m_sIsDeleted));
    }
}

void g_f_Web_TreeToMap(const CTcpDataTreeItem& oTree, CvhSyncMap& oMap)
{
    oMap.Clear();
    for (const CTcpDataTreeItem* p = oTree.GetFirstChild(); p; p = p->GetNext()) {
        // The guid is built from GetNameLen rather than read up to a terminating zero.
        const std::string sGuid(p->GetName() ? p->GetName() : "",
                                static_cast<size_t>(p->GetNameLen()));
        oMap.Add(sGuid, p->GetChildText("sha1"), p->GetChildText("last_update"),
                 p->GetChildText("is_deleted"));
    }
}

std::vector<std::string> g_f_Web_TreeGuids(const CTcpDataTreeItem& oTree)
{
    std::vector<std::string> a;
    for (const CTcpDataTreeItem* p = oTree.GetFirstChild(); p; p = p->GetNext())
        a.emplace_back(p->GetName() ? p->GetName() : "", static_cast<size_t>(p->GetNameLen()));
    return a;
}

void g_f_Web_DiffList(const std::vector<std::string>& aGuids, CTcpDataTreeItem* pDiff)
{
    const std::string sName = pDiff->GetName() ? pDiff->GetName() : "";
    pDiff->Clear();
    pDiff->SetName(sName);
    // Each guid both names its child and is that child's text.
    for (const std::string& s : aGuids)
        pDiff->AddChild(s, s);
}
