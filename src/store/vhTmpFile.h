#pragma once
// A file of the program's tmp_files folder that lives as long as its object: a name no
// other file has, readable and writable by its owner only, and removed when the object
// goes, whichever way the code leaves (errors included). Other programs are handed its
// path to write or read a picture, say.
#include <string>

class CvhTmpFile {
public:
    // Creates the empty file "<prefix><unique part><extension>" in tmp_files (the folder
    // is made when missing); the creation fails rather than open a file that exists.
    // Raises vhExStd "Could not create temporary file <path>" when it cannot be made.
    CvhTmpFile(const std::string& sPrefix, const std::string& sExtension);
    // Removes the file (also when someone else replaced it meanwhile).
    ~CvhTmpFile();
    CvhTmpFile(const CvhTmpFile&) = delete;
    CvhTmpFile& operator=(const CvhTmpFile&) = delete;

    // The full path, UTF-8.
    const std::string& Path() const { return m_sPath; }
    // Replaces the file's contents. Raises vhExStd when it cannot be written.
    void Write(const std::string& sBytes) const;
    // The file's contents as they are now. Raises vhExStd when it cannot be read.
    std::string Read() const;

private:
    std::string m_sPath;
};
