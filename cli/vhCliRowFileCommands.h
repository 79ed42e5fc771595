#pragma once
// Records in and out of a safe as row files, the form the desktop program's "Save selected
// records to a file" writes and "Load records from a file" reads:
//
//   export SAFE GUID... --out FILE   the records with their attachments; the row file's
//                                    password is the second line of standard input (empty
//                                    for a file without one; on a terminal typed twice)
//   import SAFE FILE [--category KEY] the file's records merged into the safe by guid,
//                                    filed also under KEY; when the file has a password it
//                                    is the second line of standard input
class CvhCliArgs;
class CvhCliInput;

class CvhCliRowFileCommands {
public:
    CvhCliRowFileCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // export prints {"file", "records", "attachments", "password"}; a guid the safe does
    // not have fails the command before anything is written.
    void Export();
    // import prints {"file", "imported", "attachments"}; a wrong password, an unknown
    // category or a file that is no row file fails the command and stores nothing.
    void Import();

private:
    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
