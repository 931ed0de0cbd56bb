#pragma once

// The one-instance lock of the camera program: "$XDG_RUNTIME_DIR/mirel-camera.lock" (mode 0600),
// held with flock by the serving instance for its life and holding its process id.

#include <string>

namespace mrcam::ds
{
// The lock's path; empty when XDG_RUNTIME_DIR is not an absolute path.
std::string instanceLockPath();

class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();

    enum class Result
    {
        taken,
        busy,  // still held by another after the retries
        failed // no runtime folder, or the file cannot be opened; error says why
    };

    // Takes the lock, trying again for retryMs while another holds it (the program's check
    // holds it for a moment only), then writes this process's id into it.
    Result acquire (int retryMs, std::string& error);
    void release();

private:
    int fd = -1;

    InstanceLock (const InstanceLock&) = delete;
    InstanceLock& operator= (const InstanceLock&) = delete;
};

// The process id of the running instance: the id in the lock file while that process holds the
// lock; -1 when no one holds it, or another process (a check) does.
int runningInstance();
} // namespace mrcam::ds
