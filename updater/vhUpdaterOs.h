#pragma once
// The few services of the operating system the updater needs beyond standard C++: the
// working folder, waiting for the program to end, file modes, a flush to disk, keeping the
// old program beside the new one and starting the new one. One file per system implements
// them (vhUpdaterOsPosix.cpp); nothing here raises, each call tells by its result.
#include <string>

// Makes sDir the working folder.
bool g_f_UpdOs_ChangeDir(const std::string& sDir);

// Waits until the process nPid has ended, at most nSeconds. True when it has ended (or
// never existed); false when it still runs after the time.
bool g_f_UpdOs_WaitForExit(long nPid, int nSeconds);

// Flushes the written file sPath to disk. False when it cannot be opened or flushed.
bool g_f_UpdOs_SyncFile(const std::string& sPath);

// Gives sTo the permission bits (run bits included) of sFrom.
bool g_f_UpdOs_CopyMode(const std::string& sFrom, const std::string& sTo);

// Makes sOld a second name of (or, where that is impossible, a copy of) sInstalled, so that
// the installed program survives the replacement until the new one has started. An sOld
// left by an earlier run is replaced.
bool g_f_UpdOs_KeepOld(const std::string& sInstalled, const std::string& sOld);

// Renames sFrom over sTo in one step: whoever looks at sTo sees the old file or the new
// one, never a part of either.
bool g_f_UpdOs_ReplaceFile(const std::string& sFrom, const std::string& sTo);

// Removes the file sPath.
bool g_f_UpdOs_RemoveFile(const std::string& sPath);

// Starts the program sPath with sPath as its only argument and returns without waiting
// for it. True only when the program itself is running (not merely a process that could
// not load it).
bool g_f_UpdOs_StartProgram(const std::string& sPath);
