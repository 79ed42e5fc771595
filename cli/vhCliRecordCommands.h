#pragma once
// The commands on records: list, show, add, edit, delete and undelete.
#include <string>
#include <utility>
#include <vector>

class CvhCliArgs;
class CvhCliInput;
class CvhCliSafe;
struct SvhRecordChanges;
struct SvhRowType;

class CvhCliRecordCommands {
public:
    CvhCliRecordCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // Each runs its command; failures raise CvhCliError or the store's exceptions.
    void List();
    void Show();
    void Add();
    void Edit();
    void Delete();
    void Undelete();

private:
    using Values_t = std::vector<std::pair<std::string, std::string>>;

    // The --field values, split; --fields-json checked. Before the password is read, so
    // that a typing error needs none.
    Values_t CommandLineFields() const;
    // Opens the safe, then adds the fields of --fields-json from the rest of standard
    // input to vFields and checks the --category keys.
    void OpenForChanges(CvhCliSafe& oSafe, Values_t& vFields);
    // The changes for a record of the type: fields checked against its editor.
    SvhRecordChanges Changes(const SvhRowType& oType, const Values_t& vFields) const;
    // The distinct guids the command names, in order; an empty one is unknown.
    std::vector<std::string> Guids() const;

    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
