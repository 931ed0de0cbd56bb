// Gallery pages of the recording panel: ready, recording (plenty of space, low space, lost
// audio, input the server never delivered), saved with its link hovered, can't start, stopped for a
// full disk, and stopped by a write that failed.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "support/TempFolder.h"
#include "ui/RecordingPanel.h"

#include <thread>

namespace
{
// The LL suffix keeps the products in 64 bits: 120 * gigabyte is 128,849,018,880, far beyond a
// 32-bit int.
constexpr juce::int64 gigabyte = 1LL << 30;

// Puts a real panel on a real processor and plants the state to be drawn. The saved page is the
// exception that runs the recorder from start to stop; the others write the recorder's counters or
// the panel's status directly.
class PanelPage : public juce::Component
{
public:
    // The pages fill this by position, so a new field belongs at the end. Swapping two fields
    // could still compile and quietly change what the pages show.
    struct Setup
    {
        enum Kind
        {
            ready,
            recording,
            saved,
            cantStart,
            diskFull,
            writeFailed
        } kind = ready;
        juce::int64 freeBytes = 120 * gigabyte;
        bool lostAudio = false;
        int hover = 0;
        bool lateInput = false; // the lost audio is input the sound server never delivered
    };

    PanelPage (ModernLookAndFeel& l, Setup s) : lf (l)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        auto& recorder = processor->recorder;
        // The recorder is told 120 GB whatever the page's own freeBytes says, so the short
        // recording of the saved page does not depend on the disk of the machine.
        recorder.freeBytesOverride = [] (const juce::File&) { return 120 * gigabyte; };
        fillHistory (s.kind == Setup::recording);

        panel = std::make_unique<RecordingPanel> (*processor, lf);
        // The panel's ticks stop here, so that they cannot overwrite the status and counters
        // planted below.
        panel->stopTimer();
        panel->clock = [] { return 1.0e6; };
        // The lambda keeps its own copy of the path. The folder lies inside the page's temporary
        // folder, away from the user's recordings.
        panel->recordingsRoot = [root = folder.folder.getChildFile ("Recordings")] { return root; };
        panel->freeSpaceOf = [free = s.freeBytes] (const juce::File&) { return free; };
        // Has to follow the freeSpaceOf override, and is called by hand because the timer that
        // could refresh it is stopped.
        panel->refreshFreeSpace();

        if (s.kind == Setup::saved)
        {
            juce::String error;
            if (recorder.start (48000.0, folder.folder.getChildFile ("Recordings"), error, 1))
            {
                // 38 blocks of 4096 samples are 155,648 samples, about 3.2 seconds at 48 kHz. The
                // 2 ms pause spreads the blocks out instead of handing them all over in one burst.
                std::vector<float> zeros (4096, 0.0f);
                const float* pair[2] { zeros.data(), zeros.data() };
                for (int i = 0; i < 38; ++i)
                {
                    recorder.writeBlock (4096, pair, pair, zeros.data(), pair);
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
                recorder.stop();
            }
            panel->status = RecordingPanel::saved;
        }
        else if (s.kind == Setup::recording)
        {
            // No file is opened: the flag and the counters alone make the panel believe in a
            // recording. 48000 * 754 samples stand for 754 seconds, which is 12:34.
            recorder.recording.store (true);
            recorder.samplesWritten.store ((juce::int64) (48000.0 * 754.0));
            // Lost audio counts 512 samples in the total and the same 512 under one cause: the
            // slow disk, or the missed input when lateInput is set. Without lostAudio all three
            // stay 0, even if lateInput is true.
            recorder.droppedSamples.store (s.lostAudio ? 512 : 0);
            recorder.slowDiskSamples.store (s.lostAudio && ! s.lateInput ? 512 : 0);
            recorder.missedInputSamples.store (s.lostAudio && s.lateInput ? 512 : 0);
        }
        else if (s.kind == Setup::cantStart)
        {
            panel->status = RecordingPanel::cantStart;
            panel->errorText = TRANS ("Not enough free disk space to record (need at least 200 MB).");
        }
        else if (s.kind == Setup::diskFull)
        {
            panel->status = RecordingPanel::diskFull;
        }
        else if (s.kind == Setup::writeFailed)
        {
            panel->status = RecordingPanel::writeFailed;
            // The time is put in after the translation, so a translated text has to keep the
            // %time% mark.
            panel->errorText = TRANS ("Stopped at %time%: disk full").replace ("%time%", "12:34");
        }
        panel->hover = s.hover;
        addAndMakeVisible (*panel);
    }

    ~PanelPage() override
    {
        panel.reset();
        // The flag was set by hand with no recording behind it, so it is cleared before the
        // processor is destroyed. The panel, which refers to the processor, is already gone by
        // then.
        processor->recorder.recording.store (false);
        processor.reset();
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.cardBgTop); }
    void resized() override { panel->setBounds (getLocalBounds().reduced (8, 4)); }

private:
    // A sung phrase's levels: louder while recording, quiet before.
    void fillHistory (bool loud)
    {
        auto& history = processor->streamPeakHistory;
        for (int i = 0; i < LarimonAudioProcessor::StreamPeakHistory::size; ++i)
        {
            // The product of the two sines lies between -1 and 1, so the shape stays between 0 and
            // 1.
            const float shape = 0.5f + 0.5f * std::sin ((float) i * 0.07f) * std::sin ((float) i * 0.013f);
            // The loud level reaches at most 0.9 + 0.1 = 1.0 and the quiet one 0.08. At i = 0 the
            // shape is 0.5, which gives 0.55 when loud, with the extra peak of each 97th entry,
            // and 0.04 when quiet.
            history.peaks[i] = (loud ? 0.9f : 0.08f) * shape + (loud && i % 97 == 0 ? 0.1f : 0.0f);
        }
        history.writeIndex = 0;
    }

    ModernLookAndFeel& lf;
    // Declared before the processor and the panel, so it is destroyed after both and the recorder
    // never outlives its folder.
    mireltest::ScopedTempFolder folder { "mirel-gallery-recording" };
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<RecordingPanel> panel;
};

gallery::Page panelPage (const gallery::Context& ctx, PanelPage::Setup s)
{
    return std::make_unique<PanelPage> (ctx.lookAndFeel, s);
}
using K = PanelPage::Setup;
} // namespace

MIREL_GALLERY_PAGE ("recording-panel/ready", 720, 64) { return panelPage (ctx, {}); }
MIREL_GALLERY_PAGE ("recording-panel/ready-low-space", 720, 64) { return panelPage (ctx, { K::ready, 900LL << 20, false, 0 }); }
MIREL_GALLERY_PAGE ("recording-panel/recording", 720, 64) { return panelPage (ctx, { K::recording, 120 * gigabyte, false, 1 }); }
// 1536 << 20 is one and a half times the gigabyte above.
MIREL_GALLERY_PAGE ("recording-panel/recording-low-space", 720, 64) { return panelPage (ctx, { K::recording, 1536LL << 20, false, 0 }); }
MIREL_GALLERY_PAGE ("recording-panel/recording-lost-audio", 720, 64) { return panelPage (ctx, { K::recording, 120 * gigabyte, true, 0 }); }
MIREL_GALLERY_PAGE ("recording-panel/recording-late-input", 720, 64) { return panelPage (ctx, { K::recording, 120 * gigabyte, true, 0, true }); }
MIREL_GALLERY_PAGE ("recording-panel/saved-link-hovered", 720, 64) { return panelPage (ctx, { K::saved, 120 * gigabyte, false, 3 }); }
MIREL_GALLERY_PAGE ("recording-panel/cant-start", 720, 64) { return panelPage (ctx, { K::cantStart, 120 * gigabyte, false, 2 }); }
MIREL_GALLERY_PAGE ("recording-panel/disk-almost-full", 720, 64) { return panelPage (ctx, { K::diskFull, 120LL << 20, false, 0 }); }
MIREL_GALLERY_PAGE ("recording-panel/write-failed", 720, 64) { return panelPage (ctx, { K::writeFailed, 120LL << 20, false, 3 }); }
MIREL_GALLERY_PAGE ("recording-panel/narrow", 220, 64) { return panelPage (ctx, { K::ready, 120 * gigabyte, false, 0 }); }
