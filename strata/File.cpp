/*
 * Wraps a disk file behind the stream interface. SetPath makes the path absolute with forward
 * slashes and splits it once; the Sys helpers hide the Windows and POSIX calls behind one set of
 * names. SetPath and the destructor close any open descriptor first, so an object holds at most
 * one, and Open raises if one is already held. Read and Write loop in chunks and retry interrupted
 * calls, while ReadAll takes its size from Stat.
 */
#include "strata/File.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "strata/Exceptions.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace Strata {

namespace {

#ifdef _WIN32
int SysOpen(const std::string& sPath, int nFlags)
{
    // The wide-character open lets UTF-8 paths reach Windows intact. Binary mode stops newline
    // translation, and no-inherit keeps the descriptor out of child processes.
    return ::_wopen(fs::u8path(sPath).c_str(), nFlags | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}
int SysClose(int nFd)
{
    return ::_close(nFd);
}
int64_t SysRead(int nFd, void* p, size_t n)
{
    return ::_read(nFd, p, static_cast<unsigned>(n));
}
int64_t SysWrite(int nFd, const void* p, size_t n)
{
    return ::_write(nFd, p, static_cast<unsigned>(n));
}
int SysStat(const std::string& sPath, CFile::StatBuf* pStat)
{
    return ::_wstat64(fs::u8path(sPath).c_str(), pStat);
}
int SysFstat(int nFd, CFile::StatBuf* pStat)
{
    return ::_fstat64(nFd, pStat);
}
int64_t SysTell(int nFd)
{
    return ::_lseeki64(nFd, 0, SEEK_CUR);
}
int64_t SysRewind(int nFd)
{
    return ::_lseeki64(nFd, 0, SEEK_SET);
}
bool IsRegular(const CFile::StatBuf& st)
{
    return (st.st_mode & _S_IFMT) == _S_IFREG;
}
#else
int SysOpen(const std::string& sPath, int nFlags)
{
    // The descriptor must not leak into programs we start (attachments, the updater).
    return ::open(sPath.c_str(), nFlags | O_CLOEXEC, S_IRUSR | S_IWUSR);
}
int SysClose(int nFd)
{
    return ::close(nFd);
}
int64_t SysRead(int nFd, void* p, size_t n)
{
    return ::read(nFd, p, n);
}
int64_t SysWrite(int nFd, const void* p, size_t n)
{
    return ::write(nFd, p, n);
}
int SysStat(const std::string& sPath, CFile::StatBuf* pStat)
{
    return ::stat(sPath.c_str(), pStat);
}
int SysFstat(int nFd, CFile::StatBuf* pStat)
{
    return ::fstat(nFd, pStat);
}
int64_t SysTell(int nFd)
{
    return ::lseek(nFd, 0, SEEK_CUR);
}
int64_t SysRewind(int nFd)
{
    return ::lseek(nFd, 0, SEEK_SET);
}
bool IsRegular(const CFile::StatBuf& st)
{
    return S_ISREG(st.st_mode);
}
#endif

// One system call moves at most this much; Windows takes an unsigned count.
constexpr size_t kMaxChunk = size_t(1) << 30;

bool IsDriveRooted(const std::string& s)
{
    // For strings shorter than three characters c stays '\0', so the letter test fails and s[1]
    // and s[2] are never read.
    const char c = s.size() >= 3 ? s[0] : '\0';
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && s[1] == ':' && s[2] == '/';
}

// Absolute path with forward slashes. A path that is rooted in Windows terms is
// kept as written, so that names carried over from that platform still split.
std::string MakeAbsolute(const std::string& sIn)
{
    std::string s = sIn;
    for (char& c : s) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (s.empty()) {
        return s;
    }
#ifndef _WIN32
    // On POSIX, fs::absolute would prefix a drive-rooted name such as "C:/a/../b.txt" with the
    // working directory, so it is only normalised instead, here to "C:/b.txt".
    if (s[0] == '/' || IsDriveRooted(s)) {
        return fs::u8path(s).lexically_normal().generic_u8string();
    }
#endif
    std::error_code ec;
    const fs::path p = fs::absolute(fs::u8path(s), ec);
    if (ec) {
        return s;
    }
    std::string sAbs = p.lexically_normal().generic_u8string();
    // "dir/." normalises to "dir/": the name is the last component, not an empty one.
    if (sAbs.size() > 1 && sAbs.back() == '/' && !(sAbs.size() == 3 && IsDriveRooted(sAbs))) {
        // Example: "/home/u/." normalises to "/home/u/" and becomes "/home/u", while "/" alone and
        // a drive root such as "C:/" keep their slash.
        sAbs.pop_back();
    }
    return sAbs;
}

}  // namespace

CFile::CFile(const std::string& sPath)
{
    SetPath(sPath);
}

CFile::~CFile()
{
    Close();
}

void CFile::SetPath(const std::string& sPath)
{
    Close();
    m_sPath = MakeAbsolute(sPath);
    m_sDirName.clear();
    m_sBaseName.clear();
    m_sBaseNameWOS.clear();
    m_sSufName.clear();

    // Example: "/home/u/report.tar.gz" gives directory "/home/u", base "report.tar.gz", stem
    // "report.tar" and suffix ".gz". A file in the root gives an empty directory, and ".profile"
    // gives an empty stem.
    const size_t nSlash = m_sPath.rfind('/');
    // A path without a slash, such as an empty one, leaves all four parts empty.
    if (nSlash == std::string::npos) {
        return;
    }
    m_sDirName = m_sPath.substr(0, nSlash);
    m_sBaseName = m_sPath.substr(nSlash + 1);
    const size_t nDot = m_sBaseName.rfind('.');
    if (nDot != std::string::npos) {
        m_sBaseNameWOS = m_sBaseName.substr(0, nDot);
        m_sSufName = m_sBaseName.substr(nDot);
    } else {
        m_sBaseNameWOS = m_sBaseName;
    }
}

void CFile::Open(int nFlags)
{
    if (m_nFd != -1) {
        throw CIOException("File already opened.");
    }
    // Creating a file always starts it empty unless the caller appends.
    if ((nFlags & O_CREAT) && !(nFlags & O_APPEND)) {
        nFlags |= O_TRUNC;
    }
    int nFd;
    // Interrupted opens are retried; any other failure raises with the absolute path in the
    // message.
    do {
        nFd = SysOpen(m_sPath, nFlags);
    } while (nFd == -1 && errno == EINTR);
    if (nFd == -1) {
        throw CIOException("Can't open file '" + m_sPath + "'", 0);
    }
    m_nFd = nFd;
}

void CFile::Close()
{
    if (m_nFd != -1) {
        // The descriptor is marked closed whatever close returns, so Close can be called again, as
        // SetPath and the destructor do.
        SysClose(m_nFd);
        m_nFd = -1;
    }
}

size_t CFile::Read(void* pBuffer, size_t nLen, int /*nTimeout*/)
{
    if (nLen == 0) {
        return 0;
    }
    unsigned char* p = static_cast<unsigned char*>(pBuffer);
    size_t nLeft = nLen;
    while (nLeft > 0) {
        // Each call asks for at most kMaxChunk bytes. A short count only advances the loop, so the
        // result is short only when the file ends.
        const int64_t n = SysRead(m_nFd, p, nLeft < kMaxChunk ? nLeft : kMaxChunk);
        // A zero return means end of file, and the bytes read so far are returned (0 for an empty
        // file).
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw CException("Could not read from file  nDataLen=" + std::to_string(nLen) +
                             " nleft=" + std::to_string(nLeft) + " len=" + std::to_string(n));
        }
        p += n;
        nLeft -= static_cast<size_t>(n);
    }
    return nLen - nLeft;
}

size_t CFile::Write(const void* pBuffer, size_t nLen, int /*nTimeout*/)
{
    if (nLen == 0) {
        return 0;
    }
    const unsigned char* p = static_cast<const unsigned char*>(pBuffer);
    size_t nLeft = nLen;
    while (nLeft > 0) {
        const int64_t n = SysWrite(m_nFd, p, nLeft < kMaxChunk ? nLeft : kMaxChunk);
        // A zero count is treated like an error so the loop cannot spin; only an interrupted call
        // is retried.
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            throw CException("Could not write to file");
        }
        p += n;
        nLeft -= static_cast<size_t>(n);
    }
    return nLen;
}

bool CFile::Wait(int /*nDirection*/, int /*nTimeout*/)
{
    return true;
}

int64_t CFile::GetRemaining() const
{
    StatBuf st{};
    // Pipes, devices and closed files give -1. Example: a 100-byte file positioned at 30 gives 70,
    // and a position past the end gives 0.
    if (m_nFd == -1 || SysFstat(m_nFd, &st) != 0 || !IsRegular(st)) {
        return -1;
    }
    const int64_t nPos = SysTell(m_nFd);
    if (nPos < 0) {
        return -1;
    }
    const int64_t nSize = static_cast<int64_t>(st.st_size);
    return nSize > nPos ? nSize - nPos : 0;
}

const CFile::StatBuf& CFile::Stat()
{
    // m_stat is refreshed in place; ReadAll takes the file size from it.
    if (SysStat(m_sPath, &m_stat) != 0) {
        throw CIOException("Not exists file - '" + m_sPath + "'", errno);
    }
    return m_stat;
}

std::string CFile::ReadAll()
{
    // The size is taken once here. Bytes appended later are not read, and a file that shrank fails
    // the length check below.
    Stat();
    if (m_stat.st_size == 0) {
        throw CIOException("File - '" + m_sPath + "' is empty");
    }
    const bool bWasOpen = m_nFd != -1;
    // An open descriptor is rewound and left open at end of file. Otherwise the method opens its
    // own and closes it on every path, including when Read raises.
    if (bWasOpen) {
        SysRewind(m_nFd);
    } else {
        Open(O_RDONLY);
    }
    std::string sData;
    size_t nRead = 0;
    try {
        sData.resize(static_cast<size_t>(m_stat.st_size));
        nRead = Read(&sData[0], sData.size());
    } catch (...) {
        if (!bWasOpen) {
            Close();
        }
        throw;
    }
    if (!bWasOpen) {
        Close();
    }
    if (nRead != sData.size()) {
        throw CIOException(m_sPath + " m_stat.st_size != nRead ");
    }
    return sData;
}

}  // namespace Strata
