#pragma once
// The commands on the change history: history and restore-history.
class CvhCliArgs;
class CvhCliInput;

class CvhCliHistoryCommands {
public:
    CvhCliHistoryCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // Each runs its command; failures raise CvhCliError or the store's exceptions.
    void History();
    void RestoreHistory();

private:
    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
