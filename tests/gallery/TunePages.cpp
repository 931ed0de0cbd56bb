// Gallery pages of the Tune page: its modes, a custom scale, a live pitch trace, measuring and
// naming a voice range, and the page at a narrow width.

#include "Gallery.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "presets/VoiceProfiles.h"
#include "ui/pages/TunePage.h"

#include <cmath>

namespace
{
// Puts the Tune page into one chosen state and holds it still for a picture. TuneHost first
// prepares the saved singers and, except for the fresh state, the pitch history, then sets the
// parameters, and only then builds the page on a frozen clock and ticks it until its view settles.
// The states that measure a voice are entered after that, by starting a measurement and filling
// the processor's histogram by hand. The gallery entries at the end each pass one state and a page
// width.
enum class State { fresh, idleSaved, measuring, naming, confirmOverwrite, customScale, hardTune, off, natural };

void setPlain (LarimonAudioProcessor& p, const char* id, float value)
{
    // An id the processor doesn't know gives a null parameter and is skipped without a word.
    // setValueNotifyingHost expects 0 to 1, so the plain value goes through the parameter's own
    // range first.
    if (auto* parameter = p.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A sung phrase around A3-E4 with vibrato and breaths, its correction and target notes; with the
// correction off the output is the voice and there is no target, as the processor writes them then.
void writeSungPhrase (LarimonAudioProcessor& p, bool correcting)
{
    auto& h = p.pitchHistory;
    static const int melody[] = { 57, 59, 60, 62, 64, 62, 60, 59, 57, 60, 64, 65 };
    for (int j = 0; j < LarimonAudioProcessor::PitchHistory::size; ++j)
    {
        // A phrase is 256 frames long and its last 19, 237 to 255, are the breath.
        const int phraseFrame = j % 256;
        const bool breath = phraseFrame > 236;
        // Each note lasts 85 frames. After twelve notes, at frame 1020, the melody starts again:
        // 1020 / 85 is 12, and 12 % 12 is 0.
        const int note = melody[(j / 85) % 12];
        const float local = (float) (j % 85) / 85.0f;
        // The note is entered 0.6 semitones flat and reaches its pitch after 15 % of its length:
        // at local 0.075 it is still 0.3 below.
        const float scoop = local < 0.15f ? -0.6f * (1.0f - local / 0.15f) : 0.0f;
        // The vibrato is absent up to local 0.3, then grows to its full 0.28 semitones at about
        // 0.63.
        const float vibrato = 0.28f * std::sin ((float) j * 0.55f) * juce::jlimit (0.0f, 1.0f, (local - 0.3f) * 3.0f);
        const float voice = breath ? 0.0f : (float) note + scoop + vibrato + 0.12f;
        // A quarter of the deviation is kept: a voice at 64.12 on note 64 comes out at 64.03. In a
        // breath the voice is 0, so this is 0 too, which stands for no pitch.
        const float corrected = correcting && ! breath ? (float) note + (voice - (float) note) * 0.25f : voice;
        h.detected[j].store (voice);
        h.corrected[j].store (corrected);
        h.target[j].store (breath || ! correcting ? 0.0f : (float) note);
    }
    // The newest frame: a little sharp of E4.
    const int last = LarimonAudioProcessor::PitchHistory::size - 1;
    // Overwrites what the loop left in this slot, so the newest frame is voiced whether or not the
    // history's size makes it fall in a breath.
    h.detected[last].store (64.18f);
    h.corrected[last].store (correcting ? 64.03f : 64.18f);
    h.target[last].store (correcting ? 64.0f : 0.0f);
    // With the write position at slot 0, the slot behind it wraps round to the last one, which
    // makes that the newest frame.
    h.writeIndex.store (0);
}

void fillHistogram (LarimonAudioProcessor& p, float seconds, float low, float high)
{
    auto& hist = p.keyFit.rangeMeasureHistogram;
    const int steps = 400;
    for (int i = 0; i < steps; ++i)
    {
        // Divided by steps - 1 so that t reaches exactly 1 on the last pass.
        const float t = (float) i / (float) (steps - 1);
        // The cosine goes from low to high and back three times, first reaching high at t = 1/6,
        // and spends more of its time near both ends than in the middle. Every step adds an equal
        // share of the time, so the shares sum to seconds: 7.2 over 400 steps is 0.018 each.
        hist.add (low + (high - low) * (0.5f - 0.5f * std::cos (t * 6.2831853f * 3.0f)), seconds / (float) steps);
    }
}

class TuneHost : public juce::Component
{
public:
    TuneHost (const gallery::Context& ctx, State state, int width)
    {
        // Read once and returned by the page's clock on every call, so no time passes between
        // ticks. The added 100000 keeps it well above zero even when ctx.seconds is 0.
        const double now = ctx.seconds * 1000.0 + 100000.0;
        // The analysis tick's AI Key step would change the key at a random moment of the picture.
        static_cast<juce::Timer&> (processor).stopTimer();
        if (state != State::fresh)
        {
            VoiceProfiles store;
            store.singers.push_back ({ "a1b2c3d4", "Linh", { 50.0f, 72.0f }, { 55.0f, 67.0f }, 1000 });
            // The second singer is the one whose name the confirmOverwrite state types in again
            // further down.
            if (state == State::confirmOverwrite || state == State::naming)
                store.singers.push_back ({ "e5f6a7b8", "Minh", { 45.0f, 67.0f }, { 50.0f, 62.0f }, 1000 });
            store.main = "a1b2c3d4";
            // The file must be written before reloadSingers, which is how the processor gets to
            // know these singers.
            store.save (voiceProfilesFile());
            processor.reloadSingers();
            writeSungPhrase (processor, state != State::off);
        }
        else
        {
            // Removes singers that an earlier page may have saved to this file, so that the reload
            // finds none.
            voiceProfilesFile().deleteFile();
            processor.reloadSingers();
        }

        setPlain (processor, ParamIDs::KEY, 9.0f);
        setPlain (processor, ParamIDs::SCALE, 1.0f);
        setPlain (processor, ParamIDs::AUTOTUNE_MODE, 0.0f);
        // The mode parameter and the mode's preset are two separate steps. The hardTune and
        // natural cases below repeat both with their own number, while customScale and off set
        // only the parameter.
        processor.applyTuneModePreset (0);
        switch (state)
        {
            case State::customScale:
                setPlain (processor, ParamIDs::KEY, 0.0f);
                // Bit n stands for the note n semitones above C: 0x5ED is 0101 1110 1101, so bits
                // 0, 2, 3, 5, 6, 7, 8 and 10 are set.
                processor.setCustomScale (0x5ED); // C D D# F F# G G# A#
                setPlain (processor, ParamIDs::AUTOTUNE_MODE, 4.0f);
                setPlain (processor, ParamIDs::TUNING_OFFSET, 12.0f);
                setPlain (processor, ParamIDs::AI_KEY, 1.0f);
                break;
            case State::hardTune:
                setPlain (processor, ParamIDs::AUTOTUNE_MODE, 2.0f);
                processor.applyTuneModePreset (2);
                setPlain (processor, ParamIDs::TUNING_OFFSET, -10.0f);
                break;
            case State::off:
                setPlain (processor, ParamIDs::AUTOTUNE_MODE, 3.0f);
                break;
            case State::natural:
                setPlain (processor, ParamIDs::AUTOTUNE_MODE, 1.0f);
                processor.applyTuneModePreset (1);
                break;
            // These states keep the settings made above. They are listed instead of caught by a
            // default, so a compiler that warns about unhandled enum values points out a state
            // added later.
            case State::fresh:
            case State::idleSaved:
            case State::measuring:
            case State::naming:
            case State::confirmOverwrite:
                break;
        }

        page = std::make_unique<TunePage> (processor, ctx.lookAndFeel, [now] { return now; });
        addAndMakeVisible (*page);
        page->setBounds (0, 0, width, TunePage::designHeight);
        // Enough ticks for the view's eased centre to settle to the last bit, so the page's own
        // timer changes nothing more.
        for (int i = 0; i < 600; ++i)
            page->tick();

        if (state == State::measuring)
        {
            page->startMeasuring ("a1b2c3d4");
            // Filled after the measurement has been started; the tick that follows lets the page
            // take the new values in.
            fillHistogram (processor, 7.2f, 55.0f, 64.0f);
            page->tick();
        }
        else if (state == State::naming || state == State::confirmOverwrite)
        {
            page->startMeasuring ({});
            // No call leads to the naming step directly. It is reached with 14 seconds in the
            // histogram and one tick, where the measuring state stops at 7.2 seconds.
            fillHistogram (processor, 14.0f, 52.0f, 66.0f);
            page->tick();
            if (state == State::confirmOverwrite)
            {
                // Typed in lower case on purpose to meet the stored "Minh" and so bring up the
                // question about overwriting.
                page->getNameEditor().setText ("minh");
                page->submitName();
            }
        }
    }

    ~TuneHost() override { page.reset(); }
    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

private:
    // Declared before the page, so it is built first and destroyed last; the page refers to it all
    // its life.
    LarimonAudioProcessor processor;
    std::unique_ptr<TunePage> page;
};
} // namespace

// The width is given twice, to the gallery and to TuneHost. The host sets the page's bounds once
// and doesn't follow a resize, so keep the two equal.
MIREL_GALLERY_PAGE ("tune/fresh", 860, 642) { return std::make_unique<TuneHost> (ctx, State::fresh, 860); }
MIREL_GALLERY_PAGE ("tune/idle-saved", 860, 642) { return std::make_unique<TuneHost> (ctx, State::idleSaved, 860); }
MIREL_GALLERY_PAGE ("tune/natural", 860, 642) { return std::make_unique<TuneHost> (ctx, State::natural, 860); }
MIREL_GALLERY_PAGE ("tune/hard-tune", 860, 642) { return std::make_unique<TuneHost> (ctx, State::hardTune, 860); }
MIREL_GALLERY_PAGE ("tune/off", 860, 642) { return std::make_unique<TuneHost> (ctx, State::off, 860); }
MIREL_GALLERY_PAGE ("tune/custom-scale", 860, 642) { return std::make_unique<TuneHost> (ctx, State::customScale, 860); }
MIREL_GALLERY_PAGE ("tune/measuring", 860, 642) { return std::make_unique<TuneHost> (ctx, State::measuring, 860); }
MIREL_GALLERY_PAGE ("tune/naming", 860, 642) { return std::make_unique<TuneHost> (ctx, State::naming, 860); }
MIREL_GALLERY_PAGE ("tune/confirm-overwrite", 860, 642) { return std::make_unique<TuneHost> (ctx, State::confirmOverwrite, 860); }
MIREL_GALLERY_PAGE ("tune/wide-1000", 1000, 642) { return std::make_unique<TuneHost> (ctx, State::idleSaved, 1000); }
MIREL_GALLERY_PAGE ("tune/narrow-852", 852, 642) { return std::make_unique<TuneHost> (ctx, State::measuring, 852); }
