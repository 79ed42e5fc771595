#pragma once
// Contacts in and out of a safe as vCard files, for address books of other programs:
//
//   export-vcard SAFE [GUID...] --out FILE [--vcard-version 3.0|4.0]
//                                    the contacts of those guids (every live contact when
//                                    none is given), one card each, UID = the guid
//   import-vcard SAFE FILE [--category KEY]
//                                    every card of the file as a contact, matched by UID
//                                    to the safe's guids, filed also under KEY
class CvhCliArgs;
class CvhCliInput;

class CvhCliVCardCommands {
public:
    CvhCliVCardCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // Prints {"file", "contacts"}. A guid the safe does not have, or one of another type
    // of record, fails the command before anything is written; the file is replaced whole.
    void Export();
    // Prints {"file", "imported"}. An unknown category, or a file that cannot be read,
    // fails the command and stores nothing.
    void Import();

private:
    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
