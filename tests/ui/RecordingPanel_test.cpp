#include "ui/RecordingPanel.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "support/FileManagerStub.h"
#include "support/MessagePump.h"
#include "support/NoFileManager.h"
#include "support/ScopedLookAndFeel.h"
#include "support/TempFolder.h"
#include "support/ToastState.h"
#include "takes/FormatDuration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
// 500 GiB, far above the limits the tests probe. The LL suffix matters, since 500 << 30 doesn't
// fit a 32-bit int.
constexpr juce::int64 plenty = 500LL << 30;

// A panel over a processor, with a test clock, a settable free space and a recordings root in a
// folder of its own.
struct PanelRig
{
    // The members are initialised before this body runs, so the processor and the temporary folder
    // already exist here. The root is only named, not created, which lets a test see who makes it.
    explicit PanelRig (const juce::String& rootName = "Recordings")
    {
        // The tests compare English wording, so the language is set before a panel exists.
        i18n::setLanguage (true);
        root = folder.folder.getChildFile (rootName);
        // The recorder asks for free space by itself, apart from the panel. Answering it with
        // plenty keeps the test machine's disk out of it and lets a test lower `free` for the
        // panel alone.
        processor->recorder.freeBytesOverride = [] (const juce::File&) { return plenty; };
        panel = makePanel();
    }
    ~PanelRig()
    {
        // The panel refers to the processor and its hooks capture this rig, so it goes first. The
        // recorder is stopped next, while the temporary folder its take lies in still exists.
        panel.reset();
        processor->recorder.stop();
    }

    std::unique_ptr<RecordingPanel> makePanel()
    {
        // The hooks capture this rig by pointer, so a panel made here must not outlive it.
        auto p = std::make_unique<RecordingPanel> (*processor, look.lf);
        // With the timer stopped, timerCallback() runs just when tick() calls it, and no real time
        // slips into the timeouts.
        p->stopTimer();
        p->clock = [this] { return now; };
        p->freeSpaceOf = [this] (const juce::File&) { return free; };
        p->recordingsRoot = [this] { return root; };
        // Must come after freeSpaceOf is replaced; otherwise the panel would start with the free
        // space of the real disk.
        p->refreshFreeSpace();
        p->setSize (900, 56);
        return p;
    }

    // Frames of a second's worth of silent slices, as the audio thread hands them over.
    void record (double seconds)
    {
        // For 3.2 s at 48 kHz, 153,600 frames go out as 37 slices of 4,096 and a last one of
        // 2,048. The one zeroed buffer serves as each input.
        const int slice = 4096;
        std::vector<float> zeros ((size_t) slice, 0.0f);
        const float* pair[2] { zeros.data(), zeros.data() };
        auto frames = (juce::int64) (seconds * processor->recorder.sampleRate.load());
        while (frames > 0)
        {
            const int n = (int) std::min<juce::int64> (slice, frames);
            processor->recorder.writeBlock (n, pair, pair, zeros.data(), pair);
            frames -= n;
            // The disk thread drains the queues.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    void tick (double ms)
    {
        // The clock moves before the callback, so the callback already sees the new time. No real
        // time has to pass.
        now += ms;
        panel->timerCallback();
    }

    bool recording() const { return processor->recorder.recording.load(); }

    // Members are destroyed from the bottom up. The look-and-feel and the folder stand above the
    // processor and the panel because those use them.
    mireltest::ScopedLookAndFeel look;
    mireltest::ScopedTempFolder folder { "mirel-recording-panel" };
    juce::File root;
    // An arbitrary start in milliseconds; the tests work with differences alone.
    double now = 100000.0;
    juce::int64 free = plenty;
    std::unique_ptr<LarimonAudioProcessor> processor { ProcessorHarness::make() };
    std::unique_ptr<RecordingPanel> panel;
};
} // namespace

// Each expected rectangle is written out. At 900 px the folder button starts at 869, the meter
// ends 9 px before it at 860, and the text stops at 274, 8 px before the meter. Between 110 and
// the meter's end the text gets half the room, 135 of 270 at width 420, but 164 of 750 at width
// 900.
TEST (RecordingPanel, LayoutByWidth)
{
    PanelRig rig;
    using R = juce::Rectangle<int>;
    struct Row
    {
        int width;
        R record, text, folder, meter;
    };
    // At 120 px there is no room left, so text and meter shrink to width 0 instead of going
    // negative. At 60 px the 98 px record button stays centred and sticks out on both sides: 30 -
    // 49 = -19.
    const Row rows[] = {
        { 120, { 1, 10, 98, 36 }, { 110, 0, 0, 56 }, { 100, 13, 30, 30 }, { 110, 8, 0, 40 } },
        { 200, { 1, 10, 98, 36 }, { 110, 0, 25, 56 }, { 169, 13, 30, 30 }, { 143, 8, 17, 40 } },
        { 420, { 1, 10, 98, 36 }, { 110, 0, 135, 56 }, { 389, 13, 30, 30 }, { 253, 8, 127, 40 } },
        { 900, { 1, 10, 98, 36 }, { 110, 0, 164, 56 }, { 869, 13, 30, 30 }, { 282, 8, 578, 40 } },
        { 60, { -19, 10, 98, 36 }, { 60, 0, 0, 56 }, { 60 - 15, 13, 30, 30 }, { 60, 8, 0, 40 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.width);
        rig.panel->setSize (row.width, 56);
        EXPECT_EQ (rig.panel->recordButton, row.record);
        EXPECT_EQ (rig.panel->textArea, row.text);
        EXPECT_EQ (rig.panel->folderButton, row.folder);
        EXPECT_EQ (rig.panel->meterArea, row.meter);
        // No take has been saved in this test, so there is no link to place.
        EXPECT_TRUE (rig.panel->linkArea.isEmpty());
    }
}

// Walks one panel through its states in turn; each part relies on the one before having brought
// the status back to ready or saved.
TEST (RecordingPanel, StartStopAndTheStatusTimeOuts)
{
    PanelRig rig;
    const auto& palette = rig.look.lf.palette;
    EXPECT_EQ (rig.panel->texts (false).title.text, "Ready to record");

    // From the panel: recording, then saved with the take's length, ready 9 s later.
    rig.panel->toggleRecording();
    ASSERT_TRUE (rig.recording()) << rig.panel->errorText;
    EXPECT_EQ (rig.processor->recordStartSampleRate, rig.processor->sampleRate.load());
    // 3.2 s of audio shows as 3 s in both texts below. The length comes from the frames written,
    // since the test clock stands still meanwhile.
    rig.record (3.2);
    EXPECT_EQ (rig.panel->texts (true).title.text, "Recording");
    EXPECT_EQ (rig.panel->texts (true).elapsed.text, "00:00:03");
    rig.panel->toggleRecording();
    EXPECT_FALSE (rig.recording());
    EXPECT_EQ (rig.panel->status, RecordingPanel::saved);
    const auto saved = rig.panel->texts (false);
    EXPECT_EQ (saved.title.text, "Saved 00:03");
    EXPECT_TRUE (saved.link);
    // The clock hasn't moved since the stop, so this is 8,999 ms into the 9 s and the next tick
    // makes it 9,001.
    rig.tick (8999.0);
    EXPECT_EQ (rig.panel->status, RecordingPanel::saved);
    rig.tick (2.0);
    EXPECT_EQ (rig.panel->status, RecordingPanel::ready);

    // Stopped elsewhere while ready: saved all the same.
    rig.panel->toggleRecording();
    ASSERT_TRUE (rig.recording());
    // One tick while the take runs, then a stop behind the panel's back. The second tick is where
    // the panel finds the recorder stopped. Nothing was written, hence the length 00:00.
    rig.tick (33.0);
    rig.processor->recorder.stop();
    rig.tick (33.0);
    EXPECT_EQ (rig.panel->status, RecordingPanel::saved);
    EXPECT_EQ (rig.panel->texts (false).title.text, "Saved 00:00");

    // A root that can't be made: the recorder's reason for 9 s.
    ASSERT_TRUE (rig.folder.folder.getChildFile ("file").replaceWithText ("x"));
    rig.root = rig.folder.folder.getChildFile ("file/Recordings");
    rig.panel->toggleRecording();
    EXPECT_FALSE (rig.recording());
    EXPECT_EQ (rig.panel->status, RecordingPanel::cantStart);
    const auto failed = rig.panel->texts (false);
    EXPECT_EQ (failed.title.text, "Can't start recording");
    EXPECT_EQ (failed.title.colour, palette.accentRed);
    EXPECT_TRUE (failed.detail.text.isNotEmpty());
    EXPECT_EQ (failed.detail.text, rig.panel->errorText);
    // 8,990 ms and then 20 ms more put the two checks on either side of 9 s.
    rig.tick (8990.0);
    EXPECT_EQ (rig.panel->status, RecordingPanel::cantStart);
    rig.tick (20.0);
    EXPECT_EQ (rig.panel->status, RecordingPanel::ready);
}

// The limit is 150 x 1,024 x 1,024 = 157,286,400 bytes, and exactly that much still lets the take
// go on. A query that yields 0 is treated like a full disk.
TEST (RecordingPanel, TheDiskCheckStopsATakeBelow150MiB)
{
    struct Row
    {
        const char* what;
        juce::int64 free;
        bool stops;
    };
    const Row rows[] = {
        { "a byte short of 150 MiB", 157286399, true },
        { "150 MiB", 157286400, false },
        { "a failing query", 0, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // A new rig for each row, so status, clock and the time of the last check start over.
        PanelRig rig;
        rig.panel->toggleRecording();
        ASSERT_TRUE (rig.recording());
        // Lowered after the start, so that the running check is tested and not the one made when a
        // take begins.
        rig.free = row.free;
        rig.tick (500.0); // the last check is too recent
        EXPECT_TRUE (rig.recording());
        // 1,001 ms have now passed in all, enough for the panel to ask for the free space again.
        rig.tick (501.0);
        EXPECT_EQ (rig.recording(), ! row.stops);
        // The take that goes on is stopped by the rig's destructor.
        if (! row.stops)
            continue;
        EXPECT_EQ (rig.panel->status, RecordingPanel::diskFull);
        EXPECT_EQ (rig.panel->texts (false).title.text, "Stopped: disk almost full");
        EXPECT_TRUE (rig.panel->texts (false).link);
        // This message stays for 18 s, twice as long as the saved one: checked at 17,990 ms and
        // again at 18,010 ms.
        rig.tick (17990.0);
        EXPECT_EQ (rig.panel->status, RecordingPanel::diskFull);
        rig.tick (20.0);
        EXPECT_EQ (rig.panel->status, RecordingPanel::ready);
    }
}

TEST (RecordingPanel, FreeSpaceWordingAndTheEstimate)
{
    PanelRig rig;
    const auto& palette = rig.look.lf.palette;
    struct Row
    {
        juce::int64 free;
        bool recording;
        const char* text;
        bool amber;
    };
    // Amber starts strictly below 2 GiB, though one byte less still rounds to "2.0 GB". An unknown
    // size of -1 reads as 0 MB and one minute, yet keeps the plain colour.
    const Row rows[] = {
        { 2147483647, false, "2.0 GB free - about 29 min of recording", true },
        { 2147483648, false, "2.0 GB free - about 29 min of recording", false },
        { 2147483647, true, "Low disk space: 2.0 GB left", true },
        { 2147483648, true, "2.0 GB free - about 29 min left", false }, // 1,720 s at 26 bytes a frame
        // Four stems write 26 bytes a frame: about 2 h, not the 4 h of 15 bytes.
        { 10LL << 30, false, "10.0 GB free - about 2 h of recording", false },
        { -1, false, "0 MB free - about 1 min of recording", false },
    };
    // The estimates in the rows hold just for these settings. 48,000 frames of 26 bytes are
    // 1,248,000 bytes a second, so 2 GiB last 28.7 min and 10 GiB last 2.4 h.
    ASSERT_EQ (rig.processor->getRecordStems(), 15);
    ASSERT_EQ (rig.processor->sampleRate.load(), 48000.0);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.free) + (row.recording ? " recording" : ""));
        // Set directly, past the query, so the wording is tested without a take or a tick.
        rig.panel->freeBytes = row.free;
        const auto detail = rig.panel->texts (row.recording).detail;
        EXPECT_EQ (detail.text, row.text);
        EXPECT_EQ (detail.colour, row.amber ? palette.accentAmber : palette.textSecondary);
    }

    // Lost audio: said for the rest of the take, whatever the space.
    rig.panel->freeBytes = plenty;
    rig.processor->recorder.droppedSamples = 1;
    rig.processor->recorder.slowDiskSamples = 1;
    EXPECT_EQ (rig.panel->texts (true).detail.text, "Disk too slow - some audio was lost");
    EXPECT_EQ (rig.panel->texts (true).detail.colour, palette.accentAmber);
    // Slices refused after a failed write (a full disk) are no slow disk's.
    rig.processor->recorder.slowDiskSamples = 0;
    EXPECT_NE (rig.panel->texts (true).detail.text, "Disk too slow - some audio was lost");
    // Input the sound server never delivered is said as such; the disk wins once it lost some too.
    rig.processor->recorder.missedInputSamples = 1;
    EXPECT_EQ (rig.panel->texts (true).detail.text, "The sound server was late - some audio was lost");
    EXPECT_EQ (rig.panel->texts (true).detail.colour, palette.accentAmber);
    EXPECT_EQ (savedTakeLossText (rig.processor->recorder), "Saved, but the sound server was late: a few moments are missing");
    rig.processor->recorder.droppedSamples = 2;
    rig.processor->recorder.slowDiskSamples = 1;
    EXPECT_EQ (rig.panel->texts (true).detail.text, "Disk too slow - some audio was lost");
    EXPECT_EQ (savedTakeLossText (rig.processor->recorder), "Saved, but the disk was too slow: a few moments are missing");
    rig.processor->recorder.missedInputSamples = 0;
    rig.processor->recorder.slowDiskSamples = 0;
    rig.processor->recorder.droppedSamples = 0;
    // With all three counters back at zero there is nothing to report, and the text is empty.
    EXPECT_EQ (savedTakeLossText (rig.processor->recorder), "");
}

TEST (RecordingPanel, OpeningTheTakeOrTheRoot)
{
    // The file manager stub gets a folder apart from the rig's, so what it leaves there can't mix
    // with the recordings.
    mireltest::ScopedTempFolder home ("mirel-panel-open");
    ASSERT_NE (home.folder, juce::File());
    mireltest::FileManagerStub fileManager (home.folder);
    ASSERT_TRUE (fileManager.isRunning());
    // A root whose name a shell would run.
    PanelRig rig ("$(touch pwned)");
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Checked beforehand too, so that a leftover from elsewhere can't be mistaken for the result
    // of this run.
    ASSERT_FALSE (cwd.getChildFile ("pwned").exists());

    // No take yet: the root is made and opened.
    rig.panel->openFolder();
    EXPECT_TRUE (rig.root.isDirectory());
    ASSERT_TRUE (fileManager.waitForOpened (1));
    EXPECT_EQ (fileManager.openedPaths(), juce::StringArray (rig.root.getFullPathName()));

    // A finished take: its "Mix.wav" shown selected.
    rig.panel->toggleRecording();
    ASSERT_TRUE (rig.recording());
    rig.record (0.2);
    rig.panel->toggleRecording();
    const auto mix = rig.processor->recorder.getLastTake().mix;
    // The mix has to be on disk as soon as the stopping toggle returns; openFolder() depends on
    // finding it.
    ASSERT_TRUE (mix.existsAsFile());
    rig.panel->openFolder();
    ASSERT_TRUE (fileManager.waitForShown (1));
    EXPECT_EQ (fileManager.shownItems(), juce::StringArray (juce::URL (mix).toString (false)));

    // Its "Mix.wav" deleted: the root again.
    ASSERT_TRUE (mix.deleteFile());
    rig.panel->openFolder();
    ASSERT_TRUE (fileManager.waitForOpened (2));
    // The stub's lists keep growing: the second opening is at index 1, while the count of shown
    // items must stay at 1.
    EXPECT_EQ (fileManager.openedPaths()[1], rig.root.getFullPathName());
    EXPECT_EQ (fileManager.shownItems().size(), 1);

    // A command run from the root's name would leave its file in the directory it ran in, so the
    // likely ones are all looked at.
    EXPECT_FALSE (cwd.getChildFile ("pwned").exists());
    EXPECT_FALSE (rig.folder.folder.getChildFile ("pwned").exists());
    EXPECT_FALSE (home.folder.getChildFile ("pwned").exists());
}

// With no file manager to answer, "Open folder" says so and where the folder is, for the root
// and for a take's "Mix.wav" alike.
TEST (RecordingPanel, OpenFolderSaysSoWhenNoFileManagerAnswers)
{
    PanelRig rig;
    // Declared after the rig whose folder it uses, so it is gone before that folder is removed.
    mireltest::NoFileManager desktop (rig.folder.folder);
    ASSERT_TRUE (desktop.isReady());

    // The root comes first because it is what opens while there is no take; the second round
    // records one.
    for (bool withTake : { false, true })
    {
        SCOPED_TRACE (withTake ? "a take" : "the root");
        if (withTake)
        {
            rig.panel->toggleRecording();
            ASSERT_TRUE (rig.recording());
            rig.record (0.2);
            rig.panel->toggleRecording();
            ASSERT_TRUE (rig.processor->recorder.getLastTake().mix.existsAsFile());
        }
        const auto folder = withTake ? rig.processor->recorder.getLastTake().folder : rig.root;
        // Without this the second round would find the first round's message and not wait for its
        // own.
        mireltest::clearToast();
        rig.panel->openFolder();
        // " | " is what toastText() gives with title and body both empty. The answer arrives
        // through the message loop, so it is pumped for up to 15 s.
        ASSERT_TRUE (mireltest::pumpUntil ([] { return mireltest::toastText() != " | "; }, 15000));
        EXPECT_EQ (mireltest::toastText(),
                   "Can't open the folder | No file manager was found to show it. It is here: " + folder.getFullPathName());
        EXPECT_TRUE (desktop.askedPaths().contains (folder.getFullPathName())) << desktop.askedPaths().joinIntoString (", ");
    }
}

TEST (RecordingPanel, MeterBarsFollowTheLevelHistory)
{
    PanelRig rig;
    auto& history = rig.processor->streamPeakHistory;
    constexpr int size = LarimonAudioProcessor::StreamPeakHistory::size;
    // Age j (0 newest) at -0.2 j dB: from full scale down to silence within 300 points.
    const int next = 37;
    for (int j = 0; j < size; ++j)
        history.peaks[((next - 1 - j) % size + size) % size] = std::pow (10.0f, -0.2f * (float) j / 20.0f);
    history.writeIndex = next;

    // 19 px is just too narrow for any bars. 20 px gives 2 bars, 21 px gives 3 and 300 px gives
    // 96.
    for (int w : { 19, 20, 21, 300 })
    {
        SCOPED_TRACE (w);
        rig.panel->setSize (1000, 56);
        const int x0 = 300, y0 = 8, h = 40;
        // Set after setSize(), whose layout would overwrite it.
        rig.panel->meterArea = { x0, y0, w, h };
        juce::Image image (juce::Image::RGB, 1000, 56, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            rig.panel->paint (g);
        }
        // Nothing may be painted into an area this narrow, so the black fill has to remain.
        if (w < 20)
        {
            int changed = 0;
            for (int x = x0; x < x0 + w; ++x)
                for (int y = y0; y < y0 + h; ++y)
                    changed += image.getPixelAt (x, y) != juce::Colours::black ? 1 : 0;
            EXPECT_EQ (changed, 0);
            continue;
        }
        // 6 px stay free on each side and a bar takes 3 px and 3 points. For 20 px: f = 8, 2 bars,
        // 6 points; bar 0 has its newest point at age 3 and bar 1 at age 0.
        const int f = w - 12, bars = std::max (1, f / 3), n = std::min (3 * bars, 1024);
        const float m = (float) (h - 8) * 0.5f, c = (float) y0 + 4.0f + m;
        for (int k = 0; k < bars; ++k)
        {
            // The newest three of bar k's points, oldest bar first.
            const int age = n - 1 - (n - 3 * bars + 3 * k + 2);
            const float v = std::pow (10.0f, -0.2f * (float) age / 20.0f);
            // Maps -48 dB to 0 and 0 dB to the half height m = 16. Age 120 is -24 dB, so a = 8 and
            // the bar is 16 rows high. From age 240 on the bars are gone.
            const float a = juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (v) + 48.0f) / 48.0f) * m;
            // Comparing a bar's column with the gap beside it in the same row cancels out the
            // background.
            const int col = x0 + 6 + 3 * k, gap = col + 2;
            int rows = 0;
            for (int y = y0 + 1; y < y0 + h - 1; ++y)
                rows += std::abs (image.getPixelAt (col, y).getBrightness() - image.getPixelAt (gap, y).getBrightness()) > 0.02f;
            const float expected = a < 0.5f ? 0.0f : 2.0f * a;
            EXPECT_NEAR ((float) rows, expected, 2.5f) << "bar " << k << " of " << bars << " centre " << c;
        }
    }
}

// One thread writes the ring as the audio thread would while this one paints 200 times.
TEST (RecordingPanel, PaintsWhileTheAudioThreadWritesTheHistory)
{
    PanelRig rig;
    auto& history = rig.processor->streamPeakHistory;
    std::atomic<bool> running { true };
    std::thread audio ([&] {
        float v = 0.0f;
        while (running.load())
        {
            const int w = history.writeIndex.load (std::memory_order_relaxed);
            // The peak is stored before the index is released, so a reader that acquires the index
            // also sees the point. The only writer may read its own index relaxed.
            history.peaks[w].store (v, std::memory_order_relaxed);
            history.writeIndex.store ((w + 1) % LarimonAudioProcessor::StreamPeakHistory::size, std::memory_order_release);
            // Runs from 0 to just above 1, so levels a little over full scale get painted too.
            v = v > 1.0f ? 0.0f : v + 0.01f;
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    });
    juce::Image image (juce::Image::ARGB, 900, 56, true);
    for (int i = 0; i < 200; ++i)
    {
        juce::Graphics g (image);
        rig.panel->paint (g);
    }
    running = false;
    // The thread uses locals of this test by reference, so it must have ended before they go.
    audio.join();
    EXPECT_EQ ((int) rig.panel->meterValues.capacity(), 1024); // no growth past the reserved room
}
