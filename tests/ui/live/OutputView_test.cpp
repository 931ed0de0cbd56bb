// The Go live screen over a live studio context on the program's backend (llvmpipe, this
// process's X server): the virtual camera row, the figures from fixed engine status records, the
// camera list of a private PipeWire's test cameras, the clap check, the controls and the guides.

#include "ui/live/OutputView.h"

#include "BuildPaths.h"
#include "CameraFilter/InstanceLock.h"
#include "PluginProcessor.h"
#include "camera/linux/CameraDevices.h"
#include "support/CameraEngineAccess.h"
#include "support/ChildProcesses.h"
#include "support/MessagePump.h"
#include "support/PipeWireCameraConsumer.h"
#include "support/PrivateHome.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestCameras.h"
#include "support/ToastState.h"
#include "support/XServerWithoutWindowManager.h"
#include "ui/live/LiveContextTestRig.h"
#include "ui/live/LivePreview.h"
#include "ui/live/OutputViewUi.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using mrlive::OutputView;

// Runs the Go live screen against a real engine object whose internals the tests can reach. Most
// tests leave the engine off, write its status record themselves and call a refresh, so the
// figures on screen come from known numbers.
class OutputViewTest : public mireltest::LiveContextRig
{
protected:
    void SetUp() override
    {
        LiveContextRig::SetUp();
        // The expected texts are English literals, so the language is set for each test.
        i18n::applyTranslation (true);
        // The refusal flag is one for the whole process. It is cleared before and after each test,
        // so a test that fails halfway cannot pass it on.
        mrcam::lx::cameraAccessDenied = false;
    }

    void TearDown() override
    {
        // The view goes first because it was constructed with the context that the base class
        // takes down.
        view.reset();
        mrcam::lx::cameraAccessDenied = false;
        LiveContextRig::TearDown();
    }

    OutputView& makeView (bool startEngine = false)
    {
        // A test may call this twice. The old view has to be gone before make() is asked for a
        // context again.
        view.reset();
        auto& live = make (startEngine);
        // Set before the view exists, so that its first refresh sees no camera chosen, whatever
        // cameras the machine has.
        live.state.camera = "none";
        view = std::make_unique<OutputView> (live);
        // The view gets a size but no window, so its timer counts no ticks and the tests decide
        // when it refreshes.
        view->setBounds (0, 0, 1240, 776);
        return *view;
    }

    mrcam::CameraEngine::Impl& impl() { return mrcam::CameraEngineTestAccess::of (*context->engine); }

    // Changes the engine's status record as its once-a-second update would.
    template <typename Change>
    void setStatus (Change&& change)
    {
        // The status record is guarded by the engine's frameLock, which a running engine uses from
        // its own threads. Only the named fields change; the others keep what an earlier call
        // wrote.
        std::lock_guard lock (impl().frameLock);
        change (impl().status);
    }

    OutputView::Ui& ui() { return *view->ui; }

    std::unique_ptr<OutputView> view;
};
} // namespace

TEST_F (OutputViewTest, VirtualCameraRowFollowsTheStateTheSwitchAndTheChannel)
{
    auto& v = makeView();
    // One row of the table: what goes in (state, switch and the two engine flags) and what the
    // row, the action button and the note must then show.
    struct Case
    {
        int state;
        bool on, running, open;
        const char* row;
        int rowState;
        const char* action; // "" none
        int actionKind;
        bool noteEmpty;
    };
    // With state 3, "On air" needs the switch on, the engine running and the channel open; the
    // rows around it take one away at a time. State 1 reads differently with the switch on
    // (installing) and off (not installed), and the states from 9 on ignore the switch.
    const Case cases[] = {
        { 0, false, false, false, "Off. Live apps see a waiting card.", 0, "", 0, true },
        { 3, false, true, true, "Off. Live apps see a waiting card.", 0, "", 0, true },
        { 3, true, true, true, "On air", 2, "", 0, true },
        { 3, true, true, false, "Connecting...", 0, "", 0, true },
        { 3, true, false, true, "Connecting...", 0, "", 0, true },
        { 1, true, false, false, "Installing...", 0, "", 0, true },
        { 1, false, false, false, "Not installed", 0, "", 0, false },
        { 11, true, false, false, "Needs repair", 1, "Repair", 2, false },
        { 12, true, false, false, "Not running", 1, "Start", 2, false },
        { 9, false, false, false, "Not available on this Windows", 1, "", 0, false },
        { 10, true, false, false, "Not available on ARM computers", 1, "", 0, false },
    };
    for (const auto& c : cases)
    {
        // Names the combination in a failure, since all rows run through the same checks.
        SCOPED_TRACE (juce::String (c.state) + (c.on ? " on" : " off") + (c.running ? " running" : "") + (c.open ? " open" : ""));
        context->virtualCameraState = c.state;
        context->state.virtualCamera = c.on;
        setStatus ([&] (mrcam::EngineStatus& s) {
            s.running = c.running;
            s.virtualCameraOpen = c.open;
        });
        // Called by hand because the fields were written directly, without a change message from
        // the context.
        v.refreshFromContext();
        EXPECT_EQ (ui().cameraRow->detailText, c.row);
        EXPECT_EQ (ui().cameraRow->state, c.rowState);
        EXPECT_EQ (ui().cameraRow->toggle.getToggleState(), c.on);
        EXPECT_EQ (ui().actionButton.getButtonText(), c.action);
        // The button's row must disappear along with its text, or an empty button would be left on
        // screen.
        EXPECT_EQ (ui().actionRow->isVisible(), juce::String (c.action).isNotEmpty());
        EXPECT_EQ (ui().actionKind, c.actionKind);
        EXPECT_EQ (ui().statusNote->getText().isEmpty(), c.noteEmpty) << ui().statusNote->getText();
        EXPECT_EQ (ui().statusNote->isVisible(), ! c.noteEmpty);
        if (c.state == 1 && ! c.on)
            EXPECT_EQ (ui().statusNote->getText(), "Turn it on to install Mirel Camera.");
        if (c.state == 9 || c.state == 10)
        {
            EXPECT_EQ (ui().vcNote->getText(), "");
            // On a machine where the virtual camera is not available, the switch stays usable
            // while it is on, so it can still be turned off; once off, it is disabled.
            EXPECT_EQ (ui().cameraRow->toggle.isEnabled(), c.on);
        }
        // The preview's badge follows the same three conditions as "On air" but not the state.
        EXPECT_EQ (ui().preview->badgeLive, c.running && c.open && c.on);
    }

    // Repair and start install; a click on the switch while not ready installs, then applies.
    const int before = calls->installs.load();
    context->virtualCameraState = 11;
    v.refreshFromContext();
    ui().actionButton.triggerClick();
    // The click is posted and the install is counted later, so the test waits for the counter. The
    // exact comparison after it catches an install that is asked for twice.
    mireltest::pumpUntil ([&] { return calls->installs.load() > before; }, 3000);
    EXPECT_EQ (calls->installs.load(), before + 1);

    context->virtualCameraState = 1;
    context->state.virtualCamera = false;
    v.refreshFromContext();
    // A disabled JUCE button ignores a posted click, so the switch is enabled whatever the last
    // refresh decided.
    ui().cameraRow->toggle.setEnabled (true);
    ui().cameraRow->toggle.triggerClick();
    mireltest::pumpUntil ([&] { return calls->installs.load() > before + 1; }, 3000);
    EXPECT_EQ (calls->installs.load(), before + 2);
    // The install alone would not be enough: the switch's new value must be in the state and also
    // in the saved settings.
    EXPECT_TRUE (context->state.virtualCamera);
    EXPECT_TRUE (liveJson()["virtualCamera"]);
}

TEST_F (OutputViewTest, ARefusedCameraOffersToTryAgain)
{
    auto& v = makeView();
    // State 3 has no action of its own, which leaves the action button free for the camera's
    // retry, kind 3.
    context->virtualCameraState = 3;
    mrcam::lx::cameraAccessDenied = true;
    v.refreshFromContext();
    EXPECT_TRUE (ui().statusNote->getText().startsWith ("The camera refused Mirel Studio: only the background is sent."))
        << ui().statusNote->getText();
    EXPECT_EQ (ui().actionButton.getButtonText(), "Try the camera again");
    EXPECT_EQ (ui().actionKind, 3);
    EXPECT_EQ (ui().cameraNote->getText(), "Camera not allowed yet: only the background runs.");
    // The virtual camera's row tells its own state; a refused camera does not change it.
    EXPECT_EQ (ui().cameraRow->detailText, "Off. Live apps see a waiting card.");

    // A state with its own action keeps it.
    context->virtualCameraState = 11;
    // The refusal is still set here. Repairing the virtual camera goes first, so kind 2 replaces
    // kind 3.
    v.refreshFromContext();
    EXPECT_EQ (ui().actionKind, 2);
    EXPECT_EQ (ui().actionButton.getButtonText(), "Repair");

    // The retry forgets the refusal and the screen follows the context's change message.
    context->virtualCameraState = 3;
    v.refreshFromContext();
    ui().actionButton.triggerClick();
    // No refresh is called here: the button has to go through the context's change message, or the
    // wait runs out.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ui().actionKind == 0; }, 3000));
    EXPECT_FALSE (mrcam::lx::cameraAccessDenied.load());
    EXPECT_FALSE (ui().actionRow->isVisible());
    EXPECT_FALSE (ui().statusNote->getText().startsWith ("The camera refused")) << ui().statusNote->getText();
    // With the refusal gone, the note falls back to the text for the chosen camera, which
    // makeView() set to none.
    EXPECT_EQ (ui().cameraNote->getText(), "Background only.");
}

TEST_F (OutputViewTest, FormatMillisecondsRoundsHalvesToEven)
{
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. A value between -0.5 and
    // 0 must print "0 ms" and not "-0 ms".
    const std::pair<float, const char*> cases[] = {
        { 2.5f, "2 ms" }, { 3.5f, "4 ms" }, { -2.5f, "-2 ms" }, { 0.49f, "0 ms" }, { -0.4f, "0 ms" }, { 37.4f, "37 ms" },
        { 120.6f, "121 ms" },
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ (OutputView::formatMilliseconds (ms), text) << ms;
}

TEST_F (OutputViewTest, SyncNoteLatencyRowsAndMeters)
{
    auto& v = makeView();
    struct Case
    {
        bool running, automatic;
        float residual, offset;
        const char* note;
        bool amber;
    };
    // The checks go in order: a stopped engine wins over everything, then automatic alignment
    // being off, which shows the offset of 37.4 as 37. Otherwise the residual decides, and 5 ms
    // either way is the first value that asks for an entry in the live app, with the opposite
    // sign: +5 left over means entering -5.
    const Case cases[] = {
        { false, true, 0.0f, 0.0f, "Open the Livestream tab or turn on an output: Mirel works out the offset while the picture runs.", false },
        { true, false, 0.0f, 37.4f, "Automatic alignment is off. By Mirel's estimate the sound is **37 ms** away from the picture.", false },
        { true, true, 4.9f, 0.0f, "In sync: nothing to set in the live app.", false },
        { true, true, -4.9f, 0.0f, "In sync: nothing to set in the live app.", false },
        { true, true, 5.0f, 0.0f, "**5 ms** is left that Mirel cannot hold back here. Enter **-5 ms** in the live app's audio sync offset.", true },
        { true, true, -5.0f, 0.0f, "**5 ms** is left that Mirel cannot hold back here. Enter **+5 ms** in the live app's audio sync offset.", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        // Writes all four fields in each round, because setStatus() keeps what the previous round
        // left.
        setStatus ([&] (mrcam::EngineStatus& s) {
            s.running = c.running;
            s.avSync.avAutomatic = c.automatic;
            s.avSync.residualMs = c.residual;
            s.avSync.offsetMs = c.offset;
        });
        v.refreshFigures();
        EXPECT_EQ (ui().syncNote->getText(), c.note);
        EXPECT_TRUE (ui().syncNote->isVisible());
    }

    // The engine stopped: dashes, but dropped frames keep their count; 0 ms to the app is a dash.
    setStatus ([] (mrcam::EngineStatus& s) {
        s = {};
        // The frames per second below are set although the engine is stopped. The meter must not
        // show them, while the count of dropped frames is still shown.
        s.sinkFramesFailed = 3;
        s.renderFps = 12.0f;
    });
    v.refreshFigures();
    // An ASSERT, since the rows are read by index from here on.
    ASSERT_EQ (ui().latencyRows->rows.size(), 3u);
    for (const auto& row : ui().latencyRows->rows)
        EXPECT_EQ (row.second, "-") << row.first;
    EXPECT_EQ (ui().latencyRows->rows[0].first, "Picture latency (camera > Mirel Camera)");
    EXPECT_EQ (ui().outputFramesMeter->valueText, "-");
    // A dash carries no warning: without a figure there is nothing to warn about.
    EXPECT_FALSE (ui().outputFramesMeter->warning);
    EXPECT_EQ (ui().gpuMeter->valueText, "-");
    EXPECT_EQ (ui().cameraToAppMeter->valueText, "-");
    EXPECT_EQ (ui().droppedMeter->valueText, "3 / s");
    EXPECT_TRUE (ui().droppedMeter->warning);
    EXPECT_EQ (ui().overloadsMeter->valueText, "-");

    // Running: figures, fractions and warnings.
    setStatus ([] (mrcam::EngineStatus& s) {
        s.running = true;
        s.renderFps = 26.0f;
        s.gpuMs = 12.26f;
        // The two latencies show both roundings: 96.4 becomes 96, and the half in 38.5 goes to the
        // even 38.
        s.avSync.pictureLatencyMs = 96.4f;
        s.avSync.soundLatencyMs = 38.5f;
        s.avSync.pictureHoldMs = 0.0f;
        s.avSync.soundHoldMs = 58.0f;
        s.avSync.virtualCameraDelayMs = 130.0f;
        s.segmentation.state = 4;
    });
    v.refreshFigures();
    EXPECT_EQ (ui().latencyRows->rows[0].second, "96 ms");
    EXPECT_EQ (ui().latencyRows->rows[1].second, "38 ms");
    // Picture hold first, sound hold second. The zero is printed here because the engine runs and
    // no hold is a real figure.
    EXPECT_EQ (ui().latencyRows->rows[2].second, "0 ms / 58 ms");
    EXPECT_EQ (ui().outputFramesMeter->valueText, "26 fps");
    EXPECT_TRUE (ui().outputFramesMeter->warning);
    // The bar is measured against 30 frames a second, so 26 fills about 87 % of it and already
    // counts as too few.
    EXPECT_FLOAT_EQ (ui().outputFramesMeter->fraction, 26.0f / 30.0f);
    // The graphics time keeps one decimal, 12.26 to 12.3, where the latencies are whole numbers.
    EXPECT_EQ (ui().gpuMeter->valueText, "12.3 ms");
    EXPECT_TRUE (ui().gpuMeter->warning);
    EXPECT_EQ (ui().cameraToAppMeter->valueText, "130 ms");
    EXPECT_TRUE (ui().cameraToAppMeter->warning);
    // Segmentation state 4 means that the drawn areas do the work: the meter says so in words,
    // warns, and leaves its bar empty.
    EXPECT_EQ (ui().aiMeter->valueText, "off (drawn areas)");
    EXPECT_TRUE (ui().aiMeter->warning);
    EXPECT_EQ (ui().aiMeter->fraction, 0.0f);
}

TEST_F (OutputViewTest, MeterBarsKeepTwoPercentAndStopAtTheTrack)
{
    // Needs a context but no screen; the meter is drawn alone.
    auto& live = make();
    OutputView::Meter meter (live, "Output frames");
    meter.setBounds (0, 0, 400, 22);
    meter.valueText = "30 fps";
    // Label 110 wide, value 62: the track starts at 114 and is 400 - 62 - 110 - 8 = 220 wide.
    auto barWidth = [&] (float fraction) {
        meter.fraction = fraction;
        // Scale 1 makes one image pixel equal one unit of layout, so the count can be compared
        // with the widths worked out above.
        const auto image = meter.createComponentSnapshot (meter.getLocalBounds(), true, 1.0f);
        const auto green = lf.palette.accentGreen;
        // Counts the pixels of the exact accent colour along row 11, the middle of 22. The blended
        // pixels at the rounded ends do not match, hence the tolerance of 2.
        int n = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, 11).getARGB() == green.getARGB())
                ++n;
        return n;
    };
    // An empty meter keeps a short stub, 0.02 * 220 = 4.4 px, so that the bar can be seen at all.
    EXPECT_NEAR (barWidth (0.0f), 4, 2);   // 2 % of 220
    EXPECT_NEAR (barWidth (0.5f), 110, 2);
    EXPECT_NEAR (barWidth (1.4f), 220, 2); // the full track
}

TEST_F (OutputViewTest, TheOffsetSliderMovesTheEngineAtOnceAndSavesAtTheDragsEnd)
{
    auto& v = makeView();
    // The manual offset applies with automatic alignment off. The setting is sent to the engine
    // before the slider moves.
    context->state.avAutomatic = false;
    context->applyCameraSettings();
    // Read from the settings file and kept, to show later that dragging did not write it.
    const auto saved = liveJson()["avManualMs"];
    // Five positions of one drag, without an end. The engine's value must follow each of them at
    // once, so the user hears the change while dragging.
    for (double ms = 0.0; ms <= 40.0; ms += 10.0)
    {
        ui().offsetSlider->onChange (ms);
        EXPECT_EQ (impl().avManualMs, ms);
        EXPECT_FALSE (impl().avAutomatic);
    }
    EXPECT_EQ (liveJson()["avManualMs"], saved);
    // The end of the drag writes the last position, 40, to the file.
    ui().offsetSlider->onDragEnd();
    EXPECT_EQ ((double) liveJson()["avManualMs"], 40.0);
    EXPECT_EQ (context->state.avManualMs, 40.0);
    (void) v;
}

TEST_F (OutputViewTest, ClapCheckNeedsACameraAndShowsItsProgress)
{
    auto& v = makeView();
    // Toasts are shared by the process, so an earlier text is removed before the new one is read.
    mireltest::clearToast();
    v.startClapCheck();
    EXPECT_EQ (mireltest::toastText(), "Clap check needs the camera | Choose a camera first.");
    EXPECT_EQ (mireltest::toastKind(), 2);
    // The screen stopped before reaching the engine, so the engine's check is still in its idle
    // state.
    EXPECT_EQ (impl().clapSyncState().clapState, 0);

    // A camera is open but the engine does not run: the engine's own reason, in parentheses.
    setStatus ([] (mrcam::EngineStatus& s) { s.cameraText = "Test camera"; });
    mireltest::clearToast();
    v.startClapCheck();
    // Title and text are both empty, joined by the helper's separator: a failed start is reported
    // in the note and not in a toast.
    EXPECT_EQ (mireltest::toastText(), " | ");
    EXPECT_EQ (ui().clapNote->getText(),
               "Clap check failed: clap louder, with your hands in view, and try again. (the engine is not running)");
    // The button stays enabled so that the user can try again.
    EXPECT_TRUE (ui().clapButton.isEnabled());

    // Resets what the failed start left and then sets the listening state directly. The engine
    // does not run, so nothing overwrites it.
    impl().clap = {};
    impl().clap.clapState = 1;
    v.refreshFigures();
    EXPECT_EQ (ui().clapNote->getText(), "**Listening:** clap 4-6 times in front of the camera, a second apart.");
    // Disabled while listening, so a second click cannot start another check on top of the first.
    EXPECT_FALSE (ui().clapButton.isEnabled());

    // In order: finished, five claps, 23.4 ms of correction, 6 ms of spread. The text rounds the
    // correction and adds a plus sign.
    impl().clap = { 2, 5, 23.4f, 6.0f, {} };
    v.refreshFigures();
    EXPECT_EQ (ui().clapNote->getText(), "Clap check: 5 claps, correction +23 ms (spread 6 ms).");
    EXPECT_TRUE (ui().clapButton.isEnabled());
}

TEST_F (OutputViewTest, TheCrashGuardOffersFullQualityAgain)
{
    auto& v = makeView();
    // The guard is set in two places because they have separate uses: the status record is what
    // the screen reads, and the engine's own flag is what the button has to clear.
    impl().gpuCrashGuard = true;
    setStatus ([] (mrcam::EngineStatus& s) { s.gpuCrashGuard = true; });
    v.refreshFigures();
    EXPECT_TRUE (ui().gpuNote->getText().startsWith ("**Mirel Studio closed unexpectedly")) << ui().gpuNote->getText();
    EXPECT_TRUE (ui().fullQualityRow->isVisible());

    // Not answering wins over the guard and hides the button.
    setStatus ([] (mrcam::EngineStatus& s) {
        s.watchdogStuck = true;
        s.watchdogMs = 2450.0f;
    });
    v.refreshFigures();
    EXPECT_TRUE (ui().gpuNote->getText().startsWith ("**The graphics card is not answering** (2.5 s). The graphics driver"))
        << ui().gpuNote->getText();
    EXPECT_FALSE (ui().fullQualityRow->isVisible());

    // Only the watchdog's flag is cleared. The guard is still set in the status record, so its
    // message and its button come back.
    setStatus ([] (mrcam::EngineStatus& s) { s.watchdogStuck = false; });
    v.refreshFigures();
    ASSERT_TRUE (ui().fullQualityRow->isVisible());
    ui().fullQualityButton.triggerClick();
    // Delivers the posted click. No refresh follows it, so the empty note below also shows that
    // the click updates the screen itself.
    mireltest::pumpFor (50);
    EXPECT_FALSE (impl().gpuCrashGuard.load());
    EXPECT_EQ (ui().gpuNote->getText(), "");
    EXPECT_FALSE (ui().gpuNote->isVisible());
    EXPECT_FALSE (ui().fullQualityRow->isVisible());
}

TEST_F (OutputViewTest, GuidesAndTheirLink)
{
    auto& v = makeView();
    // Reads the note again on each call, since showGuide() replaces its text.
    auto lines = [&] { return juce::StringArray::fromLines (ui().guideNote->getText()); };
    EXPECT_EQ (ui().guideSeg.selected, 0);
    ASSERT_EQ (lines().size(), 5);
    EXPECT_TRUE (lines()[0].startsWith ("1.  Open **TikTok LIVE Studio**"));
    EXPECT_TRUE (lines()[4].startsWith ("5.  "));
    // A line break after the last step would leave an empty line under the guide.
    EXPECT_FALSE (ui().guideNote->getText().endsWithChar ('\n'));

    int changes = 0;
    // Keeps the original handler, so the counting one put in its place still does the work if it
    // is called.
    auto handler = ui().guideSeg.onChange;
    ui().guideSeg.onChange = [&] (int i) { ++changes; handler (i); };
    v.showGuide (1);
    EXPECT_EQ (ui().guideSeg.selected, 1);
    EXPECT_EQ (lines().size(), 4);
    EXPECT_TRUE (lines()[0].startsWith ("1.  "));
    const auto obs = ui().guideNote->getText();
    // The same guide a second time must give the same text, so the steps are replaced and not
    // appended.
    v.showGuide (1);
    EXPECT_EQ (ui().guideNote->getText(), obs);
    v.showGuide (2);
    EXPECT_EQ (lines().size(), 4);
    // showGuide() moves the segment without a notification. If it notified, the handler would run
    // for a choice the user did not make.
    EXPECT_EQ (changes, 0);

    // The link hands the address to xdg-open as one argument.
    const auto bin = temp.folder.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory().wasOk());
    const auto log = temp.folder.getChildFile ("xdg-open.log");
    const auto script = bin.getChildFile ("xdg-open");
    // The script writes the number of arguments and then each argument on its own line. It writes
    // to a second name and renames it, so the log appears complete and the wait below cannot read
    // half of it.
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + log.getFullPathName()
                                             + ".part'\nmv '" + log.getFullPathName() + ".part' '" + log.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));
    // The folder goes in front of the old PATH, so this xdg-open is found first while mv still
    // comes from the system. The old value returns at the end of the test.
    mireltest::ScopedEnvironmentVariable path ("PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}));
    EXPECT_EQ (ui().guideLink->getButtonText(), "Step-by-step guide with pictures on mirel.studio");
    ui().guideLink->triggerClick();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return log.getSize() > 0; }, 5000));
    // The leading 1 is the argument count: the address was not split or wrapped on its way through
    // the process start.
    EXPECT_EQ (log.loadFileAsString(),
               "1\nhttps://mirel.studio/guides/livestream-mirel-camera-macos-thay-phong-nen-camera-ao/\n");
}

TEST_F (OutputViewTest, TheCameraListOfTestCameras)
{
    if (! mireltest::TestCameras::isInstalled())
        GTEST_SKIP() << "PipeWire or gst-launch-1.0 is not installed";
    mireltest::TestCameras cameras;
    juce::String error;
    ASSERT_TRUE (cameras.start (error)) << error;

    auto& v = makeView();
    // Collects what the user would see in the box, in the box's order.
    auto items = [&] {
        juce::StringArray names;
        for (int i = 0; i < ui().cameraBox.getNumItems(); ++i)
            names.add (ui().cameraBox.getItemText (i));
        return names;
    };
    // No camera at all.
    v.refreshCameraList();
    EXPECT_EQ (items(), juce::StringArray ({ "No camera (background only)" }));
    // Id 1 is the entry without a camera; the cameras follow from id 2, because a JUCE combo box
    // reserves id 0 for no selection.
    EXPECT_EQ (ui().cameraBox.getSelectedId(), 1);

    ASSERT_TRUE (cameras.add (mireltest::TestCameras::nv12 ("cam-a", "Cam A", 640, 480), error)) << error;
    ASSERT_TRUE (cameras.add (mireltest::TestCameras::nv12 ("cam-b", "Cam B", 640, 480), error)) << error;
    // Offered like any other camera but left out of the list: choosing the program's own output as
    // its input would feed the picture back into itself.
    ASSERT_TRUE (cameras.add (mireltest::TestCameras::nv12 ("mirel-camera", "Mirel Camera", 640, 480), error)) << error;
    ASSERT_TRUE (cameras.waitUntilOffered ({ "cam-a", "cam-b", "mirel-camera" })) << cameras.log();
    // The engine's monitor learns of the cameras on its own, later than the helper reports them,
    // so the test waits for its list. Two of the three are expected.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return context->engine->listCameras().size() == 2; }, 10000)) << cameras.log();

    v.refreshCameraList();
    auto names = items();
    ASSERT_EQ (names.size(), 3) << names.joinIntoString (", ");
    EXPECT_EQ (names[0], "No camera (background only)");
    // The order of the two cameras is not fixed, so both are looked up by name.
    EXPECT_TRUE (names.contains ("Cam A") && names.contains ("Cam B")) << names.joinIntoString (", ");
    EXPECT_EQ (ui().cameraBox.getSelectedId(), 1);

    // The user's choice goes to the context; a list refresh never changes it.
    const int idB = names.indexOf ("Cam B") + 1;
    // The synchronous notification runs the box's callback before this returns. Ids are the
    // position plus 1 and cameras start at id 2: at position 2 the id is 3 and the camera is
    // cameras[1].
    ui().cameraBox.setSelectedId (idB, juce::sendNotificationSync);
    EXPECT_EQ (context->state.camera, ui().cameras[(size_t) (idB - 2)].first);
    EXPECT_EQ (liveJson()["camera"].toString(), context->state.camera);
    const auto chosen = context->state.camera;

    // Unplugged: the box shows the first camera, the context keeps the id.
    cameras.unplug ("cam-b");
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return context->engine->listCameras().size() == 1; }, 10000)) << cameras.log();
    v.refreshCameraList();
    EXPECT_EQ (items().size(), 2);
    // Nothing in the box matches the stored id any more, so the box falls back to its first camera
    // at id 2. This is display only; writing it to the context would lose the user's choice.
    EXPECT_EQ (ui().cameraBox.getSelectedId(), 2);
    EXPECT_EQ (context->state.camera, chosen);

    // A new name under the same id is not taken up.
    ui().cameras[0].second = "Old name";
    // The entry and the box text are both made stale by hand. The refresh compares ids, finds them
    // unchanged and leaves the names as they are.
    ui().cameraBox.changeItemText (2, "Old name");
    v.refreshCameraList();
    EXPECT_EQ (ui().cameraBox.getItemText (1), "Old name");

    // On the message thread the list is a copy of the running monitor's (a figure, and a limit).
    const auto started = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 20; ++i)
        v.refreshCameraList();
    const double each = (juce::Time::getMillisecondCounterHiRes() - started) / 20.0;
    std::cout << "refreshCameraList took " << each << " ms\n";
    // The refresh runs on the message thread, where asking the camera service each time would be
    // felt. The mean of 20 calls evens out a single slow one.
    EXPECT_LT (each, 5.0);
}

TEST_F (OutputViewTest, EndToEndTheStreamersCameraReachesALiveApp)
{
    if (! mireltest::TestCameras::isInstalled())
        GTEST_SKIP() << "PipeWire or gst-launch-1.0 is not installed";
    // The camera program is looked for beside the studio's own binary, where the build puts it.
    const juce::File built = juce::File (MIREL_STANDALONE_PATH).getSiblingFile ("mirel-camera");
    if (! built.existsAsFile())
        GTEST_SKIP() << "mirel-camera is not built";
    mireltest::TestCameras cameras;
    juce::String error;
    ASSERT_TRUE (cameras.start (error)) << error;
    mireltest::TestCameras::Steered camera;
    camera.nodeName = "streamer-cam";
    camera.description = "Streamer Cam";
    camera.colour = "d04020";
    ASSERT_TRUE (cameras.add (camera, error)) << error;
    ASSERT_TRUE (cameras.waitUntilOffered ({ "streamer-cam" })) << cameras.log();

    // The virtual camera's program registered in a private home on this PipeWire.
    const auto home = mireltest::makePrivateHome ("/tmp/mirel-golive-home-XXXXXX");
    ASSERT_TRUE (home.isDirectory());
    // Registering works on a copy inside the private home, so the user's real registration is not
    // touched.
    const auto program = home.getChildFile ("bin/mirel-camera");
    ASSERT_TRUE (program.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (built.copyFileTo (program));
    ASSERT_TRUE (program.setExecutePermission (true));
    const auto out = home.getChildFile ("register.txt");
    int code = -1;
    const int pid = mireltest::spawn (program, { "--register" }, {}, out);
    // The order matters: waitFor() is called only for a process that started, and it fills in the
    // exit code compared next.
    ASSERT_TRUE (pid > 0 && mireltest::waitFor (pid, 10000, &code));
    ASSERT_EQ (code, 0) << out.loadFileAsString();
    // A failed ASSERT returns from the test, so the clean-up sits in a destructor. The program
    // unregisters before the folder that holds it is deleted. Declared after cameras, it is
    // destroyed first, while the private PipeWire still runs.
    struct Cleanup
    {
        juce::File home, program;
        ~Cleanup()
        {
            int rc = 0;
            const int p = mireltest::spawn (program, { "--unregister" }, {}, home.getChildFile ("unregister.txt"));
            if (p > 0)
                mireltest::waitFor (p, 10000, &rc);
            home.deleteRecursively();
        }
    } cleanup { home, program };

    // Registered but not running: the row says so and "Start" asks for the install.
    const int service = mrcam::ds::runningInstance();
    // Checked before the signal is sent, because kill() with 0 or a negative number addresses a
    // group of processes instead of one.
    ASSERT_GT (service, 0);
    ::kill (service, SIGTERM);
    // The lock is released only when the process has ended, so the next context must not look
    // before that.
    ASSERT_TRUE (mireltest::pumpUntil ([] { return mrcam::ds::runningInstance() <= 0; }, 3000));
    auto& stopped = makeView (true);
    // The state is found out in the background after the context starts; 12 is registered but not
    // running.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return context->virtualCameraState == 12; }, 10000)) << context->virtualCameraState;
    stopped.refreshFromContext();
    EXPECT_EQ (ui().cameraRow->detailText, "Not running");
    EXPECT_EQ (ui().cameraRow->state, 1);
    ASSERT_EQ (ui().actionButton.getButtonText(), "Start");
    // Only the request is checked: the rig counts installs, and the service itself is started by
    // hand below.
    const int installs = calls->installs.load();
    ui().actionButton.triggerClick();
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return calls->installs.load() > installs; }, 3000));
    // The program beside this test is not the registered one: the service is started as the
    // studio's install would start it, and a new context finds it ready.
    const int again = mireltest::spawn (program, { "--register" }, {}, home.getChildFile ("register-again.txt"));
    ASSERT_TRUE (again > 0 && mireltest::waitFor (again, 10000, &code));
    ASSERT_EQ (code, 0);
    // Replaces the first view and context, so that the state is found afresh and not carried over
    // from the stopped service.
    auto& v = makeView (true);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return context->virtualCameraState == 3; }, 10000)) << context->virtualCameraState;
    EXPECT_EQ (ui().cameraRow->detailText, "Off. Live apps see a waiting card.");
    EXPECT_FALSE (ui().actionRow->isVisible());

    // The list is refreshed inside the wait, because the box does not fill itself while the screen
    // is not shown. Two entries are the one without a camera and the test camera.
    ASSERT_TRUE (mireltest::pumpUntil ([&] {
        v.refreshCameraList();
        return ui().cameraBox.getNumItems() == 2;
    }, 10000)) << cameras.log();
    ui().cameraBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (context->state.camera, ui().cameras[0].first);

    // The consumer reads the first luma byte of each frame: 28 is the waiting card's.
    mireltest::PipeWireCameraConsumer consumer ("video/x-raw,format=NV12,width=1080,height=1920", "mirel-camera",
                                                [] (const std::uint8_t* data, std::size_t size, mireltest::ConsumedBuffer& into) {
                                                    // One byte per frame is enough to tell the waiting
                                                    // card from the camera's picture; a frame without
                                                    // data gets -1, which is no luma value.
                                                    into.mark = size > 0 ? data[0] : -1;
                                                });
    ASSERT_TRUE (consumer.start (error)) << error;
    // The click would be ignored on a disabled switch, so it is enabled first.
    ui().cameraRow->toggle.setEnabled (true);
    ui().cameraRow->toggle.triggerClick();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return context->state.virtualCamera; }, 1000));

    // Counts the frames that arrived at or after the given time and do not carry the waiting
    // card's mark.
    auto pictures = [&] (std::int64_t since) {
        int n = 0;
        for (const auto& b : consumer.buffers())
            if (b.arrival >= since && b.mark != 28)
                ++n;
        return n;
    };
    // Measured from the consumer's start, so frames that came before the switch do count in time
    // but not in kind: they show the card.
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return pictures (consumer.startedAt()) > 0; }, 3000)) << consumer.error();

    // Ten seconds, beside what the engine composed in them (its once-a-second figure).
    const auto from = consumer.buffers().empty() ? 0 : consumer.buffers().back().arrival;
    float composed = 0.0f;
    for (int second = 0; second < 10; ++second)
    {
        mireltest::pumpFor (1000);
        // The figure is renewed once a second and read once a second, so ten readings add up to
        // the frames composed: ten times 30 would be 300, of which 240 must arrive.
        composed += context->engine->getStatus().renderFps;
    }
    const int frames = pictures (from);
    std::cout << "frames of the camera's picture in 10 s: " << frames << " (the engine composed " << composed << ")\n";
    // The path loses no more than a few frames of what was composed; the rate itself needs an
    // unloaded machine (two free cores give 30).
    EXPECT_GE ((float) frames, composed * 0.8f);
    // A floor of 15 frames a second over the ten seconds. Without it, an engine that composed
    // almost nothing would pass the comparison above.
    EXPECT_GE (frames, 150);
    v.refreshFigures();
    // With a camera, a running engine and an open channel there is a real picture latency to show.
    EXPECT_NE (ui().latencyRows->rows[0].second, "-");

    ui().cameraRow->toggle.triggerClick();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! context->state.virtualCamera; }, 1000));
    // The arrival time of the newest frame at the moment of switching off. The wait below asks for
    // a later frame, and for the card in it.
    const auto off = consumer.buffers().back().arrival;
    EXPECT_TRUE (mireltest::pumpUntil ([&] {
        const auto all = consumer.buffers();
        return ! all.empty() && all.back().arrival > off && all.back().mark == 28;
    }, 1500));
}

TEST_F (OutputViewTest, TheTimerCountsOnlyTicksWhileTheScreenShows)
{
    auto& v = makeView();
    // Longer than a second, with the view built but not on screen. The timer may run, but it must
    // not count or refresh.
    mireltest::pumpFor (1300);
    EXPECT_EQ (ui().tickCount, 0);

    v.addToDesktop (0);
    v.setVisible (true);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ui().tickCount >= 1; }, 3000));
    // No refresh is called after this, so the new figure can reach the meter only through a tick
    // of the timer.
    setStatus ([] (mrcam::EngineStatus& s) { s.sinkFramesFailed = 2; });
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return ui().droppedMeter->valueText == "2 / s"; }, 1500));
    // Takes the window away before the fixture destroys the view.
    v.removeFromDesktop();
}
