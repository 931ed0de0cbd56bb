// The person segmentation controller with scripted segmenters: tiers chosen and lowered by the
// measured times, failures and stalls, smoothed masks, and a stop that never waits on the model.

#include "camera/SegmentationController.h"
#include "platform/JobQueue.h"
#include "support/ScriptedSegmenter.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using mireltest::ScriptedSegmenter;
using mrcam::SegmentationController;

using mireltest::within;

namespace
{

// Makes a small 8 x 6 BGRA frame marked as filled, paired with its time in seconds. The pixel
// values are left alone because the scripted results do not depend on them.
mrcam::TimedFrame cameraFrame (double time = 0)
{
    auto frame = std::make_shared<mrcam::Frame> (mrcam::FrameFormat::bgra, 8, 6);
    frame->markFilled();
    return { mrcam::FrameRef (frame, 8, 6), time };
}

// Hands frames to a controller at 60 a second until it goes.
struct Feeder
{
    // The sleep of 16667 microseconds is one sixtieth of a second, matching the step of the frame
    // times. The frame times advance by exactly 1/60 however late the thread wakes.
    explicit Feeder (SegmentationController& c)
        : thread ([this, &c] {
              for (double t = 0; ! done; t += 1.0 / 60)
              {
                  c.handOff (cameraFrame (t));
                  std::this_thread::sleep_for (std::chrono::microseconds (16667));
              }
          })
    {
    }
    // The flag must be set before the join, or the loop would never end. A Feeder is declared
    // after its controller, so it is destroyed first and the thread is gone before the controller
    // it refers to.
    ~Feeder()
    {
        done = true;
        thread.join();
    }
    // Declared before the thread because members are initialised in order of declaration: the new
    // thread reads this flag at once.
    std::atomic<bool> done { false };
    std::thread thread;
};

// Returns the concrete type rather than a base pointer, so a test can keep a raw ScriptedSegmenter
// pointer before moving the model into a controller.
std::unique_ptr<ScriptedSegmenter> scripted (const std::function<void (ScriptedSegmenter::Script&)>& setUp)
{
    return std::make_unique<ScriptedSegmenter> (setUp);
}
} // namespace

// A null segmenter is a valid argument: start, handOff, checkStall and stop must all be callable
// with no effect, and the state is unavailable rather than failed, with no message.
TEST (SegmentationController, WithoutASegmenterItIsUnavailableAndDoesNothing)
{
    SegmentationController controller (nullptr);
    controller.start (0);
    controller.handOff (cameraFrame());
    controller.checkStall();
    const auto r = controller.readout();
    EXPECT_EQ (r.state, SegmentationController::unavailable);
    EXPECT_EQ (r.tier, 0);
    EXPECT_EQ (r.message, "");
    EXPECT_EQ (controller.latestMask(), nullptr);
    controller.stop();
}

// Tiers are numbered 1 fast, 2 balanced and 3 accurate, and segmentMs is indexed by them. Passing
// 0 to start asks for the automatic choice, while a readout with tier 0 means that none is in use.
TEST (SegmentationController, TiersStepDownToWhatTheComputerSustains)
{
    {
        // Fast asked, and too slow at fast, the lowest tier.
        SegmentationController controller (scripted ([] (auto& s) { s.segmentMs[1] = 60; }));
        // With the lowest tier asked for there is nothing to step down to, so 60 ms ends in
        // tooSlow and not in a lowered tier.
        controller.start (1);
        Feeder feeder (controller);
        ASSERT_TRUE (within (10000, [&] { return controller.readout().state == SegmentationController::tooSlow; }));
        const auto r = controller.readout();
        EXPECT_EQ (r.tier, 0);
        EXPECT_EQ (r.status, SegmentationController::tooSlowEverywhere);
        EXPECT_EQ (r.message, "too slow on this computer even at the fastest quality");
        EXPECT_EQ (controller.latestMask(), nullptr);
    }
    {
        // Automatic: slow at accurate, fine at balanced: down without a word, then settled.
        auto model = scripted ([] (auto& s) {
            s.segmentMs[3] = 80;
            s.segmentMs[2] = 20;
        });
        // Taken before the move, since the unique_ptr is null afterwards. The test needs it to
        // change the script while the controller is running.
        auto* segmenter = model.get();
        SegmentationController controller (std::move (model));
        controller.start (0);
        Feeder feeder (controller);
        ASSERT_TRUE (within (10000, [&] { return controller.readout().state == SegmentationController::running; }));
        auto r = controller.readout();
        EXPECT_EQ (r.tier, 2);
        EXPECT_EQ (r.status, SegmentationController::none);
        // Steps made while the tier is still being chosen are not counted as changes. Only the
        // later step down from a settled tier raises the count to 1 and gives a message.
        EXPECT_EQ (r.changes, 0u);
        EXPECT_NE (controller.latestMask(), nullptr);

        // Settled, then 40 ms on average over 30 frames (the limit is 1.3 x 26 = 33.8).
        segmenter->script.segmentMs[2] = 40;
        ASSERT_TRUE (within (10000, [&] { return controller.readout().status == SegmentationController::lowered; }));
        r = controller.readout();
        EXPECT_EQ (r.message, "too slow at balanced");
        // The message names the tier that was left, balanced, while the readout already shows the
        // new one, fast.
        EXPECT_EQ (r.tier, 1);
        EXPECT_EQ (r.changes, 1u);
    }
}

// Each row breaks the model in a different way and expects the same end: state failed, tier 0, no
// mask, and a message that tells the cause. A text set by the model is passed on as it is;
// otherwise the controller supplies its own.
TEST (SegmentationController, FailuresEndItWithTheirText)
{
    struct Row
    {
        const char* what;
        std::function<void (ScriptedSegmenter::Script&)> script;
        const char* message;
    };
    const Row rows[] = {
        { "three bad results with a text",
          [] (auto& s) {
              // Returning false reports a bad result. The next row returns true but leaves the
              // mask empty, which has to count as a failure too.
              s.result = [] (int, mrcam::PersonMask&, juce::String& error) {
                  error = "out of memory";
                  return false;
              };
          },
          "out of memory" },
        { "three results without a mask", [] (auto& s) { s.result = [] (int, mrcam::PersonMask&, juce::String&) { return true; }; },
          "the model returned no mask" },
        { "no tier loads", [] (auto& s) { s.loads[1] = s.loads[2] = s.loads[3] = false; }, "model failed to load: no weights" },
        { "no tier supported", [] (auto& s) { s.supported[1] = s.supported[2] = s.supported[3] = false; }, "no usable quality" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        SegmentationController controller (scripted (row.script));
        controller.start (0);
        Feeder feeder (controller);
        ASSERT_TRUE (within (5000, [&] { return controller.readout().state == SegmentationController::failed; }));
        const auto r = controller.readout();
        EXPECT_EQ (r.status, SegmentationController::failure);
        EXPECT_EQ (r.tier, 0);
        EXPECT_EQ (r.message, row.message);
        EXPECT_EQ (controller.latestMask(), nullptr);
    }
}

// The stall is noticed through checkStall, which the test calls itself at chosen moments. One
// frame is enough, as the model hangs on the first one it gets.
TEST (SegmentationController, AHungModelIsReportedOnceAndItsLaterWorkIgnored)
{
    auto model = scripted ([] (auto& s) { s.hang = true; });
    auto* segmenter = model.get();
    SegmentationController controller (std::move (model));
    controller.start (3);
    controller.handOff (cameraFrame());
    // The stall time can only be judged once the model is really inside its call, so the test
    // waits for that before the first check.
    ASSERT_TRUE (within (5000, [&] { return segmenter->isHanging(); }));
    controller.checkStall();
    EXPECT_EQ (controller.readout().status, SegmentationController::none) << "not yet 2 s";
    // Just past the 2 s limit, so the next check must report the stall.
    std::this_thread::sleep_for (std::chrono::milliseconds (2100));
    controller.checkStall();
    // The second call finds the same stall again and must not count another change.
    controller.checkStall();
    const auto r = controller.readout();
    EXPECT_EQ (r.state, SegmentationController::failed);
    EXPECT_EQ (r.status, SegmentationController::stalledStatus);
    EXPECT_EQ (r.changes, 1u) << "said once";
    // The number of milliseconds varies from run to run, so only the text around it is compared.
    EXPECT_TRUE (r.message.startsWith ("Scripted model stopped answering (") && r.message.endsWith (" ms)")) << r.message;

    // Lets the hung call return at last. The pause gives the worker time to deliver its late
    // result, which must neither revive the state nor publish a mask.
    segmenter->release();
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    const auto after = controller.readout();
    EXPECT_EQ (after.state, SegmentationController::failed);
    EXPECT_EQ (after.changes, 1u);
    EXPECT_EQ (controller.latestMask(), nullptr) << "the released worker's mask has no effect";
}

TEST (SegmentationController, MasksAreSmoothedTowardTheLastOne)
{
    // Call 0 gives the previous values, call 1 the new ones, call 2 a mask of another size.
    SegmentationController controller (scripted ([] (auto& s) {
        // The call number picks the mask: two of 2 x 2 with values that rise, fall and stay, then
        // one of 3 x 1 that cannot be blended value by value with the one before.
        s.result = [] (int call, mrcam::PersonMask& mask, juce::String&) {
            mask.width = call == 2 ? 3 : 2;
            mask.height = call == 2 ? 1 : 2;
            if (call == 0)
                mask.alpha = { 0, 0, 255, 100 };
            else if (call == 1)
                mask.alpha = { 1, 255, 0, 100 };
            else
                mask.alpha = { 9, 8, 7 };
            return true;
        };
    }));
    controller.start (3);
    std::vector<std::shared_ptr<const mrcam::PersonMask>> seen;
    for (int n = 0; n < 3; ++n)
    {
        controller.handOff (cameraFrame (0.5 * n));
        // Sequence numbers start at 1. Waiting for number n + 1 before the next frame is handed
        // over ties each frame to one model call, so the call numbers in the script match n.
        ASSERT_TRUE (within (3000, [&] {
            auto m = controller.latestMask();
            return m != nullptr && m->sequence == (juce::uint64) n + 1;
        }));
        seen.push_back (controller.latestMask());
    }
    EXPECT_EQ (seen[0]->alpha, (std::vector<std::uint8_t> { 0, 0, 255, 100 })) << "the first taken as it is";
    // Traced per value: 0 to 1 would move 0.75 and is raised to a full step; 0 to 255 moves 191.25
    // and gives 191; 255 to 0 drops by 101 to 154, one less than the exact 102; 100 stays.
    EXPECT_EQ (seen[1]->alpha, (std::vector<std::uint8_t> { 1, 191, 154, 100 })) << "rising 0.75, falling 0.4, at least a step";
    EXPECT_EQ (seen[2]->alpha, (std::vector<std::uint8_t> { 9, 8, 7 })) << "another size: unchanged";
    // The mask carries the time of the frame it was made from: the third was handed over with 0.5
    // x 2 = 1.0.
    EXPECT_DOUBLE_EQ (seen[2]->frameTime, 1.0);
    const auto timings = controller.readout().timings;
    ASSERT_EQ (timings.size(), 3u);
    EXPECT_LE (timings.back().atMs - timings.front().atMs, 1000.0);
}

// The time of stop is bounded at 500 ms while the model hangs without end. The worker thread is
// left behind and counted, and it ends by itself once the model returns.
TEST (SegmentationController, StopNeverWaitsOnAHungModel)
{
    auto model = scripted ([] (auto& s) { s.hang = true; });
    auto* segmenter = model.get();
    auto controller = std::make_unique<SegmentationController> (std::move (model));
    controller->start (2);
    controller->handOff (cameraFrame());
    ASSERT_TRUE (within (5000, [&] { return segmenter->isHanging(); }));
    const auto start = std::chrono::steady_clock::now();
    controller->stop();
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (300 + 200));
    // The count is static and not tied to one controller, so a thread left lingering by an earlier
    // test would show up here as well.
    EXPECT_EQ (mirel::platform::JobQueue::lingeringThreads(), 1);
    // The segmenter is used after stop, so stop must not destroy it while the abandoned thread is
    // still inside its call.
    segmenter->release();
    EXPECT_TRUE (within (3000, [] { return mirel::platform::JobQueue::lingeringThreads() == 0; }));
    controller.reset();
}

// Frames, reads and stop each come from a different thread. The first two go on until done is set,
// which happens after stop has returned, so handOff, latestMask and readout are also called on a
// stopped controller.
TEST (SegmentationController, HandOffReadOutAndStopFromThreadsOfTheirOwn)
{
    SegmentationController controller (scripted ([] (auto& s) { s.segmentMs[3] = 2; }));
    controller.start (3);
    std::atomic<bool> done { false };
    std::thread frames ([&] {
        for (double t = 0; ! done; t += 1.0 / 60)
        {
            controller.handOff (cameraFrame (t));
            std::this_thread::sleep_for (std::chrono::microseconds (16667));
        }
    });
    std::thread reader ([&] {
        while (! done)
        {
            auto mask = controller.latestMask();
            if (mask != nullptr)
            {
                // Size and values must belong together in whatever mask the reader catches, so a
                // mask may be published only when complete.
                EXPECT_EQ (mask->alpha.size(), (size_t) mask->width * (size_t) mask->height);
            }
            controller.readout();
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });
    // More than ten masks show that the pipeline is in full flow before stop cuts into it.
    ASSERT_TRUE (within (5000, [&] {
        auto mask = controller.latestMask();
        return mask != nullptr && mask->sequence > 10;
    }));
    std::thread stopper ([&] { controller.stop(); });
    stopper.join();
    done = true;
    frames.join();
    reader.join();
    EXPECT_EQ (controller.latestMask(), controller.latestMask());
}
