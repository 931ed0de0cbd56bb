/*
 * Runs a camera through GStreamer on a thread of its own and hands frames and problems to
 * callbacks. The public methods that open, close or lock the exposure post a task to the queue of
 * threadLoop and wait for it with a time limit, so session changes happen one after another on
 * that thread. Samples come from the sink through newSample to onSample; errors come from the bus
 * or the removal listener to onReaderError, which wakes a waiting open or posts handleLost. A lost
 * session is retried by reconnect. The token, raised by open, close and cancelOpen, tells work of
 * an earlier request that it is stale.
 */
#include "camera/linux/CaptureLinux.h"
#include "camera/linux/CameraDevices.h"
#include "camera/linux/CameraFramePool.h"
#include "camera/linux/ExposureLock.h"
#include "camera/linux/FormatNegotiation.h"
#include "platform/GStreamer.h"
#include "platform/JobQueue.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

namespace mrcam::lx
{
namespace
{
using Clock = std::chrono::steady_clock;

// An open passes down 3000 ms for the negotiation and 2500 ms for the first frame, together 5500,
// which stays below openWaitMs. Raising one of them means checking that sum.
constexpr int openWaitMs = 6000, closeWaitMs = 3000, exposureWaitMs = 2000;
constexpr int negotiationWaitMs = 3000, reconnectEveryMs = 2000;

CaptureFailure timeoutFailure() { return CaptureFailure::of (CaptureFailure::Source::timeout); }
} // namespace

class CaptureLinux::Impl : public std::enable_shared_from_this<CaptureLinux::Impl>
{
public:
    struct Session
    {
        NegotiatedFormat format;
        std::unique_ptr<CameraFramePool> pool;
        CameraDevice device;
        FrameColourTag tag;
        // Manual reset, so it stays signalled: a sample drained in attach, before open starts to
        // wait, ends that wait at once.
        juce::WaitableEvent firstFrame { true };
        // Changed by compare-exchange from 1 alone, so exactly one of sample, failure and timeout
        // decides how the open ends.
        std::atomic<int> firstFrameState { 1 }; // 1 waiting, 0 a sample came (or the wait ended), 2 failed first
        std::mutex failureMutex;
        CaptureFailure failure; // the first failure (state 2)
        // Set at the start of closeSession; samples and errors that arrive later are dropped.
        std::atomic<bool> closing { false };
        std::uint64_t token = 0;
        int removalListener = -1;
    };

    // What an open's failure was, for the reconnection's report rules.
    struct Outcome
    {
        bool notFound = false;
        CaptureProblem kind = CaptureProblem::driverError;
    };

    // The capture thread.
    std::mutex queueMutex;
    std::condition_variable queueCondition;
    std::deque<std::function<void()>> tasks;
    bool stopRequested = false;

    // Guards the pointer, not what the session holds.
    std::mutex sessionMutex;
    std::shared_ptr<Session> session;

    // Capture thread only.
    juce::String deviceId, deviceName;
    int requestedWidth = 1920, requestedHeight = 1080;
    double requestedFps = 30.0;
    bool reconnectPending = false;
    Clock::time_point reconnectDue;
    juce::String lastReconnectError;
    int sameErrorCount = 0;

    std::atomic<std::uint64_t> token { 0 };

    // Held while a callback runs. It is not recursive, so a callback must not call open, close or
    // cancelOpen on the same capture.
    std::mutex callbackMutex;
    bool callbacksEnabled = false;
    std::function<void (const FrameRef&, double)> frameCallback;
    std::function<void (CaptureProblem, const juce::String&)> problemCallback;

    mutable std::mutex textMutex;
    juce::String cameraText, colourText, problemText;
    double fps = 0.0;
    CaptureProblem problemKind = CaptureProblem::none;

    std::mutex statsMutex;
    int frames = 0, failedFrames = 0, latencyCount = 0;
    double maxLatencyMs = 0.0, latencySumMs = 0.0;

    void post (std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock (queueMutex);
            tasks.push_back (std::move (task));
        }
        queueCondition.notify_one();
    }

    void requestStop()
    {
        {
            std::lock_guard<std::mutex> lock (queueMutex);
            stopRequested = true;
        }
        queueCondition.notify_all();
    }

    // Runs the task on the capture thread and waits until timeoutMs; a late result is dropped.
    template <typename Result>
    bool runAndWait (std::function<Result()> task, int timeoutMs, Result& result)
    {
        // Shared with the task, so a task that finishes after the caller gave up still has a valid
        // promise to fill.
        auto promise = std::make_shared<std::promise<Result>>();
        auto future = promise->get_future();
        post ([promise, task = std::move (task)] {
            Result value {};
            try
            {
                value = task();
            }
            catch (...)
            {
            }
            promise->set_value (std::move (value));
        });
        // Giving up does not cancel the task, which may still run later. Tasks therefore hold weak
        // references and compare tokens.
        if (future.wait_until (Clock::now() + std::chrono::milliseconds (timeoutMs)) != std::future_status::ready)
            return false;
        try
        {
            result = future.get();
        }
        catch (...) // the thread ended without running it
        {
            return false;
        }
        return true;
    }

    // Each turn does one thing, in the order stop, waiting task, due reconnection, then looks
    // again. A close that is already queued thus runs before a reconnection and can call it off.
    void threadLoop()
    {
        std::unique_lock<std::mutex> lock (queueMutex);
        for (;;)
        {
            // Tested before the queue, so tasks still waiting at a stop are not run.
            if (stopRequested)
                break;
            if (! tasks.empty())
            {
                auto task = std::move (tasks.front());
                tasks.pop_front();
                // Tasks run unlocked: they can take seconds, and others must be able to post
                // meanwhile.
                lock.unlock();
                try
                {
                    task();
                }
                catch (...)
                {
                }
                lock.lock();
                continue;
            }
            if (reconnectPending)
            {
                if (Clock::now() >= reconnectDue)
                {
                    lock.unlock();
                    try
                    {
                        reconnect();
                    }
                    catch (...)
                    {
                    }
                    lock.lock();
                }
                else
                {
                    // A new task or a stop ends this wait early; the next turn tests everything
                    // again, so a spurious wake does no harm.
                    queueCondition.wait_until (lock, reconnectDue);
                }
                continue;
            }
            queueCondition.wait (lock);
        }
        // closeSession waits for streaming threads, and one of those may be in post, which needs
        // this mutex. Holding it here could deadlock.
        lock.unlock();
        closeSession();
        lock.lock();
        tasks.clear();
    }

    // Returns a shared copy, so the session stays alive while the caller uses it.
    std::shared_ptr<Session> currentSession()
    {
        std::lock_guard<std::mutex> lock (sessionMutex);
        return session;
    }

    // Capture thread only. Returns an empty text on success, "cancelled" when the token has moved
    // on, else the reason. With requireFirstFrame a silent camera is a failure; without it the
    // camera counts as open and may deliver later.
    juce::String open (std::uint64_t openToken, const juce::String& id, const juce::String& name, bool remember,
                       Outcome& outcome, int firstFrameWaitMs, bool requireFirstFrame)
    {
        // Comes before the token test, so even a cancelled open leaves no old session running.
        closeSession();
        if (openToken != token.load())
            return "cancelled";
        if (const auto gst = mirel::platform::ensureGStreamer(); gst.isNotEmpty())
            return gst;

        juce::String listError;
        const auto devices = enumerateCameraDevices (&listError);
        if (listError.isNotEmpty())
            return "cannot list the cameras: " + listError;
        const auto device = findCameraDevice (devices, id, name);
        if (! device.has_value())
        {
            outcome.notFound = true;
            outcome.kind = CaptureProblem::notFound;
            return devices.empty() ? juce::String ("no camera")
                                   : captureProblemText (CaptureFailure::of (CaptureFailure::Source::noDevice));
        }

        auto s = std::make_shared<Session>();
        s->token = openToken;
        s->device = *device;
        s->format = negotiateFormat (*device, requestedWidth, requestedHeight, requestedFps, negotiationWaitMs);
        // Nothing has been published yet, so returning is enough to drop the new session.
        if (s->format.error.isNotEmpty())
        {
            if (s->format.failure.source != CaptureFailure::Source::none)
                outcome.kind = captureProblemOf (s->format.failure);
            return s->format.error;
        }
        s->pool = std::make_unique<CameraFramePool> (s->format.width, s->format.height);
        if (s->pool->error().isNotEmpty())
            return s->pool->error();
        s->tag = { (std::uint8_t) (s->format.fullRange ? 1 : 0), (std::uint8_t) (s->format.bt601 ? 1 : 0) };

        {
            // Published before attach because the failure paths below clean up through
            // closeSession, which works on this member.
            std::lock_guard<std::mutex> lock (sessionMutex);
            session = s;
        }
        attach (s);

        s->firstFrame.wait (firstFrameWaitMs);
        int state = 1;
        // Succeeds if neither a sample nor a failure came in time. The change to 0 sends later
        // errors down the lost-session path, as no open is waiting for them. When it fails, state
        // receives the actual value, which the next branch tests.
        if (s->firstFrameState.compare_exchange_strong (state, 0))
        {
            if (requireFirstFrame)
            {
                closeSession();
                return captureProblemText (timeoutFailure());
            }
        }
        else if (state == 2)
        {
            CaptureFailure failure;
            {
                // onReaderError sets state 2 before it stores the failure, both under this mutex.
                // Taking it here waits until the failure is really there.
                std::lock_guard<std::mutex> lock (s->failureMutex);
                failure = s->failure;
            }
            closeSession();
            outcome.kind = captureProblemOf (failure);
            noteCameraOpenResult (outcome.kind);
            return captureProblemText (failure);
        }
        // The waits above are long enough for a newer open, a close or a cancel to have come in.
        if (openToken != token.load())
        {
            closeSession();
            return "cancelled";
        }

        noteCameraOpenResult (CaptureProblem::none);
        // Remembered for reconnect, which passes false and so keeps the camera the user's open
        // found.
        if (remember)
        {
            deviceId = device->id;
            deviceName = device->name;
        }
        const auto& mode = s->format.mode;
        std::lock_guard<std::mutex> lock (textMutex);
        // The text shows a rounded rate, 30 for 29.97, while fps keeps the exact one.
        cameraText = device->name + " " + juce::String (s->format.width) + "x" + juce::String (s->format.height) + " "
                     + juce::String ((int) std::nearbyint (mode.frameRate)) + " fps " + mode.label;
        fps = mode.frameRate;
        colourText = mrcam::lx::colourText (s->format.fullRange, s->format.bt601);
        return {};
    }

    // Callbacks of the session's sink, bus and camera list, with weak references only.
    struct Link
    {
        // The pipeline owns the Link and the session owns the pipeline, so a strong reference
        // would form a cycle that keeps them alive.
        std::weak_ptr<Impl> impl;
        std::weak_ptr<Session> session;
    };

    static GstFlowReturn newSample (GstAppSink* sink, gpointer data)
    {
        auto* link = static_cast<Link*> (data);
        GstSample* sample = gst_app_sink_pull_sample (sink);
        // No sample means end of stream or a sink that is being stopped.
        if (sample == nullptr)
            return GST_FLOW_EOS;
        auto impl = link->impl.lock();
        auto s = link->session.lock();
        // onSample takes over the sample; in the other branch it must be released here.
        if (impl != nullptr && s != nullptr)
            impl->onSample (*s, sample);
        else
            gst_sample_unref (sample);
        return GST_FLOW_OK;
    }

    // Runs on the thread that posted the message, possibly a streaming thread, so it must not stop
    // the pipeline itself.
    static GstBusSyncReply busMessage (GstBus*, GstMessage* message, gpointer data)
    {
        auto* link = static_cast<Link*> (data);
        if (GST_MESSAGE_TYPE (message) == GST_MESSAGE_ERROR || GST_MESSAGE_TYPE (message) == GST_MESSAGE_EOS)
            if (auto impl = link->impl.lock())
                if (auto s = link->session.lock())
                    impl->onReaderError (s, failureOf (message));
        return GST_BUS_DROP;
    }

    static CaptureFailure failureOf (GstMessage* message)
    {
        if (GST_MESSAGE_TYPE (message) != GST_MESSAGE_ERROR)
        {
            // An end of stream has no GError. It is given the form of a stream error so that a
            // camera that just stops is handled like one that fails.
            CaptureFailure f;
            f.source = CaptureFailure::Source::gstreamer;
            f.domain = juce::String::fromUTF8 (g_quark_to_string (GST_STREAM_ERROR));
            f.code = GST_STREAM_ERROR_FAILED;
            f.message = "end of stream";
            return f;
        }
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error (message, &error, &debug);
        auto f = CaptureFailure::ofError (error, debug);
        if (error != nullptr)
            g_error_free (error);
        g_free (debug);
        return f;
    }

    // The order matters: callbacks are set before the leftovers are drained, for sink and bus
    // alike, so nothing can slip in between the two steps unseen.
    void attach (const std::shared_ptr<Session>& s)
    {
        auto* sink = s->format.sink;
        // One sample held and none dropped: a slow consumer slows the camera.
        g_object_set (sink, "max-buffers", 1, "drop", FALSE, "emit-signals", FALSE, nullptr);
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = &Impl::newSample;
        gst_app_sink_set_callbacks (GST_APP_SINK (sink), &callbacks, new Link { weak_from_this(), s },
                                    [] (gpointer data) { delete static_cast<Link*> (data); });
        // Samples queued during the negotiation would hold the sink full (and the camera stalled)
        // with no callback to take them.
        while (GstSample* queued = gst_app_sink_try_pull_sample (GST_APP_SINK (sink), 0))
            onSample (*s, queued);

        // gst_element_get_bus returns a new reference, released at the end of this part.
        GstBus* bus = gst_element_get_bus (s->format.pipeline.get());
        gst_bus_set_sync_handler (bus, &Impl::busMessage, new Link { weak_from_this(), s },
                                  [] (gpointer data) { delete static_cast<Link*> (data); });
        // What came before the handler.
        while (GstMessage* m = gst_bus_pop_filtered (bus, (GstMessageType) (GST_MESSAGE_ERROR | GST_MESSAGE_EOS)))
        {
            onReaderError (s, failureOf (m));
            gst_message_unref (m);
        }
        gst_bus_set_flushing (bus, FALSE);
        gst_object_unref (bus);

        std::weak_ptr<Impl> weakImpl = weak_from_this();
        std::weak_ptr<Session> weakSession = s;
        // The listener hears of other cameras too, hence the comparison of ids. Its number is kept
        // for closeSession to remove it.
        s->removalListener = addCameraRemovedListener ([weakImpl, weakSession] (const CameraDevice& removed) {
            auto impl = weakImpl.lock();
            auto removedSession = weakSession.lock();
            if (impl != nullptr && removedSession != nullptr && removed.id.equalsIgnoreCase (removedSession->device.id))
                impl->onReaderError (removedSession, CaptureFailure::of (CaptureFailure::Source::deviceRemoved));
        });
    }

    // Takes ownership of the sample and releases it once on each path. Runs on a streaming thread,
    // or on the capture thread while attach drains the sink.
    void onSample (Session& s, GstSample* sample)
    {
        if (s.closing.load())
        {
            gst_sample_unref (sample);
            return;
        }
        const auto frame = s.pool->toFrame (sample, s.tag);
        // The first sample ends the open's wait even if no frame could be made from it: it shows
        // that the camera is delivering.
        int state = 1;
        if (s.firstFrameState.compare_exchange_strong (state, 0))
            s.firstFrame.signal();

        GstElement* pipeline = s.format.pipeline.get();
        GstClockTime now = GST_CLOCK_TIME_NONE;
        if (GstClock* clock = gst_element_get_clock (pipeline))
        {
            now = gst_clock_get_time (clock);
            gst_object_unref (clock);
        }
        // Adding the base time puts the buffer's time on the pipeline clock: base 5.000 s plus PTS
        // 2.000 s, read at 7.040 s, is a latency of 40 ms. Without a PTS the current time is used
        // and the latency is 0.
        GstClockTime captured = now;
        if (GstBuffer* buffer = gst_sample_get_buffer (sample); buffer != nullptr && GST_BUFFER_PTS_IS_VALID (buffer))
            captured = GST_BUFFER_PTS (buffer) + gst_element_get_base_time (pipeline);
        gst_sample_unref (sample);
        // Converted before subtracting, as the unsigned clock times would wrap if captured were
        // the later one.
        const double latencyMs = GST_CLOCK_TIME_IS_VALID (now) && GST_CLOCK_TIME_IS_VALID (captured)
                                     ? ((double) now - (double) captured) / 1.0e6
                                     : 0.0;
        {
            std::lock_guard<std::mutex> lock (statsMutex);
            if (frame)
            {
                ++frames;
                // A latency of 0 or less, or of a second or more, is left out of the figures, but
                // its frame still counts.
                if (latencyMs > 0.0 && latencyMs < 1000.0)
                {
                    latencySumMs += latencyMs;
                    ++latencyCount;
                    maxLatencyMs = std::max (maxLatencyMs, latencyMs);
                }
            }
            else
            {
                ++failedFrames;
            }
        }
        if (! frame)
            return;
        // The token is tested under the lock that cancelOpen also takes, so once cancelOpen
        // returns, no frame of the older session is handed out. The time passed on is in seconds,
        // 0.0 if unknown.
        std::lock_guard<std::mutex> lock (callbackMutex);
        if (callbacksEnabled && token.load() == s.token && frameCallback)
            frameCallback (frame, GST_CLOCK_TIME_IS_VALID (captured) ? (double) captured / 1.0e9 : 0.0);
    }

    // Callable from any thread. Before the first sample the failure goes to the waiting open.
    // After it, the work is posted, because stopping the pipeline from its own streaming thread
    // would wait for itself.
    void onReaderError (const std::shared_ptr<Session>& s, const CaptureFailure& failure)
    {
        if (s->closing.load())
            return;
        {
            std::lock_guard<std::mutex> lock (s->failureMutex);
            int state = 1;
            if (s->firstFrameState.compare_exchange_strong (state, 2))
            {
                s->failure = failure;
                s->firstFrame.signal();
                return;
            }
        }
        std::weak_ptr<Impl> weakImpl = weak_from_this();
        std::weak_ptr<Session> weakSession = s;
        const auto sessionToken = s->token;
        post ([weakImpl, weakSession, sessionToken, failure] {
            if (auto impl = weakImpl.lock())
                impl->handleLost (sessionToken, weakSession.lock(), failure);
        });
    }

    void handleLost (std::uint64_t lostToken, const std::shared_ptr<Session>& lost, const CaptureFailure& failure)
    {
        // One fault can post several errors. The first closes the session, and the others no
        // longer match the current one and end here.
        if (lostToken != token.load() || lost == nullptr || lost != currentSession())
            return;
        closeSession();
        reportProblem (captureProblemOf (failure), captureProblemText (failure));
        reconnectPending = true;
        reconnectDue = Clock::now() + std::chrono::milliseconds (reconnectEveryMs);
        lastReconnectError = {};
        sameErrorCount = 0;
    }

    void reconnect()
    {
        const auto attemptToken = token.load();
        Outcome outcome;
        // Stricter than a user's open: it waits up to 5000 ms and requires a sample, so a problem
        // is not cleared on the strength of a silent camera.
        const auto text = open (attemptToken, deviceId, deviceName, false, outcome, 5000, true);
        if (text.isEmpty())
        {
            reconnectPending = false;
            reportProblem (CaptureProblem::none, {});
            return;
        }
        // Counts equal failures in a row; a different text starts again at 1.
        if (text == lastReconnectError)
            ++sameErrorCount;
        else
        {
            lastReconnectError = text;
            sameErrorCount = 1;
        }
        // The third equal failure in a row is the first one reported, so passing errors stay
        // quiet. A missing camera is not reported here, as the loss itself already was.
        if (attemptToken == token.load() && ! outcome.notFound && text != "no camera" && sameErrorCount > 2)
            reportProblem (outcome.kind, text);
        // Counted from the end of the attempt, so slow attempts do not follow each other without a
        // pause.
        reconnectDue = Clock::now() + std::chrono::milliseconds (reconnectEveryMs);
    }

    // A repeat of the last kind and text is dropped. textMutex is released before the callback,
    // which may therefore call cameraText() or the other text getters.
    void reportProblem (CaptureProblem kind, const juce::String& text)
    {
        {
            std::lock_guard<std::mutex> lock (textMutex);
            if (kind == problemKind && text == problemText)
                return;
            problemKind = kind;
            problemText = text;
        }
        std::lock_guard<std::mutex> lock (callbackMutex);
        if (callbacksEnabled && problemCallback)
            problemCallback (kind, text);
    }

    void closeSession()
    {
        std::shared_ptr<Session> s;
        {
            std::lock_guard<std::mutex> lock (sessionMutex);
            // Moving the pointer out leaves the member null, so a second call returns at once.
            s = std::move (session);
        }
        if (s == nullptr)
            return;
        // Must come first: callbacks still arriving during the shutdown then return early and post
        // no loss.
        s->closing = true;
        if (s->removalListener >= 0)
            removeCameraRemovedListener (s->removalListener);
        // Stops the streaming threads: a running sample callback ends first.
        gst_element_set_state (s->format.pipeline.get(), GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus (s->format.pipeline.get());
        gst_bus_set_sync_handler (bus, nullptr, nullptr, nullptr);
        gst_object_unref (bus);
        // Cleared first, so that no pointer to the sink outlasts the pipeline.
        s->format.sink = nullptr;
        s->format.pipeline.reset();
    }

    juce::String setExposureLock (bool lock)
    {
        const auto s = currentSession();
        if (s == nullptr || s->format.pipeline == nullptr)
            return "camera not open";
        auto node = s->device.node;
        // If the listing gave no node, the device's own properties are asked for the path.
        if (node.isEmpty() && s->device.device != nullptr)
            if (GstStructure* props = gst_device_get_properties (s->device.device.get()))
            {
                if (const gchar* path = gst_structure_get_string (props, "api.v4l2.path"))
                    node = juce::String::fromUTF8 (path);
                gst_structure_free (props);
            }
        return lockExposure (node, lock);
    }
};

CaptureLinux::CaptureLinux()
    : impl (std::make_shared<Impl>()), thread (std::make_unique<mirel::platform::JobQueue> ("Mirel capture"))
{
    // The loop is one long job that holds a strong reference, so Impl lives until the loop
    // returns, even if this object goes first.
    thread->post ([loop = impl] (mirel::platform::JobQueue::Control&) { loop->threadLoop(); });
}

CaptureLinux::~CaptureLinux()
{
    // Needs the loop still running to carry out its task, so it comes before requestStop.
    close();
    impl->requestStop();
    thread->shutdown (3000); // a loop still busy after that ends on its own
}

juce::String CaptureLinux::open (const juce::String& id)
{
    // Ends the old session's callbacks before the new ones are set. onFrame and onProblem are
    // taken over here, so a later change takes effect at the next open.
    close();
    {
        std::lock_guard<std::mutex> lock (impl->callbackMutex);
        impl->frameCallback = onFrame;
        impl->problemCallback = onProblem;
        impl->callbacksEnabled = true;
    }
    {
        std::lock_guard<std::mutex> lock (impl->textMutex);
        impl->problemKind = CaptureProblem::none;
        impl->problemText = {};
        impl->cameraText = {};
        impl->colourText = {};
        impl->fps = 0.0;
    }
    // close has raised the token as well: from 4 it goes to 5 there and to 6 here, and the new
    // session carries 6.
    const auto openToken = ++impl->token;
    juce::String result;
    std::weak_ptr<Impl> weak = impl;
    const bool answered = impl->runAndWait<juce::String> (
        [weak, openToken, id]() -> juce::String {
            auto i = weak.lock();
            if (i == nullptr)
                return "cancelled";
            i->requestedWidth = 1920;
            i->requestedHeight = 1080;
            i->requestedFps = 30.0;
            i->reconnectPending = false;
            Impl::Outcome outcome;
            return i->open (openToken, id, {}, true, outcome, 2500, false);
        },
        openWaitMs, result);
    // The task may still be busy. The close below raises the token, and the task then ends as
    // "cancelled" at its next test.
    if (! answered)
        result = captureProblemText (timeoutFailure());
    // A newer open or close owns the capture now: leave it be.
    if (result.isNotEmpty() && impl->token.load() == openToken)
        close();
    return result;
}

// Once the first block is done, no callback is running and none will start, even if the wait
// further down runs out.
void CaptureLinux::close()
{
    {
        std::lock_guard<std::mutex> lock (impl->callbackMutex);
        impl->callbacksEnabled = false;
        impl->frameCallback = nullptr;
        impl->problemCallback = nullptr;
    }
    const auto closeToken = ++impl->token;
    std::weak_ptr<Impl> weak = impl;
    bool ignored = false;
    impl->runAndWait<bool> (
        [weak, closeToken] {
            if (auto i = weak.lock())
            {
                // If a newer request has raised the token, the reconnection is its concern; the
                // session is closed either way.
                if (i->token.load() == closeToken)
                    i->reconnectPending = false;
                i->closeSession();
            }
            return true;
        },
        closeWaitMs, ignored);
}

// Does not wait. A running open notices the new token at its next test, after the wait it is in.
void CaptureLinux::cancelOpen()
{
    const std::lock_guard<std::mutex> lock (impl->callbackMutex);
    ++impl->token;
}

juce::String CaptureLinux::setExposureLock (bool lock)
{
    juce::String result;
    std::weak_ptr<Impl> weak = impl;
    // Run on the capture thread so that the session cannot be closed halfway. Behind a slow open
    // the wait can run out, which gives the driver error text.
    if (! impl->runAndWait<juce::String> (
            [weak, lock]() -> juce::String {
                auto i = weak.lock();
                return i != nullptr ? i->setExposureLock (lock) : juce::String ("camera not open");
            },
            exposureWaitMs, result))
        return captureProblemKindText (CaptureProblem::driverError, true);
    return result;
}

juce::String CaptureLinux::cameraText() const
{
    std::lock_guard<std::mutex> lock (impl->textMutex);
    return impl->cameraText;
}

juce::String CaptureLinux::colourText() const
{
    std::lock_guard<std::mutex> lock (impl->textMutex);
    return impl->colourText;
}

// The negotiated rate, not a measured one. close leaves it in place; the next open sets it to 0
// first.
double CaptureLinux::frameRate() const
{
    std::lock_guard<std::mutex> lock (impl->textMutex);
    return impl->fps;
}

// Reads and clears under one lock, so a frame is counted in a single call. The mean divides by the
// usable latencies, not the frames: 1120 ms over 28 of 30 frames gives 40 ms.
CaptureStats CaptureLinux::takeStats()
{
    std::lock_guard<std::mutex> lock (impl->statsMutex);
    CaptureStats stats;
    stats.frames = impl->frames;
    stats.failedFrames = impl->failedFrames;
    stats.averageLatencyMs = impl->latencyCount > 0 ? impl->latencySumMs / impl->latencyCount : 0.0;
    stats.maxLatencyMs = impl->maxLatencyMs;
    impl->frames = impl->failedFrames = impl->latencyCount = 0;
    impl->latencySumMs = impl->maxLatencyMs = 0.0;
    return stats;
}
} // namespace mrcam::lx
