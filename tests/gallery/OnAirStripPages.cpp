// Gallery pages of the on-air strip beside the take preview: its three notices, the switches off
// and a hovered switch.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "ui/OnAirStrip.h"

namespace
{
constexpr int stripHeight = 36;

// A strip on a card, over a processor whose preview plays a short silent file when asked.
class StripPage : public juce::Component
{
public:
    // The pages fill this by position, so the order of the fields matters: { true, false, false,
    // true, 2 } is playing, music off and hover 2. A hover of 0 means none.
    struct Setup
    {
        bool playing = false, recording = false, micOff = false, musicOff = false;
        int hover = 0;
    };

    StripPage (ModernLookAndFeel& l, Setup s) : lf (l)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        if (s.playing)
        {
            file = juce::File::createTempFile (".wav");
            juce::AudioBuffer<float> silence (2, 48000);
            silence.clear();
            juce::WavAudioFormat wav;
            // The writer lives only for this if statement. Its destruction completes the WAV
            // header and closes the file, which has to happen before loadFile reads it. The buffer
            // is one second long: 48000 samples at 48000 Hz.
            if (std::unique_ptr<juce::AudioFormatWriter> w { wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0) })
                w->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
            processor->takePlayer.prepare (48000.0, 512);
            if (processor->takePlayer.loadFile (file))
                processor->takePlayer.play();
        }
        // Only the flag is raised; no take is started. The destructor lowers it again before the
        // processor goes, so the teardown doesn't find a recording under way.
        processor->recorder.recording.store (s.recording);
        if (processor->quickActions != nullptr)
        {
            // The toggles mean on while Setup says off, hence the negation. They are set before
            // the strip is built, so it finds them in its first state.
            processor->quickActions->setToggle (QuickActions::Mic, ! s.micOff);
            processor->quickActions->setToggle (QuickActions::Music, ! s.musicOff);
        }
        strip = std::make_unique<OnAirStrip> (*processor, lf);
        strip->stopTimer();
        addAndMakeVisible (*strip);
        hover = s.hover;
    }

    // The strip goes before the processor it reads. The file is deleted last, when the player that
    // had it open is gone. If nothing was played, no file was made and the delete does nothing.
    ~StripPage() override
    {
        strip.reset();
        processor->recorder.recording.store (false);
        processor->takePlayer.transport.stop();
        processor.reset();
        file.deleteFile();
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (lf.palette.cardBgTop);
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (6.0f), 10.0f);
    }

    void resized() override
    {
        // The 36 taken from the width is the 18 pixel inset of both sides, not stripHeight. A page
        // of 640 x 60 gives a strip of 604 x 36 at (18, 12), inside the card drawn in paint.
        strip->setBounds (getLocalBounds().reduced (18, 0).withSizeKeepingCentre (getWidth() - 36, stripHeight));
        // A paint places the switches; the hover follows it.
        if (hover != 0)
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<OnAirStrip> (strip.get()), h = hover] {
                if (safe != nullptr)
                    safe->setHover (h);
            });
    }

private:
    ModernLookAndFeel& lf;
    juce::File file;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<OnAirStrip> strip;
    int hover = 0;
};

gallery::Page stripPage (const gallery::Context& ctx, StripPage::Setup s)
{
    return std::make_unique<StripPage> (ctx.lookAndFeel, s);
}
} // namespace

MIREL_GALLERY_PAGE ("onair/idle", 640, 60) { return stripPage (ctx, {}); }
MIREL_GALLERY_PAGE ("onair/playing", 640, 60) { return stripPage (ctx, { true, false, false, false, 0 }); }
MIREL_GALLERY_PAGE ("onair/recording", 640, 60) { return stripPage (ctx, { true, true, false, false, 0 }); }
MIREL_GALLERY_PAGE ("onair/mic-off", 640, 60) { return stripPage (ctx, { true, false, true, false, 0 }); }
MIREL_GALLERY_PAGE ("onair/music-off-hovered", 640, 60) { return stripPage (ctx, { true, false, false, true, 2 }); }
// Leaves the strip 320 - 36 = 284 pixels of width.
MIREL_GALLERY_PAGE ("onair/narrow", 320, 60) { return stripPage (ctx, { true, false, false, false, 0 }); }
// The width the recordings list gives the strip in a modal on a 1280 x 800 screen.
MIREL_GALLERY_PAGE ("onair/playing-list-width", 388, 60) { return stripPage (ctx, { true, false, false, false, 0 }); }
