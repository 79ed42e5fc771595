#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "strata/Stream.h"

namespace Strata {

// A disk file as a stream. The path is kept absolute with forward slashes and is
// split into its directory, name and suffix for callers that build sibling names.
class CFile : public CStream {
public:
#ifdef _WIN32
    using StatBuf = struct _stat64;
#else
    using StatBuf = struct stat;
#endif

    explicit CFile(const std::string& sPath = ".");
    ~CFile() override;

    // Closes any open descriptor, makes the path absolute and splits it.
    void SetPath(const std::string& sPath);

    // nFlags are the runtime's open flags (O_RDONLY, O_RDWR, O_CREAT | O_TRUNC ...).
    // Raises "File already opened." or "Can't open file '<path>'".
    void Open(int nFlags);
    void Close();
    bool IsOpen() const
    {
        return m_nFd != -1;
    }

    // Reads until nLen bytes are in or the file ends; the time-out is not used.
    size_t Read(void* pBuffer, size_t nLen, int nTimeout = 0) override;
    // Writes all nLen bytes or raises "Could not write to file".
    size_t Write(const void* pBuffer, size_t nLen, int nTimeout = 0) override;
    bool Wait(int nDirection, int nTimeout) override;
    // Size minus position for an open regular file, else -1.
    int64_t GetRemaining() const override;

    // Status of the file at the path; raises "Not exists file - '<path>'".
    const StatBuf& Stat();
    // The whole file (the string keeps its zero byte after the content).
    // Raises "File - '<path>' is empty" for an empty file.
    std::string ReadAll();

    const std::string& GetPath() const
    {
        return m_sPath;
    }
    const std::string& GetDirName() const
    {
        return m_sDirName;
    }
    const std::string& GetBaseName() const
    {
        return m_sBaseName;
    }
    const std::string& GetBaseNameWOS() const
    {
        return m_sBaseNameWOS;
    }
    const std::string& GetSufName() const
    {
        return m_sSufName;
    }

private:
    std::string m_sPath;
    std::string m_sSufName;
    std::string m_sBaseName;
    std::string m_sBaseNameWOS;
    std::string m_sDirName;
    int m_nFd = -1;
    StatBuf m_stat{};
};

}  // namespace Strata
