// The end of a sync run reloads the safe view: records the run stored are listed.
#include <gtest/gtest.h>

#include "SafeViewFixture.h"
#include "SyncProbe.h"
#include "store/vhRecordTypes.h"
#include "store/vhRowStore.h"
#include "ui/vhDbFrame.h"
#include "zel-lib/src/zelDataModel.h"

namespace {

class SyncFinishedTest : public vhtest::SafeViewTest {};

TEST_F(SyncFinishedTest, TheListShowsWhatTheRunStored)
{
    const std::string id = MakeSafe("Home", Notes(2));
    StartFrame();
    Open(id);
    CvhDbFrame* pView = m_pFrame->GetDbFrame();
    ASSERT_EQ(pView->GetModel()->GetCount(), 2u);

    vhtest::CDlgSyncProbe dlg(pView, "USB");
    dlg.m_fnRun = [] {
        Strata::CTcpDataTreeItem rec;
        MakeNewRecord(rec, "Note", "");
        SetRowHeader(rec, "Arrived by sync");
        return StoreRecord(rec, true);
    };
    dlg.StartSync();
    Flush();
    EXPECT_EQ(pView->GetModel()->GetCount(), 3u);
}
}  // namespace
