#pragma once
// Where the service keeps accounts and safes. The calls speak only to this interface; the
// folder + SQLite implementation (CvhFolderStorage) is the one built today, and others
// (accounts in a database server, safe files in an object store) fit behind it without a
// change to the calls.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SvhAccount {
    int64_t nId = 0;
    std::string sName;
    std::string sEmail;
    std::string sPasswdHash;  // Argon2id, encoded
    // A password sent by the reminder: its hash and until when it may be used (seconds
    // since 1970, 0 when there is none).
    std::string sTempHash;
    int64_t nTempUntil = 0;
};

// What the service knows of a stored safe without opening it (from its info file).
struct SvhStoredSafe {
    std::string sDbguid;
    std::string sName;
    std::string sOwner;
    std::string sEmail;
    std::string sEmail2;
    std::string sHint;
};

// One safe of one account, held by one caller at a time: while a lease lives, no other
// lease of the same safe (in this process or another on the same storage) is granted.
class IvhSafeLease {
public:
    virtual ~IvhSafeLease() = default;
    // Whether the account holds this safe.
    virtual bool Exists() = 0;
    // Both files whole. Raises std::runtime_error when they cannot be read.
    virtual void Read(std::string* pInfo, std::string* pDatabase) = 0;
    // Replaces both files as one step: whatever happens, the old pair or the new pair is
    // found afterwards, never one of each. Raises on failure (the old pair stays).
    virtual void Write(const std::string& sInfo, const std::string& sDatabase) = 0;
    // Local files the store's code can open for this call: the info file and the database.
    virtual std::string InfoPath() = 0;
    virtual std::string DatabasePath() = 0;
    // Called after the database file was changed through DatabasePath.
    virtual void DatabaseChanged() {}
};

class IvhServiceStorage {
public:
    virtual ~IvhServiceStorage() = default;

    // Adds an account; false when one with this e-mail (any letter case) exists.
    virtual bool AddAccount(const std::string& sName, const std::string& sEmail,
                            const std::string& sPasswdHash) = 0;
    // The account of the e-mail (any letter case); false when there is none.
    virtual bool FindAccount(const std::string& sEmail, SvhAccount* pAccount) = 0;
    virtual void SetPasswordHash(int64_t nAccount, const std::string& sHash) = 0;
    virtual void SetTempPassword(int64_t nAccount, const std::string& sHash, int64_t nUntil) = 0;

    // The safes of an account, in the order they were first stored.
    virtual std::vector<SvhStoredSafe> ListSafes(int64_t nAccount) = 0;
    // Records (or updates) what is known of a safe after its files were written.
    virtual void NoteSafe(int64_t nAccount, const SvhStoredSafe& oSafe) = 0;
    // The stored safes (of any account) whose e-mail or second e-mail is this one.
    virtual std::vector<SvhStoredSafe> SafesWithEmail(const std::string& sEmail) = 0;

    // Takes the safe of the account, waiting while another caller holds it. sDbguid must
    // be a plain id (the caller checks).
    virtual std::unique_ptr<IvhSafeLease> LeaseSafe(int64_t nAccount,
                                                    const std::string& sDbguid) = 0;
};
