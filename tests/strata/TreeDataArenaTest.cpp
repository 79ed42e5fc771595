// Large loads take their items from shared chunks: an item must stay usable wherever it
// goes, until it is destroyed, whatever happens to the tree it came from.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "strata/FileMem.h"
#include "strata/TcpDataTreeItem.h"

using Strata::CFileMem;
using Strata::CTcpDataTreeItem;

namespace {

std::string ValueOf(int i)
{
    return std::string(static_cast<size_t>(20 + i % 50), static_cast<char>('a' + i % 26));
}

TEST(TreeDataArena, ItemsOfALargeLoadOutliveTheirTreeAndChangeLikeAnyOther)
{
    constexpr int kRows = 20000;  // about 1 MB of form: the large path
    CTcpDataTreeItem source;
    source.SetName("Root");
    for (int i = 0; i < kRows; ++i)
        source.AddChild("Row" + std::to_string(i), ValueOf(i))->SetAttr("n", std::to_string(i));
    CFileMem form;
    source.Save(form, 0);
    ASSERT_GT(form.GetSize(), 1u << 20);

    CTcpDataTreeItem kept;
    kept.SetName("Kept");
    {
        auto loaded = std::make_unique<CTcpDataTreeItem>();
        form.Seek(0, CFileMem::SEEK_FROM_START);
        ASSERT_TRUE(loaded->Load(form, 0));
        EXPECT_EQ(loaded->GetDigest(), source.GetDigest());
        // Items taken out of the loaded tree, one changed beyond its own storage, some
        // removed one by one; then the tree goes.
        for (int i : {0, 7, 9999, kRows - 1}) {
            CTcpDataTreeItem* p = loaded->FindChild("Row" + std::to_string(i));
            ASSERT_NE(p, nullptr);
            p->Unlink();
            ASSERT_TRUE(kept.AppendChild(p));
        }
        kept.FindChild("Row7")->SetText(std::string(5000, 'z'));
        kept.FindChild("Row7")->SetName(std::string(300, 'N'));
        for (int i = 100; i < 200; ++i)
            loaded->FindChild("Row" + std::to_string(i))->Remove();
        EXPECT_EQ(loaded->CountChilds(nullptr), kRows - 104);
    }
    ASSERT_EQ(kept.CountChilds(nullptr), 4);
    EXPECT_EQ(kept.FindChild("Row0")->GetText(), ValueOf(0));
    EXPECT_EQ(kept.FindChild("Row0")->GetAttr("n"), "0");
    EXPECT_EQ(kept.FindChild(std::string(300, 'N'))->GetText(), std::string(5000, 'z'));
    EXPECT_EQ(kept.FindChild("Row9999")->GetText(), ValueOf(9999));
    EXPECT_EQ(kept.GetLastChild()->GetAttr("n"), std::to_string(kRows - 1));

    // Loaded again and again into one root, and into a root that a load filled before.
    CTcpDataTreeItem again;
    for (int round = 0; round < 3; ++round) {
        form.Seek(0, CFileMem::SEEK_FROM_START);
        ASSERT_TRUE(again.Load(form, 0));
        EXPECT_EQ(again.GetDigest(), source.GetDigest()) << round;
    }
    kept.FindChild("Row0")->Remove();
    CTcpDataTreeItem* p = kept.FindChild("Row9999");
    p->Unlink();
    delete p;  // an item of a chunk given back by delete, like one of its own
}

}  // namespace
