#pragma once
// The sync command: merges a safe with its copy (same dbguid) kept in another program
// folder, by the same table sync a USB drive gets.
class CvhCliArgs;
class CvhCliInput;

class CvhCliSyncCommands {
public:
    CvhCliSyncCommands(const CvhCliArgs& oArgs, CvhCliInput& oInput);

    // sync SAFE OTHER_FOLDER: the safe's password is the first line of standard input; when
    // the copy's check value differs, the copy's password is the second. Prints the twelve
    // counters as one JSON object. Raises CvhCliError when the copy is missing, is this
    // very safe, or will not open; and after printing the counters when a table failed
    // (what was merged before the failure stays).
    void Sync();

private:
    const CvhCliArgs& m_oArgs;
    CvhCliInput& m_oInput;
};
