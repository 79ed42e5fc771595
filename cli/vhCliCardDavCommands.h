#pragma once
// The CardDAV contact sync from the command line:
//
//   carddav-sync SAFE --url URL --user USER [--no-send|--no-receive]
//       the safe's password on standard input, then the account's password
class CvhCliArgs;
class CvhCliInput;

class CvhCliCardDavCommands {
public:
    CvhCliCardDavCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // Runs the two-way contact sync (contacts filed under "0-1-sync-carddav" go up) and
    // prints {"address_book"} with the sync counters. Raises CvhCliError when the run did
    // not complete (what was moved before stays); transport failures pass on.
    void Sync();

private:
    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
