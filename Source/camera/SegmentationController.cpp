/*
 * Runs a segmentation model on one worker and steps down through the quality tiers until one keeps
 * within its time budget. Frames enter through a single slot that handOff overwrites; the worker
 * takes the newest, times the model, smooths the mask and publishes it for latestMask. All threads
 * meet in Shared, whose mutex guards the changing state but is not held during model calls. A
 * stall is final: once checkStall sets it, later results and state changes from the worker are
 * dropped.
 */
#include "camera/SegmentationController.h"

#include "platform/JobQueue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace mrcam
{
namespace
{
// The steady clock does not jump when the system time is changed, so the differences taken from it
// are true durations.
double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

juce::String tierName (int tier) { return tier == 1 ? "fast" : tier == 2 ? "balanced" : "accurate"; }
} // namespace

// Everything the worker touches. The controller and the posted job each hold a shared_ptr to it,
// so a worker still inside the model can outlive the controller.
struct SegmentationController::Shared
{
    std::unique_ptr<PersonSegmenter> segmenter;
    Tuning tuning;

    std::mutex mutex;
    std::condition_variable work, done;
    TimedFrame pending;
    bool hasPending = false;
    bool stopRequested = false, stalled = false, finished = false, busy = false;
    double busyStartMs = 0, busyLimitMs = 0;
    int state = notStarted, tier = 0, status = none;
    juce::String message;
    juce::uint64 changes = 0;
    std::shared_ptr<const PersonMask> latest;
    juce::uint64 sequence = 0;
    std::deque<Timing> timings;

    // Call with the mutex held.
    bool accepting() const { return state == loading || state == measuring || state == running; }

    bool ended()
    {
        std::lock_guard<std::mutex> lock (mutex);
        return stopRequested || stalled;
    }

    void setState (int newState, int newTier)
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (stalled)
            return;
        state = newState;
        tier = newTier;
    }

    // Publishes a state together with its message and counts the change, which setState does not
    // do. The two end states also drop the mask, so none is kept from a model that no longer runs.
    void report (int newState, int newTier, int newStatus, const juce::String& text)
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (stalled)
            return;
        state = newState;
        tier = newTier;
        status = newStatus;
        message = text;
        ++changes;
        if (newState == tooSlow || newState == failed)
            latest.reset();
    }

    // Starts the clock that checkStall compares with limitMs; clearBusy must follow once the model
    // has returned, or an idle worker would count as stalled.
    void markBusy (double limitMs)
    {
        std::lock_guard<std::mutex> lock (mutex);
        busy = true;
        busyStartMs = nowMs();
        busyLimitMs = limitMs;
    }

    void clearBusy()
    {
        std::lock_guard<std::mutex> lock (mutex);
        busy = false;
    }

    // Smooths the new mask toward the previous one of the same size and makes it the latest.
    void publish (PersonMask mask, double frameTime, double segmentMs)
    {
        // The smoothing runs outside the lock so that readers do not wait for it; the shared_ptr
        // keeps the old mask alive even if latest is reset meanwhile.
        std::shared_ptr<const PersonMask> previous;
        {
            std::lock_guard<std::mutex> lock (mutex);
            previous = latest;
        }
        if (previous != nullptr && previous->width == mask.width && previous->height == mask.height
            && previous->alpha.size() == mask.alpha.size())
        {
            // Weights in 256ths: rise 0.75 is 192 and fall 0.4 is 102. A pixel going from 100 to
            // 200 moves by 192 * 100 / 256 = 75 to 175; one going from 200 to 100 moves by -39 to
            // 161.
            const int rise = (int) std::lround (tuning.rise * 256), fall = (int) std::lround (tuning.fall * 256);
            for (size_t i = 0; i < mask.alpha.size(); ++i)
            {
                const int p = previous->alpha[i], n = mask.alpha[i];
                int step = (n > p ? rise : fall) * (n - p) / 256;
                // Small differences truncate to a step of 0; moving by at least 1 lets a pixel
                // reach its target instead of stopping just short.
                if (step == 0 && n != p)
                    step = n > p ? 1 : -1;
                mask.alpha[i] = (std::uint8_t) std::clamp (p + step, 0, 255);
            }
        }
        mask.frameTime = frameTime;
        std::lock_guard<std::mutex> lock (mutex);
        if (stalled)
            return;
        mask.sequence = ++sequence;
        latest = std::make_shared<const PersonMask> (std::move (mask));
        const double now = nowMs();
        timings.push_back ({ now, segmentMs });
        // Keeps the timings of the last second only, so the list stays short.
        while (! timings.empty() && timings.front().atMs < now - 1000)
            timings.pop_front();
    }

    void runWorker (int T, bool automatic);
};

// The worker's whole life: T is the tier being tried, L the lowest one the model supports (0 if
// none). Each round of the outer loop loads one tier and then segments frames until that tier
// proves too slow, the model keeps failing or the controller ends. T only ever goes down, so the
// loop terminates.
void SegmentationController::Shared::runWorker (int T, bool automatic)
{
    auto& model = *segmenter;
    int L = 0;
    for (int t = 1; t <= 3 && L == 0; ++t)
        if (model.supportsTier (t))
            L = t;
    juce::String E;
    bool tooSlowEnd = false;
    // Turns an exception from the model into an ordinary failure with a text, so it goes through
    // the same retry and tier handling.
    const auto call = [] (auto&& body, juce::String& error) {
        try
        {
            return body();
        }
        catch (const std::exception& e)
        {
            error = "exception: " + juce::String (e.what());
        }
        catch (...)
        {
            error = "unknown exception";
        }
        return false;
    };

    while (T > 0 && L > 0)
    {
        if (! model.supportsTier (T))
        {
            --T;
            continue;
        }
        setState (loading, T);
        markBusy (tuning.stallLoadMs);
        juce::String loadError;
        const bool loaded = call ([&] { return model.load (T, loadError); }, loadError);
        clearBusy();
        // After a stop or a stall the worker leaves without a report, so the state already set
        // stands.
        if (ended())
            return;
        if (! loaded)
        {
            E = "model failed to load: " + loadError;
            --T;
            continue;
        }

        setState (measuring, T);
        // B limits single measurements while the tier is on trial, sustained the running average
        // afterwards. By default that is 26 and 1.3 * 26 = 33.8 ms, but 50 ms for both at the
        // lowest tier, below which there is nothing to fall back to.
        const double B = T == L ? tuning.lowestTierBudgetMs : tuning.budgetMs;
        const double sustained = T == L ? tuning.lowestTierBudgetMs : tuning.sustainedFactor * tuning.budgetMs;
        int goodFrames = 0, slowInARow = 0, failures = 0;
        bool settled = false, tierTooSlow = false;
        std::vector<double> measured;
        std::deque<double> window;
        for (;;)
        {
            TimedFrame frame;
            {
                std::unique_lock<std::mutex> lock (mutex);
                // The predicate also catches a frame handed over while the model was loading or
                // busy, whose notification had no waiter.
                work.wait (lock, [this] { return hasPending || stopRequested || stalled; });
                if (stopRequested || stalled)
                    return;
                frame = std::move (pending);
                hasPending = false;
            }
            markBusy (tuning.stallSegmentMs);
            PersonMask mask;
            juce::String segmentError;
            const auto started = std::chrono::steady_clock::now();
            const bool ok = call ([&] { return model.segment (frame.frame, mask, segmentError); }, segmentError);
            const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
            clearBusy();
            if (ended())
                return;

            // The sides are widened before multiplying so that the product cannot overflow an int.
            const bool good = ok && mask.width >= 1 && mask.height >= 1 && mask.alpha.size() == (size_t) mask.width * (size_t) mask.height;
            if (! good)
            {
                E = segmentError.isNotEmpty() ? segmentError : juce::String ("the model returned no mask");
                // Only failures in a row count, since a good frame resets the counter; by default
                // the third ends the worker for good, without trying a lower tier.
                if (++failures >= tuning.failuresAllowed)
                {
                    report (failed, 0, failure, E);
                    return;
                }
                continue;
            }
            failures = 0;
            // Masks are published from the first good frame, even while the tier is still on
            // trial.
            publish (std::move (mask), frame.time, ms);
            if (! settled)
            {
                // The first good frames are not measured. By default frames 1 and 2 are skipped,
                // and frames 3 to 10 give the eight measurements.
                if (++goodFrames > tuning.warmUpFrames)
                {
                    measured.push_back (ms);
                    // Three measured frames in a row above twice the budget (52 ms for 26) reject
                    // the tier at once, without waiting for the rest.
                    slowInARow = ms > 2 * B ? slowInARow + 1 : 0;
                    if (slowInARow >= 3)
                        tierTooSlow = true;
                    else if ((int) measured.size() == tuning.measuredFrames)
                    {
                        auto sorted = measured;
                        std::sort (sorted.begin(), sorted.end());
                        // The fifth smallest time, which needs measuredFrames to be at least 5.
                        // With eight values, three slow frames are tolerated and a fourth rejects
                        // the tier.
                        if (sorted[4] > B)
                            tierTooSlow = true;
                        else
                        {
                            settled = true;
                            setState (running, T);
                        }
                    }
                }
            }
            else
            {
                window.push_back (ms);
                if ((int) window.size() > tuning.window)
                    window.pop_front();
                // The average counts only once the window is full, so a few slow frames right
                // after settling do not lower the tier.
                if ((int) window.size() == tuning.window)
                {
                    double sum = 0;
                    for (const auto v : window)
                        sum += v;
                    if (sum / (double) window.size() > sustained)
                        tierTooSlow = true;
                }
            }
            if (tierTooSlow)
            {
                int next = 0;
                // At the lowest tier next stays 0, which ends the outer loop.
                if (T > L)
                {
                    next = T - 1;
                    // An automatic start that is still searching steps down without a message; a
                    // tier the user chose, or one that had already settled, is reported as
                    // lowered.
                    if (settled || ! automatic)
                        report (loading, next, lowered, "too slow at " + tierName (T));
                }
                tooSlowEnd = true;
                T = next;
                break;
            }
        }
    }
    // Reached when no tier is left to try; otherwise the text is that of the last load or segment
    // error, if there was one.
    if (tooSlowEnd)
        report (tooSlow, 0, tooSlowEverywhere, "too slow on this computer even at the fastest quality");
    else
        report (failed, 0, failure, E.isNotEmpty() ? E : juce::String ("no usable quality"));
}

SegmentationController::SegmentationController (std::unique_ptr<PersonSegmenter> segmenter)
    : SegmentationController (std::move (segmenter), Tuning())
{
}

SegmentationController::SegmentationController (std::unique_ptr<PersonSegmenter> segmenter, Tuning tuning)
    : shared (std::make_shared<Shared>())
{
    shared->segmenter = std::move (segmenter);
    shared->tuning = tuning;
    if (shared->segmenter == nullptr)
        shared->state = unavailable;
}

SegmentationController::~SegmentationController() { stop(); }

void SegmentationController::start (int personQuality)
{
    if (shared->segmenter == nullptr || worker != nullptr)
        return;
    // 0 and 3 both begin at tier 3; they differ only in whether steps down during the trial are
    // reported.
    const int tier = personQuality == 1 ? 1 : personQuality == 2 ? 2 : 3;
    const bool automatic = personQuality == 0;
    // Set before the job is posted, so frames handed over from now on are accepted.
    shared->setState (loading, tier);
    worker = std::make_unique<mirel::platform::JobQueue> ("Camera segment");
    auto s = shared;
    worker->post ([s, tier, automatic] (mirel::platform::JobQueue::Control&) {
        s->runWorker (tier, automatic);
        std::lock_guard<std::mutex> lock (s->mutex);
        // Set under the mutex after the worker has returned, so stop cannot miss it between its
        // check and its wait.
        s->finished = true;
        s->done.notify_all();
    });
}

void SegmentationController::handOff (const TimedFrame& frame)
{
    std::lock_guard<std::mutex> lock (shared->mutex);
    if (! shared->accepting() || shared->stopRequested)
        return;
    // Overwrites a frame the worker has not taken yet: frames are dropped rather than queued when
    // the model is slower than the camera.
    shared->pending = frame;
    shared->hasPending = true;
    shared->work.notify_one();
}

std::shared_ptr<const PersonMask> SegmentationController::latestMask()
{
    std::lock_guard<std::mutex> lock (shared->mutex);
    return shared->accepting() ? shared->latest : nullptr;
}

void SegmentationController::checkStall()
{
    std::lock_guard<std::mutex> lock (shared->mutex);
    auto& s = *shared;
    if (s.stalled || ! s.busy)
        return;
    // Measured from the start of the current model call, by default against 20 s for a load and 2
    // s for a frame.
    const double elapsed = nowMs() - s.busyStartMs;
    if (elapsed <= s.busyLimitMs)
        return;
    s.stalled = true;
    s.state = failed;
    s.status = stalledStatus;
    s.message = juce::String (s.segmenter != nullptr ? s.segmenter->name() : "AI") + " stopped answering ("
                + juce::String ((juce::int64) elapsed) + " ms)";
    ++s.changes;
    s.latest.reset();
    s.work.notify_all();
}

void SegmentationController::stop()
{
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock (shared->mutex);
        shared->stopRequested = true;
        shared->work.notify_all();
        // The wait releases the mutex, which the worker needs in order to see the request and to
        // set finished.
        if (worker != nullptr)
            finished = shared->done.wait_for (lock, std::chrono::milliseconds (stopWaitMs), [this] { return shared->finished; });
    }
    if (worker != nullptr)
    {
        // A worker held inside the model is left to end on its own; the queue's keeper joins it.
        worker->shutdown (finished ? stopWaitMs : 0);
        worker.reset();
    }
}

SegmentationController::Readout SegmentationController::readout()
{
    std::lock_guard<std::mutex> lock (shared->mutex);
    // Copied under one lock, so state, message and change count belong together.
    Readout r;
    r.state = shared->state;
    r.tier = shared->tier;
    r.status = shared->status;
    r.message = shared->message;
    r.changes = shared->changes;
    r.timings.assign (shared->timings.begin(), shared->timings.end());
    return r;
}
} // namespace mrcam
