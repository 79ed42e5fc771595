#pragma once
// The commands on the category tree: categories, category (add, rename, delete), and
// backup-tree and restore-tree, which write the user's tree to a file and read it back.
class CvhCliArgs;
class CvhCliInput;

class CvhCliCategoryCommands {
public:
    CvhCliCategoryCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // Each runs its command; failures raise CvhCliError or the store's exceptions.
    void Categories();
    void Category();
    void BackupTree();
    void RestoreTree();

private:
    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
