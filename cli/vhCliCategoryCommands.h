#pragma once
// The commands on the category tree: categories and category (add, rename, delete).
class CvhCliArgs;
class CvhCliInput;

class CvhCliCategoryCommands {
public:
    CvhCliCategoryCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // Each runs its command; failures raise CvhCliError or the store's exceptions.
    void Categories();
    void Category();

private:
    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
