#pragma once
// The service's answers: one request document in, one answer document out, for every
// Function of the protocol. Account checks, ownership of safes, the bounds on rows and the
// one-writer rule live here; storage is reached only through IvhServiceStorage.
#include <memory>
#include <string>

#include "service/vhLoginLimiter.h"
#include "service/vhReleaseSigner.h"
#include "service/vhMailer.h"
#include "service/vhServiceConfig.h"
#include "service/vhServiceStorage.h"
#include "strata/TcpDataTreeObj.h"

class CvhServiceCalls {
public:
    // sReleasesDir: the folder with vhVersion.txt and the program files an update serves;
    // each file goes out with its signature under oConfig.sReleaseKeyFile (when there is
    // one). Raises std::runtime_error for a release key file it cannot read.
    CvhServiceCalls(IvhServiceStorage& oStorage, CvhMailer& oMailer,
                    const SvhServiceConfig& oConfig, const std::string& sReleasesDir);

    // Fills pAnswer (a fresh document) for the request that came from sAddress. Never
    // raises: every failure is an answer whose Status is not "OK" and whose Mess says what
    // went wrong for this caller only. Safe from any thread.
    void Answer(const Strata::CTcpDataTreeObj& oRequest, const std::string& sAddress,
                Strata::CTcpDataTreeObj* pAnswer);

    // The published version text (releases/vhVersion.txt); empty when there is none.
    std::string VersionText() const;

private:
    struct SAccountRef;
    // The account of the request's e-mail and password; raises a call failure otherwise.
    SAccountRef Login(const std::string& sEmail, const std::string& sPasswd,
                      const std::string& sAddress);

    void GetUserSafes(const Strata::CTcpDataTreeItem& oReq, const std::string& sAddress,
                      Strata::CTcpDataTreeItem& oAns);
    void GetPackSafe(const Strata::CTcpDataTreeItem& oReq, const std::string& sAddress,
                     Strata::CTcpDataTreeItem& oAns);
    void RegNewUser(const Strata::CTcpDataTreeItem& oReq, Strata::CTcpDataTreeItem& oAns);
    void PasswdRemindUser(const Strata::CTcpDataTreeItem& oReq, const std::string& sAddress,
                          Strata::CTcpDataTreeItem& oAns);
    void PasswdRemindSafe(const Strata::CTcpDataTreeItem& oReq, const std::string& sAddress,
                          Strata::CTcpDataTreeItem& oAns);
    void SafeCall(const std::string& sFunction, const Strata::CTcpDataTreeItem& oReq,
                  const std::string& sAddress, Strata::CTcpDataTreeItem& oAns);
    void SendPackSafe(IvhSafeLease& oLease, int64_t nAccount, const std::string& sDbPasswd,
                      const std::string& sSafeId, const Strata::CTcpDataTreeItem& oReq,
                      Strata::CTcpDataTreeItem& oAns);
    void CheckUpdates(Strata::CTcpDataTreeItem& oAns);
    void GetProgramFiles(Strata::CTcpDataTreeItem& oAns);

    IvhServiceStorage& m_oStorage;
    CvhMailer& m_oMailer;
    const SvhServiceConfig m_oConfig;
    const std::string m_sReleasesDir;
    CvhLoginLimiter m_oLogins;
    CvhLoginLimiter m_oReminders;
    const std::unique_ptr<CvhReleaseSigner> m_pSigner;
};
