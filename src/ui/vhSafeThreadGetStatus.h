#pragma once
// The background status check after a safe view has opened: a detached thread asks the
// service for the newest version (CheckUpdatesAndStatus, with the open safe's dbguid) and,
// when it is newer than this program, posts the command "check version" to the main
// window, which opens the version dialog. Failures are silent: the thread just ends.
#include <string>

// Starts the check when the option CheckUpdates is on. The web client (service address,
// certificate authorities) is set up here, on the calling thread; the thread only talks
// to the service and posts one event. False when the option is off or the check could
// not be started.
bool vhStartStatusCheck(const std::string& sDbguid);
