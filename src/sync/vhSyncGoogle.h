#pragma once
// A whole Google contacts run: log in, read the groups, read the contacts page by page,
// then the two-way contact sync of the engine with the batch as its send step.
#include <map>
#include <string>

#include "strata/TcpDataTreeItem.h"
#include "sync/vhGoogleClient.h"
#include "sync/vhSyncContacts.h"

class CvhSyncGoogle : public IvhContactTransport {
public:
    // sUpdatedMin: the lower bound of the contacts asked for, "YYYY-MM-DDTHH:MM:SS".
    CvhSyncGoogle(const std::string& sAccount, const std::string& sPasswd,
                  const std::string& sUpdatedMin);

    // The lower bound the dialog uses: 2013-02-08 with the time of day it was opened.
    static std::string LowerDate();

    // The run, reporting to the sync log (vhSyncProgress.h) and stopping between pages when
    // the user cancels. True on success. False when the groups feed is refused (after a
    // second "Token invalid", or any other answer than 200: the answer is logged), when the
    // batch as a whole is refused, on a cancel, and when writing into the safe failed.
    // Logging in and transport failures raise (see CvhGoogleClient).
    bool Run(const CvhContactSyncOptions& oOptions);

    // The received contacts of the last run ("GoogleItemRet").
    const Strata::CTcpDataTreeItem& GoogleRows() const { return m_oGoogleRows; }
    // Stops the running request (any thread).
    void Cancel() { m_oClient.Cancel(); }

    std::string Name() const override { return "Google"; }
    std::string OwnCategory() const override;
    bool Send(const Strata::CTcpDataTreeItem& oLocalRows,
              const Strata::CTcpDataTreeItem& oDiff) override;

private:
    struct SLocal {
        std::string sGuid;
        std::string sLastUpdate;
        std::string sPhotoEtag;
    };
    void LoadLocal();
    // Loads one page into the Google rows; returns the feed's total, and the entries read.
    int LoadPage(int nStart, int* pnEntries);
    void TakePhoto(const Strata::CTcpDataTreeItem& oEntry, Strata::CTcpDataTreeItem& oRow);
    void AfterSent(const Strata::CTcpDataTreeItem& oAnswer);
    void SendPhoto(const Strata::CTcpDataTreeItem& oAnswer, Strata::CTcpDataTreeItem& oFields);
    // Whether the link points at the contacts host: the token goes nowhere else.
    bool OnContactsHost(const std::string& sHref) const;

    CvhGoogleClient m_oClient;
    std::string m_sAccount;
    std::string m_sUpdatedMin;
    Strata::CTcpDataTreeItem m_oGoogleRows;
    Strata::CTcpDataTreeItem m_oGroups;
    std::map<std::string, SLocal> m_mByGoogleId;
};
