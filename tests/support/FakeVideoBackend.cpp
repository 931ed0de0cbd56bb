/*
 * Stands in for the camera, compositor, sink, background player and latency probe of the engine,
 * so that tests can run it without hardware and on virtual time. The engine gets a backend from
 * the rig's factory; that backend forwards to the fakes in the shared rig, which record calls and
 * hand out the answers a test has set. Time moves only when a test moves the clock, and a serial
 * number tells the test when the waiting loop has taken in the latest change. The rig outlives the
 * backends made from it, so its records can still be read after an engine is gone.
 */
#include "FakeVideoBackend.h"

#include "camera/StageFrame.h"

#include <chrono>
#include <future>
#include <thread>
#include <utility>

namespace mireltest
{
//==============================================================================
double VirtualEngineClock::nowMs()
{
    std::lock_guard guard (mutex);
    return time;
}

// Returns true when the event is signalled and false when virtual time reaches the deadline, which
// is fixed on entry: at 100 ms a wait of 20 ms ends at 120, however long that takes in real time.
// The event is checked first, so a signal wins over a deadline that has also passed.
bool VirtualEngineClock::wait (juce::WaitableEvent& wake, int ms)
{
    double deadline;
    {
        std::lock_guard guard (mutex);
        deadline = time + ms;
    }
    for (;;)
    {
        // The serial is read before the event is polled. A test signals first and raises the
        // serial afterwards, so a loop that has read the new serial is sure to find the signal;
        // the other order could report idle with work still waiting.
        std::uint64_t seen;
        {
            std::lock_guard guard (mutex);
            seen = serial;
        }
        if (wake.wait (0))
            return true;
        std::unique_lock guard (mutex);
        if (time >= deadline)
            return false;
        // Nothing changed since the serial was read, there was no signal and the deadline lies
        // ahead, so the loop has nothing left to do for this serial. Publishing it here is what
        // releases settle().
        if (serial == seen)
        {
            idleSerial = seen;
            changed.notify_all();
        }
        // The event is polled: a signal needs no poke to be seen, only to be waited for.
        changed.wait_for (guard, std::chrono::milliseconds (1), [&] { return serial != seen; });
    }
}

// Moves time by a relative step, then waits until the loop is idle again; false means that it did
// not settle.
bool VirtualEngineClock::advance (double ms)
{
    {
        std::lock_guard guard (mutex);
        time += ms;
        ++serial;
    }
    changed.notify_all();
    return settle();
}

bool VirtualEngineClock::advanceTo (double ms)
{
    {
        std::lock_guard guard (mutex);
        // Time never runs backwards: with the clock at 50, a call with 40 leaves it at 50 but
        // still raises the serial and waits for the loop.
        time = std::max (time, ms);
        ++serial;
    }
    changed.notify_all();
    return settle();
}

// Moves the clock as advanceTo() does but returns at once, for when the loop cannot settle, such
// as while a frame hangs.
void VirtualEngineClock::moveTo (double ms)
{
    {
        std::lock_guard guard (mutex);
        time = std::max (time, ms);
        ++serial;
    }
    changed.notify_all();
}

// Raises the serial without moving time, so that a following settle() waits until the loop has
// looked at its event once more.
void VirtualEngineClock::poke()
{
    {
        std::lock_guard guard (mutex);
        ++serial;
    }
    changed.notify_all();
}

// Waits in real time until the loop has been idle at the present serial or a later one. If the
// serial is 4 and the loop was last idle at 3, it must come back to wait() and find nothing to do
// before this returns true. False after realMs means that it is still busy, stuck or not waiting
// on this clock.
bool VirtualEngineClock::settle (int realMs)
{
    std::unique_lock guard (mutex);
    const auto target = serial;
    return changed.wait_for (guard, std::chrono::milliseconds (realMs), [&] { return idleSerial >= target; });
}

//==============================================================================
mrcam::FrameRef makeTestFrame (int width, int height, std::uint8_t grey)
{
    auto frame = std::make_shared<mrcam::Frame> (mrcam::FrameFormat::bgra, width, height);
    for (int y = 0; y < height; ++y)
    {
        // Rows are addressed through the stride, since a row may take more bytes than 4 * width.
        auto* row = frame->writablePlane (0) + (size_t) y * (size_t) frame->stride (0);
        for (int x = 0; x < width; ++x)
        {
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = grey;
            row[4 * x + 3] = 255;
        }
    }
    frame->markFilled();
    return { std::move (frame), width, height };
}

//==============================================================================
FakeCamera::FakeCamera() = default;

// Streaming is ended first, because its job would otherwise keep the thread occupied when the
// shutdown asks it to finish.
FakeCamera::~FakeCamera()
{
    stopStreaming();
    thread.shutdown (2000);
}

juce::String FakeCamera::open (const juce::String& id, std::function<void (const mrcam::FrameRef&, double)> onFrame)
{
    ++opens;
    std::lock_guard guard (callbackLock);
    lastId = id;
    // A failed open still counts and still records the id, but leaves the callback as it was.
    if (openError.isNotEmpty())
        return openError;
    callback = std::move (onFrame);
    return {};
}

void FakeCamera::close()
{
    ++closes;
    // Frames are delivered under this same lock, so once close() returns no delivery is in
    // progress and later frames are dropped.
    std::lock_guard guard (callbackLock);
    callback = nullptr;
}

// Delivers one frame on the camera's own thread and blocks until the callback has returned. The
// poke comes after that, so a settle() that follows covers the work the frame caused. Jobs run in
// order, so a push made during streaming would wait until the streaming ends.
void FakeCamera::push (const mrcam::FrameRef& frame)
{
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    thread.post ([this, frame, done] (mirel::platform::JobQueue::Control&) {
        {
            std::lock_guard guard (callbackLock);
            if (callback != nullptr)
            {
                callback (frame, 0.0);
                ++delivered;
            }
        }
        done->set_value();
    });
    future.wait();
    if (clock != nullptr)
        clock->poke();
}

// Delivers frames in real time from one long job until the flag is cleared or the job is
// cancelled. The clock is not poked here, so settle() does not account for these frames.
void FakeCamera::startStreaming (double intervalMs)
{
    streaming = true;
    streamJob = thread.post ([this, intervalMs] (mirel::platform::JobQueue::Control& control) {
        std::uint8_t grey = 0;
        while (streaming && ! control.cancelled)
        {
            // The grey value steps by 7 so that neighbouring frames differ; it wraps in 8 bits,
            // from 252 to 3.
            const auto frame = makeTestFrame (64, 36, grey += 7);
            {
                std::lock_guard guard (callbackLock);
                if (callback != nullptr)
                {
                    callback (frame, 0.0);
                    ++delivered;
                }
            }
            // The sleep is outside the lock, which lets open() and close() in between two frames.
            std::this_thread::sleep_for (std::chrono::microseconds ((int) (intervalMs * 1000.0)));
        }
    });
}

void FakeCamera::stopStreaming()
{
    // The exchange lets only the call that turns streaming off go on to wait; a call with no
    // stream running returns at once.
    if (! streaming.exchange (false))
        return;
    // Waits for the streaming job to end: a job posted after it runs only then.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    thread.post ([done] (mirel::platform::JobQueue::Control&) { done->set_value(); });
    future.wait();
}

//==============================================================================
void FakeCompositor::setScene (const mrcam::SceneSettings& scene)
{
    std::lock_guard guard (lock);
    sceneList.push_back (scene);
}

void FakeCompositor::setLayerImage (int layerIndex, const juce::Image& picture)
{
    std::lock_guard guard (lock);
    images[layerIndex] = picture;
    ++imageCalls;
}

void FakeCompositor::setPersonMask (std::shared_ptr<const mrcam::PersonMask> mask)
{
    std::lock_guard guard (lock);
    if (mask == nullptr)
        ++maskClears;
    else
        ++masksSet;
}

void FakeCompositor::setStageFrame (const mrcam::StageFrame& frame)
{
    lastStagePunch = frame.punch;
    std::lock_guard guard (lock);
    ++stageFrameCount;
}

// The conditional picks which of the two counters goes up: an empty frame counts as a clear.
void FakeCompositor::setCrowdFrame (const mrcam::FrameRef& frame) { ++(frame.isEmpty() ? crowdFramesCleared : crowdFramesSet); }

void FakeCompositor::setSeatLabel (int labelSlot, const juce::Image&)
{
    std::lock_guard guard (lock);
    ++seatLabels[labelSlot];
}

void FakeCompositor::setAmbientFrame (const mrcam::AmbientFrame&) { ++ambientFrames; }

// Holds the caller while a hang is set, then logs the call and returns a fixed 32 by 18 grey
// frame, whatever the inputs were. An empty camera or background is logged with serial 0.
mrcam::FrameRef FakeCompositor::renderFrame (const mrcam::FrameRef& camera, const mrcam::FrameRef& background, double seconds)
{
    {
        // The hang has its own lock, so a test can still read the records while a render is held
        // here.
        std::unique_lock guard (hangLock);
        if (hang)
        {
            hanging = true;
            hangChanged.wait (guard, [this] { return ! hang; });
            hanging = false;
        }
    }
    {
        std::lock_guard guard (lock);
        renderList.push_back ({ seconds, camera.isEmpty() ? 0 : camera->serial(),
                                background.isEmpty() ? 0 : background->serial(), camera.height() });
    }
    // Checked after the call was logged, so failed renders appear in renders() too.
    if (failFrames || deviceLost)
        return {};
    return makeTestFrame (32, 18, 200);
}

// Returns a copy and clears nothing, so repeated calls give the same timings.
mrcam::CompositorTimings FakeCompositor::takeTimings()
{
    std::lock_guard guard (lock);
    return timings;
}

// A held render goes on only after a call with false, so that call must come before an engine is
// destroyed, as its render may be waiting.
void FakeCompositor::hangFrames (bool shouldHang)
{
    {
        std::lock_guard guard (hangLock);
        hang = shouldHang;
    }
    hangChanged.notify_all();
}

std::vector<FakeCompositor::Render> FakeCompositor::renders()
{
    std::lock_guard guard (lock);
    return renderList;
}

std::vector<mrcam::SceneSettings> FakeCompositor::scenes()
{
    std::lock_guard guard (lock);
    return sceneList;
}

mrcam::SceneSettings FakeCompositor::lastScene()
{
    std::lock_guard guard (lock);
    return sceneList.empty() ? mrcam::SceneSettings() : sceneList.back();
}

std::map<int, juce::Image> FakeCompositor::layerImages()
{
    std::lock_guard guard (lock);
    return images;
}

int FakeCompositor::layerImageCalls()
{
    std::lock_guard guard (lock);
    return imageCalls;
}

int FakeCompositor::personMaskClears()
{
    std::lock_guard guard (lock);
    return maskClears;
}

int FakeCompositor::stageFrames()
{
    std::lock_guard guard (lock);
    return stageFrameCount;
}

int FakeCompositor::seatLabelCalls (int slot)
{
    std::lock_guard guard (lock);
    return seatLabels[slot];
}

//==============================================================================
bool FakeSink::publish (const mrcam::FrameRef&)
{
    // Publishing is what opens the sink; there is no separate open step.
    open = true;
    ++published;
    return true;
}

mrcam::SinkStats FakeSink::takeStats()
{
    std::lock_guard guard (lock);
    return stats;
}

void FakeSink::setStats (const mrcam::SinkStats& next)
{
    std::lock_guard guard (lock);
    stats = next;
}

void FakeSink::close()
{
    ++closes;
    // With stayOpen set, the close is counted but the sink goes on reporting itself open.
    if (! stayOpen)
        open = false;
}

//==============================================================================
juce::String FakePlayer::open (const juce::String& path)
{
    ++opens;
    std::lock_guard guard (lock);
    // The stored path doubles as the open state, so opening with an empty path leaves the player
    // closed.
    openPath = path;
    return {};
}

void FakePlayer::close()
{
    ++closes;
    std::lock_guard guard (lock);
    openPath.clear();
}

bool FakePlayer::isOpen()
{
    std::lock_guard guard (lock);
    return openPath.isNotEmpty();
}

juce::String FakePlayer::path()
{
    std::lock_guard guard (lock);
    return openPath;
}

//==============================================================================
namespace
{
// The engine owns and may destroy this link, while the rig keeps a share of the player behind it,
// so a test can inspect the player afterwards.
class PlayerLink final : public mrcam::BackgroundPlayer
{
public:
    explicit PlayerLink (std::shared_ptr<FakePlayer> p) : player (std::move (p)) {}
    juce::String open (const juce::String& path) override { return player->open (path); }
    void setSpeed (float factor) override
    {
        player->speed = factor;
        ++player->speeds;
    }
    void close() override { player->close(); }
    bool isOpen() override { return player->isOpen(); }
    juce::String path() override { return player->path(); }
    // The test's frame is handed out only while a path is open; otherwise the result is empty.
    mrcam::FrameRef currentFrame() override { return player->isOpen() ? player->frame : mrcam::FrameRef(); }

private:
    std::shared_ptr<FakePlayer> player;
};

// Splits ownership in the same way for a probe: the engine holds the link, the rig the probe and
// its records.
class ProbeLink final : public mrcam::LatencyProbe
{
public:
    explicit ProbeLink (std::shared_ptr<FakeProbe> p) : probe (std::move (p)) {}
    juce::String start() override { return probe->start(); }
    void stop() override { probe->stop(); }
    void markFrame (const mrcam::FrameRef& frame, std::int32_t number) override { probe->markFrame (frame, number); }
    mrcam::LatencyProbeReport takeReport() override { return probe->takeReport(); }

private:
    std::shared_ptr<FakeProbe> probe;
};

// Holds next to no state of its own: what a test sets or reads is in the rig, so a second backend
// on the same rig continues with the same counters and answers.
class FakeVideoBackend final : public mrcam::VideoBackend
{
public:
    explicit FakeVideoBackend (std::shared_ptr<FakeVideoRig> r) : rig (std::move (r)) { ++rig->backendsAlive; }
    ~FakeVideoBackend() override { --rig->backendsAlive; }

    std::vector<mrcam::CameraInfo> listCameras() override { return { { "fake", "Fake camera" } }; }
    std::int32_t isCameraBlockedByPrivacy() override { return rig->blockedByPrivacy; }
    void openCameraPrivacySettings (std::function<void (bool)> done) override { done (false); }
    juce::String openCamera (juce::String deviceId, std::function<void (const mrcam::FrameRef&, double)> onFrame) override
    {
        return rig->camera.open (deviceId, std::move (onFrame));
    }
    void closeCamera() override { rig->camera.close(); }
    juce::String setExposureLock (bool) override { return "not supported"; }
    juce::String cameraText() override { return rig->cameraText(); }
    mrcam::CaptureStats takeCameraStats() override { return rig->takeCameraStats(); }
    double cameraFrameRate() override { return rig->cameraFrameRate(); }
    juce::String cameraProblemText() override { return rig->cameraProblem(); }
    std::unique_ptr<mrcam::BackgroundPlayer> newBackgroundPlayer() override
    {
        auto player = std::make_shared<FakePlayer>();
        rig->players.push_back (player);
        return std::make_unique<PlayerLink> (player);
    }
    mrcam::Compositor* compositor() override { return &rig->compositor; }
    mrcam::VirtualCameraSink* sink() override { return &rig->sink; }
    mrcam::CaptureWindow* captureWindow() override { return &rig->window; }
    void installVirtualCamera (std::function<void (mrcam::VirtualCameraState, const std::string&)> done) override
    {
        // Answers are used in call order, and calls beyond the list succeed: with two answers set,
        // the third install reports ready.
        const int n = rig->installs++;
        const auto answer = (size_t) n < rig->installAnswers.size()
                                ? rig->installAnswers[(size_t) n]
                                : std::make_pair (mrcam::VirtualCameraState::ready, std::string ("installed"));
        // A deferred answer waits for answerInstall(). There is one slot, so another deferred
        // install replaces an answer still waiting.
        if (rig->deferInstalls)
            rig->pendingInstall = [done, answer] { done (answer.first, answer.second); };
        else
            done (answer.first, answer.second);
    }
    void repairVirtualCamera (std::function<void (mrcam::VirtualCameraState, const std::string&)> done) override
    {
        // A repair counts as an install and uses up the next install answer.
        installVirtualCamera (std::move (done));
    }
    std::unique_ptr<mrcam::LatencyProbe> newLatencyProbe() override
    {
        auto probe = std::make_shared<FakeProbe>();
        rig->probes.push_back (probe);
        return std::make_unique<ProbeLink> (probe);
    }
    juce::Image readbackImage (const mrcam::FrameRef& frame, int maxWidth, int maxHeight) override
    {
        if (frame.isEmpty())
            return {};
        // Fits the frame into the limits without enlarging it: 64 by 36 within 32 by 32 gives a
        // scale of 0.5 and an image of 32 by 18. The image is blank; only its size follows the
        // frame.
        const double scale = std::min ({ 1.0, (double) maxWidth / frame.width(), (double) maxHeight / frame.height() });
        return juce::Image (juce::Image::ARGB, std::max (1, (int) (frame.width() * scale)),
                            std::max (1, (int) (frame.height() * scale)), true);
    }
    bool readbackPixels (const mrcam::FrameRef& frame,
                         std::function<void (const std::uint8_t*, int, int, size_t)> consumer) override
    {
        if (frame.isEmpty() || frame->format() != mrcam::FrameFormat::bgra)
            return false;
        // The consumer runs before this returns and reads the frame's own memory, so it must step
        // rows by the stride it is given.
        consumer (frame->plane (0), frame.width(), frame.height(), (size_t) frame->stride (0));
        return true;
    }
    bool readbackScaledPixels (const mrcam::FrameRef& frame, unsigned, unsigned,
                               std::function<void (const std::uint8_t*, int, int, size_t)> consumer) override
    {
        // The requested size is ignored; the consumer gets the full frame and its real dimensions.
        return readbackPixels (frame, std::move (consumer));
    }
    mrcam::TimedFrame makeTimedFrame (const mrcam::FrameRef& frame, double time) override { return { frame, time }; }
    mrcam::GpuCaps fillGpuCaps() override
    {
        mrcam::GpuCaps caps;
        caps.gpuReady = true;
        caps.gpuName = "Fake GPU";
        return caps;
    }
    bool isDeviceLost() override { return rig->compositor.deviceLost; }
    bool resetGpu() override
    {
        {
            std::lock_guard guard (rig->lock);
            // The attempt is logged with its virtual time before the outcome is known, so failed
            // resets count too. With resetFailures at 2, the third attempt is the first to succeed
            // and clear the loss.
            rig->attempts.push_back (rig->clock != nullptr ? rig->clock->nowMs() : 0.0);
        }
        if (rig->resetFailures > 0)
        {
            --rig->resetFailures;
            return false;
        }
        rig->compositor.deviceLost = false;
        return true;
    }
    juce::String deviceLostReason() override
    {
        std::lock_guard guard (rig->lock);
        return rig->lostReason;
    }
    void simulateDeviceLoss() override { rig->loseDevice ("simulated"); }

private:
    std::shared_ptr<FakeVideoRig> rig;
};
} // namespace

// The reason is stored before the flag is raised, so code that sees the loss finds its reason
// already there.
void FakeVideoRig::loseDevice (const juce::String& reason)
{
    {
        std::lock_guard guard (lock);
        lostReason = reason;
    }
    compositor.deviceLost = true;
}

void FakeVideoRig::answerInstall()
{
    // The answer is taken out of the slot before it runs, so a callback that starts another
    // deferred install does not have its new entry wiped. With nothing pending the call does
    // nothing.
    auto answer = std::move (pendingInstall);
    pendingInstall = nullptr;
    if (answer != nullptr)
        answer();
}

std::vector<double> FakeVideoRig::resetAttempts()
{
    std::lock_guard guard (lock);
    return attempts;
}

void FakeVideoRig::setCameraStats (const mrcam::CaptureStats& stats)
{
    std::lock_guard guard (lock);
    pendingCameraStats = stats;
}

mrcam::CaptureStats FakeVideoRig::takeCameraStats()
{
    std::lock_guard guard (lock);
    // Hands the numbers over once: the next call gets empty stats until a test sets new ones.
    return std::exchange (pendingCameraStats, {});
}

void FakeVideoRig::setCameraText (const juce::String& text, double frameRate, const juce::String& problem)
{
    std::lock_guard guard (lock);
    cameraTextNow = text;
    cameraRate = frameRate;
    cameraProblemNow = problem;
}

juce::String FakeVideoRig::cameraText()
{
    std::lock_guard guard (lock);
    return cameraTextNow;
}

double FakeVideoRig::cameraFrameRate()
{
    std::lock_guard guard (lock);
    return cameraRate;
}

juce::String FakeVideoRig::cameraProblem()
{
    std::lock_guard guard (lock);
    return cameraProblemNow;
}

mrcam::CameraEngine::BackendFactory FakeVideoRig::factory()
{
    // The factory and the backends it makes each hold a share of the rig. The rig must therefore
    // already be owned by a shared_ptr when this is called.
    auto self = shared_from_this();
    return [self] { return std::make_unique<FakeVideoBackend> (self); };
}
} // namespace mireltest
