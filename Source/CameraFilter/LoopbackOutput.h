#pragma once

// "Mirel Camera" on V4L2 loopback devices (v4l2loopback labelled "Mirel Camera"), for applications
// that open /dev/video* only. Looks for such devices at start and every 5 s; each one found gets a
// streaming run of the pin on a thread of its own, with its own reader, in YUY2 at the orientation
// the program sends when the run starts. A device that goes away ends its run.

#include "CameraFilter/MirelCameraPin.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct v4l2_capability;

namespace mrcam::ds
{
// The device calls, a seam for the tests; every call reports failures as the system calls do
// (-1 with errno set).
struct LoopbackDeviceCalls
{
    std::function<std::vector<std::string>()> listDevices; // the /dev/video* nodes
    std::function<int (const std::string& path)> open;
    std::function<int (int fd, unsigned long request, void* argument)> ioctl;
    std::function<long (int fd, const void* data, std::size_t size)> write;
    std::function<void (int fd)> close;
};

LoopbackDeviceCalls systemLoopbackCalls();

// The driver and card a device must report, with the video-output capability.
inline constexpr const char* loopbackDriverName = "v4l2 loopback";
inline constexpr const char* loopbackCardName = "Mirel Camera";

// Whether a device is ours to write: the driver and card above, with the video-output capability.
bool isMirelLoopback (const v4l2_capability& caps);

class LoopbackOutput
{
public:
    explicit LoopbackOutput (LoopbackDeviceCalls calls = systemLoopbackCalls());
    ~LoopbackOutput();

    void start();
    // Ends every run and the search.
    void stop();

    // The devices being written, in the order found.
    std::vector<std::string> devicesInUse() const;

private:
    struct Run;

    void searchLoop();
    void search();
    std::unique_ptr<Run> startRun (const std::string& path);

    LoopbackDeviceCalls calls;
    std::thread searcher;
    mutable std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::vector<std::unique_ptr<Run>> runs; // under lock

    LoopbackOutput (const LoopbackOutput&) = delete;
    LoopbackOutput& operator= (const LoopbackOutput&) = delete;
};
} // namespace mrcam::ds
