#pragma once
// "The desktop session has locked": the screen locker announces it on the session bus
// (the ActiveChanged signal of the freedesktop screen saver, or of GNOME's).
#include <functional>
#include <memory>

class CvhSessionLockWatch {
public:
    virtual ~CvhSessionLockWatch() = default;

    // Starts watching: fnLocked is called on the UI thread (from the toolkit's main loop)
    // each time the session locks, until the watch is destroyed. Without a session bus
    // (none configured, or it cannot be reached) the watch does nothing; this never
    // fails and never starts a bus of its own.
    static std::unique_ptr<CvhSessionLockWatch> Start(std::function<void()> fnLocked);
    // True when the watch is connected to a session bus and listening.
    virtual bool IsListening() const = 0;
};
