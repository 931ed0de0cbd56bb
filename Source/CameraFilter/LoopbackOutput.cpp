/*
 * Keeps one writing thread for each matching loopback device. The searcher thread lists the
 * devices, joins runs that have ended and starts runs for devices not yet served; each run then
 * fills an image through its pin and writes it until it is told to stop or a write fails. The list
 * of runs and the stopping flag are shared under one mutex, which is released while devices are
 * opened. A run marks itself ended but is joined and closed by the searcher or by stop, never by
 * its own thread.
 */
#include "CameraFilter/LoopbackOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mrcam::ds
{
namespace
{
constexpr auto searchInterval = std::chrono::seconds (5);
} // namespace

bool isMirelLoopback (const v4l2_capability& caps)
{
    // The fields are fixed arrays that need not end in a zero, so the length is bounded by the
    // array size.
    const auto text = [] (const __u8* field, std::size_t size) {
        const auto* s = reinterpret_cast<const char*> (field);
        return std::string (s, strnlen (s, size));
    };
    // With V4L2_CAP_DEVICE_CAPS set, capabilities describes the whole physical device and
    // device_caps this node, so the node's own set decides.
    const auto capabilities = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
    return text (caps.driver, sizeof (caps.driver)) == loopbackDriverName
           && text (caps.card, sizeof (caps.card)) == loopbackCardName && (capabilities & V4L2_CAP_VIDEO_OUTPUT) != 0;
}

LoopbackDeviceCalls systemLoopbackCalls()
{
    LoopbackDeviceCalls c;
    c.listDevices = [] {
        std::vector<std::string> paths;
        glob_t found {};
        // No match is an error result of glob and leaves the list empty.
        if (::glob ("/dev/video*", 0, nullptr, &found) == 0)
            for (std::size_t i = 0; i < found.gl_pathc; ++i)
            {
                struct stat info {};
                if (::stat (found.gl_pathv[i], &info) == 0 && S_ISCHR (info.st_mode))
                    paths.emplace_back (found.gl_pathv[i]);
            }
        ::globfree (&found);
        return paths;
    };
    c.open = [] (const std::string& path) { return ::open (path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); };
    // Interrupted requests are repeated here. Writes are not: the run treats an interrupted one as
    // a dropped picture.
    c.ioctl = [] (int fd, unsigned long request, void* argument) {
        int r = 0;
        do
            r = ::ioctl (fd, request, argument);
        while (r < 0 && errno == EINTR);
        return r;
    };
    c.write = [] (int fd, const void* data, std::size_t size) { return long (::write (fd, data, size)); };
    c.close = [] (int fd) { ::close (fd); };
    return c;
}

// One device's stream. Its thread keeps a plain pointer to it, so it lives behind a unique_ptr and
// never moves. end() must come before destruction, because destroying a joinable thread terminates
// the program. calls points into the owning LoopbackOutput, which therefore has to outlive the
// run.
struct LoopbackOutput::Run
{
    std::string path;
    int fd = -1;
    LoopbackDeviceCalls* calls = nullptr;
    MirelCameraPin pin;
    std::vector<std::uint8_t> image;
    std::atomic<bool> stopping { false }, ended { false };
    std::thread thread;

    void loop()
    {
        pin.OnThreadCreate();
        while (! stopping.load())
        {
            Sample sample;
            sample.data = image.data();
            sample.capacity = image.size();
            // end() wakes FillBuffer by a pending command, and the picture returned then is not
            // written any more.
            if (! pin.FillBuffer (sample) || stopping.load())
                break;
            const long written = calls->write (fd, image.data(), sample.size);
            if (written == long (sample.size))
                continue;
            // A full output drops the picture; anything else (the device went away) ends the run.
            if (written < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            break;
        }
        pin.OnThreadDestroy();
        // Set last, when the pin is finished, so that whoever sees it can join with hardly any
        // wait.
        ended.store (true);
    }

    // Joins before closing, so the loop can't write to a closed descriptor or to one whose number
    // has been reused. The pending command cuts short a wait inside the pin.
    void end()
    {
        stopping.store (true);
        pin.setCommandPending();
        if (thread.joinable())
            thread.join();
        if (fd >= 0)
            calls->close (fd);
        fd = -1;
    }
};

LoopbackOutput::LoopbackOutput (LoopbackDeviceCalls c) : calls (std::move (c)) {}

LoopbackOutput::~LoopbackOutput() { stop(); }

// A second call while the searcher exists does nothing. The searcher member is not under the lock,
// so start and stop must not overlap.
void LoopbackOutput::start()
{
    if (searcher.joinable())
        return;
    {
        std::lock_guard<std::mutex> l (lock);
        stopping = false;
    }
    searcher = std::thread ([this] { searchLoop(); });
}

void LoopbackOutput::stop()
{
    {
        std::lock_guard<std::mutex> l (lock);
        // Changed under the lock, so the searcher can't miss the wake between testing the flag and
        // falling asleep.
        stopping = true;
    }
    wake.notify_all();
    // The searcher goes first: after its join no run can be added, and the swap below gets them
    // all.
    if (searcher.joinable())
        searcher.join();
    std::vector<std::unique_ptr<Run>> ending;
    {
        std::lock_guard<std::mutex> l (lock);
        ending.swap (runs);
    }
    // Joined outside the lock, so devicesInUse is not held up by a slow device.
    for (auto& run : ending)
        run->end();
}

std::vector<std::string> LoopbackOutput::devicesInUse() const
{
    std::vector<std::string> paths;
    std::lock_guard<std::mutex> l (lock);
    for (const auto& run : runs)
        if (! run->ended.load())
            paths.push_back (run->path);
    return paths;
}

void LoopbackOutput::searchLoop()
{
    std::unique_lock<std::mutex> l (lock);
    while (! stopping)
    {
        // search takes the same non-recursive mutex, so it has to be free here.
        l.unlock();
        search();
        l.lock();
        // stop ends this wait early; otherwise the next search follows after the interval.
        wake.wait_for (l, searchInterval, [this] { return stopping; });
    }
}

void LoopbackOutput::search()
{
    // Runs whose device went away are ended first: a device back under its name is found again.
    std::vector<std::unique_ptr<Run>> ended;
    std::vector<std::string> served;
    {
        std::lock_guard<std::mutex> l (lock);
        for (auto it = runs.begin(); it != runs.end();)
        {
            if ((*it)->ended.load())
            {
                // Only moved out here; the join and close follow without the lock. Its path is not
                // in served, so this same pass can open the device again.
                ended.push_back (std::move (*it));
                it = runs.erase (it);
            }
            else
                served.push_back ((*it++)->path);
        }
    }
    for (auto& run : ended)
        run->end();

    for (const auto& path : calls.listDevices())
    {
        if (std::find (served.begin(), served.end(), path) != served.end())
            continue;
        auto run = startRun (path);
        if (run == nullptr)
            continue;
        std::lock_guard<std::mutex> l (lock);
        // stop may have been called while the device was being opened. Ending the run under the
        // lock can't deadlock, since its thread never takes this mutex.
        if (stopping)
        {
            run->end();
            return;
        }
        runs.push_back (std::move (run));
    }
}

// Gives null for a device that is not ours or refuses the mode, and closes the descriptor on each
// of these ways out.
std::unique_ptr<LoopbackOutput::Run> LoopbackOutput::startRun (const std::string& path)
{
    const int fd = calls.open (path);
    if (fd < 0)
        return nullptr;
    v4l2_capability caps {};
    if (calls.ioctl (fd, VIDIOC_QUERYCAP, &caps) != 0 || ! isMirelLoopback (caps))
    {
        calls.close (fd);
        return nullptr;
    }

    const bool landscape = channelSendsLandscape();
    PreparedFormat prepared;
    if (! MirelCameraPin::prepareFormat (PixelFormat::yuy2, landscape ? 1920 : 1080, landscape ? 1080 : 1920, prepared))
    {
        calls.close (fd);
        return nullptr;
    }
    // The driver writes the values it really chose back into this structure, so the checks after
    // the call compare its answer with the request. A larger sizeimage is accepted, a smaller one
    // could not hold the picture.
    v4l2_format format {};
    format.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    auto& pix = format.fmt.pix;
    pix.width = std::uint32_t (prepared.width);
    pix.height = std::uint32_t (prepared.height);
    pix.pixelformat = V4L2_PIX_FMT_YUYV;
    pix.field = V4L2_FIELD_NONE;
    pix.bytesperline = std::uint32_t (prepared.stride);
    pix.sizeimage = std::uint32_t (prepared.imageBytes);
    pix.colorspace = V4L2_COLORSPACE_REC709;
    pix.ycbcr_enc = V4L2_YCBCR_ENC_709;
    pix.quantization = V4L2_QUANTIZATION_LIM_RANGE;
    pix.xfer_func = V4L2_XFER_FUNC_709;
    // A device that keeps another size or format is left alone.
    if (calls.ioctl (fd, VIDIOC_S_FMT, &format) != 0 || pix.width != std::uint32_t (prepared.width)
        || pix.height != std::uint32_t (prepared.height) || pix.pixelformat != V4L2_PIX_FMT_YUYV
        || pix.sizeimage < prepared.imageBytes)
    {
        calls.close (fd);
        return nullptr;
    }
    v4l2_streamparm rate {};
    rate.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    // V4L2 wants the time per frame, the inverse of the rate: 30/1 frames a second would go in as
    // 1/30.
    rate.parm.output.timeperframe.numerator = std::uint32_t (frameRateDenominator);
    rate.parm.output.timeperframe.denominator = std::uint32_t (frameRateNumerator);
    calls.ioctl (fd, VIDIOC_S_PARM, &rate); // advisory: readers take the rate of the writes

    auto run = std::make_unique<Run>();
    run->path = path;
    run->fd = fd;
    run->calls = &calls;
    // The image and the pin's format must be complete before the thread starts, because the loop
    // reads both without a lock.
    run->image.resize (prepared.imageBytes);
    run->pin.setFormat (std::move (prepared));
    auto* r = run.get();
    run->thread = std::thread ([r] { r->loop(); });
    return run;
}
} // namespace mrcam::ds
