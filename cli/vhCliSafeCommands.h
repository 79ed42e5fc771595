#pragma once
// The commands on safes as a whole: safes, create, passwd, backup, restore-backup, dump
// and check.
class CvhCliArgs;
class CvhCliInput;

class CvhCliSafeCommands {
public:
    CvhCliSafeCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // Each runs its command; failures raise CvhCliError or the store's exceptions.
    void Safes();
    void Create();
    void Passwd();
    void Backup();
    void RestoreBackup();
    void Dump();
    void Check();

private:
    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
