#pragma once
// The commands of varnholt-cli. Each works through the same store functions as the
// desktop program; results go to standard output as JSON (one object per line for
// lists), messages to standard error.
#include <string>

class CvhCliArgs;
class CvhCliInput;

class CvhCliCommands {
public:
    CvhCliCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);
    // Runs the parsed command; raises CvhCliError when it fails.
    void Run();

private:
    void Safes();
    void Create();
    void List();
    void Show();
    void Add();
    void Edit();
    void Delete();
    void Undelete();
    void History();
    void RestoreHistory();
    void Categories();
    void Category();
    void Passwd();
    void Backup();
    void RestoreBackup();
    void Dump();
    void Check();

    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
