#pragma once
// A safe of the registry named on the command line - by its dbguid or by its name when no
// other safe has that name - and opened as the login panel opens it: the password is
// checked against the info file first, then the database is keyed. Closed again when the
// object goes.
#include <string>

#include "strata/TcpDataTreeItem.h"

class CvhCliInput;

class CvhCliSafe {
public:
    // Raises CvhCliError for a safe that is not listed or a name that several safes share.
    explicit CvhCliSafe(const std::string& sSafe);
    ~CvhCliSafe();
    CvhCliSafe(const CvhCliSafe&) = delete;
    CvhCliSafe& operator=(const CvhCliSafe&) = delete;

    // Reads the password and opens the safe in the store's handle. Raises CvhCliError
    // for an empty or wrong password or when the database does not open. With psPassword
    // the password is kept there for the caller, who wipes it.
    void Open(CvhCliInput& oInput, const std::string& sPrompt = "Password",
              std::string* psPassword = nullptr);

    const Strata::CTcpDataTreeItem& Info() const { return *m_pInfo; }
    std::string Dbguid() const { return m_pInfo->GetChildText("dbguid"); }

private:
    // The listing owns the info item that the open safe points at.
    Strata::CTcpDataTreeItem m_oSafes;
    Strata::CTcpDataTreeItem* m_pInfo = nullptr;
    bool m_bOpen = false;
};
