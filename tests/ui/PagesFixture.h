#pragma once
// GUI tests of the record pages and the category tree: safes with the default categories
// and records of every type, the open safe view, and helpers that read what the pages and
// the tree show and follow links as a click does.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/html/htmlcell.h>

#include <functional>
#include <string>
#include <vector>

#include "SafeViewFixture.h"
#include "platform/vhLinkOpenerFake.h"
#include "store/vhCategories.h"
#include "store/vhDb.h"
#include "store/vhRowStore.h"
#include "store/vhSafe.h"
#include "strata/TcpDataTreeItem.h"
#include "ui/qpPanelTreeCategory.h"
#include "ui/vhDbFrame.h"
#include "ui/vhHtmlContent.h"
#include "ui/vhHtmlHistory.h"
#include "ui/vhPanelContent.h"
#include "ui/vhPanelRowContent.h"
#include "zel-lib/src/zelDataModel.h"

namespace vhtest {

class PagesTest : public SafeViewTest {
protected:
    void SetUp() override
    {
        SafeViewTest::SetUp();
        auto pOpener = std::make_unique<CvhLinkOpenerFake>();
        m_pOpener = pOpener.get();
        CvhLinkOpener::Install(std::move(pOpener));
    }
    void TearDown() override
    {
        SafeViewTest::TearDown();
        CvhLinkOpener::Install(nullptr);
    }

    // A safe with the categories every new safe starts with and the records fFill stores
    // (with Store); closed again.
    std::string MakeFiledSafe(const std::function<void()>& fFill)
    {
        const std::string id = CreateSafe("Filed", "Ann", "ann@example.com", "", "pw1", "hint");
        WriteDefaultCategories();
        fFill();
        g_f_CloseSafe();
        return id;
    }
    // Stores a record of the type with fields as name/value pairs, filed under the keys.
    static void Store(const std::string& sGuid, const std::string& sType,
                      const std::string& sHeader,
                      std::initializer_list<std::pair<const char*, std::string>> fields,
                      std::initializer_list<const char*> categories = {})
    {
        Strata::CTcpDataTreeItem rec;
        rec.SetName("Record");
        Strata::CTcpDataTreeItem* pRow = rec.AddChild("Row");
        pRow->SetChildText("guid", sGuid);
        pRow->SetChildText("row_type_name", sType);
        pRow->SetChildText("row_header", sHeader);
        Strata::CTcpDataTreeItem* pFields = pRow->AddChild("row_data_tree");
        pFields->SetChildText("row_header", sHeader);
        for (const auto& f : fields) {
            if (std::string(f.first) == "photo")
                pFields->SetChildBinary(f.first, static_cast<int>(f.second.size()),
                                        f.second.data());
            else
                pFields->SetChildText(f.first, f.second);
        }
        Strata::CTcpDataTreeItem* pCats = pFields->AddChild("categorys");
        for (const char* c : categories)
            pCats->AddChild(c);
        pRow->SetChildText("id", RowId(sGuid));
        ASSERT_TRUE(StoreRecord(rec, true)) << sGuid;
    }
    static std::string RowId(const std::string& sGuid)
    {
        Strata::CTcpDataTreeItem rows;
        rows.SetName("Rows");
        g_f_ClearSqlBuf();
        g_oSqlBuf << "select id from vh_row where guid='" << sGuid << "';";
        FzelGetRowQ(nullptr, &rows);
        const Strata::CTcpDataTreeItem* p = rows.FindChild("Row");
        return p ? p->GetChildText("id") : std::string();
    }
    // The stored field tree of a record of the open safe.
    static std::string StoredField(const std::string& sGuid, const char* szPath)
    {
        Strata::CTcpDataTreeItem rows;
        rows.SetName("Rows");
        g_f_ClearSqlBuf();
        g_oSqlBuf << "select * from vh_row where guid='" << sGuid << "';";
        FzelGetRowQ(nullptr, &rows);
        Strata::CTcpDataTreeItem* pRow = rows.FindChild("Row");
        if (!pRow || !pRow->UnpackChild("row_data", "row_data_tree"))
            return "<none>";
        return pRow->FindChild("row_data_tree")->GetChildText(szPath);
    }
    static bool FiledUnder(const std::string& sGuid, const char* szKey)
    {
        Strata::CTcpDataTreeItem rows;
        rows.SetName("Rows");
        g_f_ClearSqlBuf();
        g_oSqlBuf << "select * from vh_row where guid='" << sGuid << "';";
        FzelGetRowQ(nullptr, &rows);
        Strata::CTcpDataTreeItem* pRow = rows.FindChild("Row");
        if (!pRow || !pRow->UnpackChild("row_data", "row_data_tree"))
            return false;
        const Strata::CTcpDataTreeItem* pCats =
            pRow->FindChild("row_data_tree")->FindChild("categorys");
        return pCats && pCats->FindChild(szKey);
    }

    CqpPanelTreeCategory* TreePanel() const { return View()->m_pTreeCategory; }
    CqpTreeCategory* Tree() const { return TreePanel()->m_pTree; }
    CvhPanelRowContent* Tab(size_t n) const { return View()->m_pContent->GetTab(n); }

    std::vector<std::string> ListHeaders() const
    {
        std::vector<std::string> v;
        CzelDataModel* pModel = View()->GetModel();
        for (unsigned i = 0; i < pModel->GetCount(); ++i) {
            pModel->LoadRow(i);
            v.push_back(pModel->GetRowText(i, "row_header"));
        }
        return v;
    }
    // Labels of the tree's items, depth first, with two blanks per level.
    std::vector<std::string> TreeLabels() const
    {
        std::vector<std::string> v;
        Tree()->ForEachItem([&](const wxTreeItemId& item) {
            int nDepth = 0;
            for (wxTreeItemId p = Tree()->GetItemParent(item); p.IsOk();
                 p = Tree()->GetItemParent(p))
                ++nDepth;
            v.push_back(std::string(2 * nDepth, ' ') +
                        Tree()->GetItemText(item).ToStdString(wxConvUTF8));
        });
        return v;
    }
    // Selects a category as a click does.
    void ClickCategory(const std::string& sKey)
    {
        const wxTreeItemId item = Tree()->FindItemByKey(sKey);
        ASSERT_TRUE(item.IsOk()) << sKey;
        Tree()->SelectItem(item);
        Flush();
    }

    // The links of a rendered page, in the order they appear.
    static std::vector<wxString> Links(wxHtmlWindow* pHtml)
    {
        std::vector<wxString> v;
        std::function<void(const wxHtmlCell*)> walk = [&](const wxHtmlCell* p) {
            for (; p; p = p->GetNext()) {
                if (p->GetLink() && (v.empty() || v.back() != p->GetLink()->GetHref()))
                    v.push_back(p->GetLink()->GetHref());
                walk(p->GetFirstChild());
            }
        };
        walk(pHtml->GetInternalRepresentation());
        return v;
    }
    // Follows the first link of the page that starts with sPrefix, as a click does.
    static bool Click(wxHtmlWindow* pHtml, const wxString& sPrefix)
    {
        for (const wxString& s : Links(pHtml)) {
            if (s.StartsWith(sPrefix)) {
                pHtml->OnLinkClicked(wxHtmlLinkInfo(s));
                Flush();
                return true;
            }
        }
        ADD_FAILURE() << "no link " << sPrefix;
        return false;
    }
    static wxString ClipboardText()
    {
        wxClipboardLocker lock;
        wxTextDataObject data;
        if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) ||
            !wxTheClipboard->GetData(data))
            return "<nothing>";
        return data.GetText();
    }

    CvhLinkOpenerFake* m_pOpener = nullptr;
};

}  // namespace vhtest
