/*
 * Drives the EQ graph with synthetic mouse events and checks what arrives in the processor's
 * parameters, without a window on screen. The fixture owns one processor; the graphs built on it
 * read and write its voice or music bands, so two graphs in one test share their values.
 * Parameters changed from outside reach the node positions through readBands, which therefore
 * comes before a position is asked for. The remaining tests compare the drawn curve with the sum
 * of the bands, paint into an image, and read the analysis rings while a second thread fills them.
 */
#include "dsp/ParamIDs.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "support/XServerWithoutWindowManager.h"
#include "support/ScopedLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "ui/pages/EqGraph.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
// Counts the change gestures of the parameters it listens to.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    int begins = 0, ends = 0;
};

class EqGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing X server shows
        // up as a failure and not as a skipped test.
        if (! xserver.available())
            GTEST_FAIL() << xserver.problem();
    }

    // The fixed size matters: the plot rectangle and the points given as plain numbers in the
    // tests hold for 800 by 300.
    std::unique_ptr<EqGraph> make (bool detailed, int mode)
    {
        auto g = std::make_unique<EqGraph> (processor, lf, detailed, mode);
        g->setSize (800, 300);
        return g;
    }

    // Takes the value in the parameter's own unit, such as Hz or dB, and converts it to the 0 to 1
    // that the host interface expects.
    void set (const juce::String& id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    float plain (const juce::String& id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    // The later events carry the press position as well, as real ones do, so the graph can tell
    // how far the mouse has moved since the press.
    void drag (EqGraph& g, juce::Point<float> from, juce::Point<float> to)
    {
        g.mouseDown (mireltest::mouseEventAt (g, from));
        g.mouseDrag (mireltest::mouseEventAt (g, to, {}, from, true));
        g.mouseUp (mireltest::mouseEventAt (g, to, {}, from, true));
    }

    // Declared before lf, which refers into it, and before the processor: members are built in
    // this order and destroyed in reverse.
    mireltest::ScopedLookAndFeel installed;
    ModernLookAndFeel& lf = installed.lf;
    LarimonAudioProcessor processor;
};
} // namespace

TEST_F (EqGraphTest, DragsClampAndKeepOneGesture)
{
    auto g = make (true, EqGraph::musicMode);
    const auto plot = g->plotArea();
    // Leaves 38 pixels on the left, 8 above, 4 on the right (38 + 758 = 796) and 26 below (8 + 266
    // = 274).
    EXPECT_EQ (plot, juce::Rectangle<float> (38.0f, 8.0f, 758.0f, 266.0f));

    GestureCounter gestures;
    // Listens to band 2's frequency alone, so the gesture that the same drag makes on the gain is
    // not counted.
    auto* freq = processor.parameters.getParameter (musicEqParamId (2, ParamIDs::BAND_FREQ));
    freq->addListener (&gestures);

    // An empty-plot press starts nothing and the drag after it does nothing.
    const float before = plain (musicEqParamId (2, ParamIDs::BAND_FREQ));
    drag (*g, { plot.getX() + 5.0f, plot.getY() + 5.0f }, { plot.getCentreX(), plot.getY() });
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_EQ (plain (musicEqParamId (2, ParamIDs::BAND_FREQ)), before);

    // Far left and above the plot: 20 Hz and +18 dB, in one gesture.
    int changes = 0;
    g->onChange = [&] { ++changes; };
    const auto node = g->nodePosition (2);
    g->mouseDown (mireltest::mouseEventAt (*g, node));
    for (const auto to : { juce::Point<float> (plot.getX() - 50.0f, -400.0f), juce::Point<float> (node.x, node.y - 37.0f) })
        g->mouseDrag (mireltest::mouseEventAt (*g, to, {}, node, true));
    // Goes back to the far corner after the step in between, so the values checked below come from
    // this last drag.
    g->mouseDrag (mireltest::mouseEventAt (*g, { plot.getX() - 50.0f, -400.0f }, {}, node, true));
    g->mouseUp (mireltest::mouseEventAt (*g, { 0.0f, 0.0f }, {}, node, true));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    // One call for each of the three drag events; press and release add none.
    EXPECT_EQ (changes, 3);
    EXPECT_NEAR (plain (musicEqParamId (2, ParamIDs::BAND_FREQ)), 20.0f, 0.01f);
    EXPECT_FLOAT_EQ (plain (musicEqParamId (2, ParamIDs::BAND_GAIN)), 18.0f);
    EXPECT_EQ (g->selectedBand, 2);

    // A middle drag lands on a 0.1 dB step; far right is 20 kHz.
    drag (*g, g->nodePosition (2), { plot.getRight() + 80.0f, plot.getY() + plot.getHeight() * 0.37f });
    const float gain = plain (musicEqParamId (2, ParamIDs::BAND_GAIN));
    // On a 0.1 dB step ten times the gain is a whole number. A gain of 4.68 would give 46.8, which
    // is 0.2 away from 47, and fail.
    EXPECT_NEAR (gain * 10.0f, std::round (gain * 10.0f), 1.0e-3f) << gain;
    EXPECT_NEAR (plain (musicEqParamId (2, ParamIDs::BAND_FREQ)), 20000.0f, 0.5f);
    // The parameter belongs to the fixture's processor and outlives this local counter.
    freq->removeListener (&gestures);

    // A cut band only moves in frequency and stays on the 0 dB line.
    set (musicEqParamId (0, ParamIDs::BAND_ON), 1.0f);
    set (musicEqParamId (0, ParamIDs::BAND_GAIN), 0.0f);
    // Brings the graph up to date with the two values just set, so that the node is pressed where
    // it now stands.
    g->readBands();
    const auto cut = g->nodePosition (0);
    EXPECT_FLOAT_EQ (cut.y, g->gainToY (0.0f));
    drag (*g, cut, { g->frequencyToX (100.0f), plot.getY() + 10.0f });
    EXPECT_NEAR (plain (musicEqParamId (0, ParamIDs::BAND_FREQ)), 100.0f, 1.0f);
    // The drag ended near the top of the plot, where a band with a gain would have been raised.
    EXPECT_FLOAT_EQ (plain (musicEqParamId (0, ParamIDs::BAND_GAIN)), 0.0f);
}

TEST_F (EqGraphTest, WheelDoubleClickAndTies)
{
    auto detailed = make (true, EqGraph::voiceMode);
    auto compact = make (false, EqGraph::voiceMode);

    // Q stays inside 0.1..10 however far the wheel turns.
    juce::MouseWheelDetails up { 0.0f, 5.0f, false, false, false }, down { 0.0f, -5.0f, false, false, false };
    // By the factor checked further down, 0.2 of wheel movement multiplies Q by 2 to the power
    // 0.3. A movement of 5 then means about 181 times, enough to pass either limit from any Q in
    // the range.
    detailed->mouseWheelMove (mireltest::mouseEventAt (*detailed, detailed->nodePosition (2)), up);
    EXPECT_NEAR (plain (voiceEqParamId (2, ParamIDs::BAND_Q)), 10.0f, 0.01f);
    detailed->mouseWheelMove (mireltest::mouseEventAt (*detailed, detailed->nodePosition (2)), down);
    EXPECT_NEAR (plain (voiceEqParamId (2, ParamIDs::BAND_Q)), 0.1f, 0.01f);

    // Over empty space: the selected band (detailed), the parent (compact).
    struct Parent : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    } parent;
    parent.addChildComponent (*compact);
    detailed->selectedBand = 4;
    const float q4 = plain (voiceEqParamId (4, ParamIDs::BAND_Q));
    const juce::MouseWheelDetails small { 0.0f, 0.2f, false, false, false };
    // The point at y 290 lies below the plot, which ends at 274, so no node is under the mouse.
    detailed->mouseWheelMove (mireltest::mouseEventAt (*detailed, 40, 290), small);
    EXPECT_NEAR (plain (voiceEqParamId (4, ParamIDs::BAND_Q)), q4 * std::pow (2.0f, 0.3f), 0.02f);
    const float q4after = plain (voiceEqParamId (4, ParamIDs::BAND_Q));
    compact->mouseWheelMove (mireltest::mouseEventAt (*compact, 3, 290), small);
    EXPECT_EQ (parent.wheels, 1);
    // Both graphs show the voice bands, so a compact graph that used the wheel itself could have
    // changed this value.
    EXPECT_EQ (plain (voiceEqParamId (4, ParamIDs::BAND_Q)), q4after);
    parent.removeChildComponent (compact.get());

    // Two nodes on the same spot: the lower index wins.
    for (int band : { 2, 3 })
    {
        set (voiceEqParamId (band, ParamIDs::BAND_FREQ), 1000.0f);
        set (voiceEqParamId (band, ParamIDs::BAND_GAIN), 3.0f);
    }
    // Both nodes must have moved to their common place before the hit test, which is then asked
    // with band 3's position and still answers 2.
    detailed->readBands();
    EXPECT_EQ (detailed->hitTestNode (detailed->nodePosition (3)), 2);

    // Double-click switches the band; nothing on empty space.
    detailed->mouseDoubleClick (mireltest::mouseEventAt (*detailed, detailed->nodePosition (5)));
    EXPECT_EQ (plain (voiceEqParamId (5, ParamIDs::BAND_ON)), 0.0f);
    detailed->mouseDoubleClick (mireltest::mouseEventAt (*detailed, 40, 290));
    // A second switch would have turned the band on again, so the 0 shows that the click on empty
    // space did nothing.
    EXPECT_EQ (plain (voiceEqParamId (5, ParamIDs::BAND_ON)), 0.0f);
}

TEST_F (EqGraphTest, CurveIsTheSumAndNotchesNeedSpeakerMode)
{
    // One band with a cut and one switched off make the sum cover more than the default curve.
    set (voiceEqParamId (3, ParamIDs::BAND_GAIN), -7.5f);
    set (voiceEqParamId (1, ParamIDs::BAND_ON), 0.0f);
    auto g = make (true, EqGraph::voiceMode);
    // A processor that has not been prepared reports a rate of 0. The fallback has to be the same
    // as the graph's, because a band's response depends on the rate.
    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
    for (const float f : { 25.0f, 110.0f, 900.0f, 4000.0f, 15000.0f })
    {
        float sum = 0.0f;
        // The bands work one after another, so their responses in dB add up.
        for (int i = 0; i < 6; ++i)
            sum += MultiBandEq::bandResponseDb (processor.equaliserBands.getVoiceEqBand (i), rate, f);
        EXPECT_NEAR (g->totalResponseDb (f), sum, 1.0e-4f) << f;
    }

    auto music = make (true, EqGraph::musicMode);
    EXPECT_FALSE (g->showsNotches());
    set (ParamIDs::SPEAKER_MODE, 1.0f);
    EXPECT_TRUE (g->showsNotches());
    EXPECT_FALSE (music->showsNotches()) << "only the voice graph";

    // Paints in every state without tripping over anything.
    juce::Image image (juce::Image::ARGB, 800, 300, true);
    // Painting into an image needs no window. Nothing is compared; the point is to run the paint
    // code with the music EQ off and the notches shown.
    juce::Graphics painter (image);
    set (ParamIDs::MUSIC_EQ_ON, 0.0f);
    set (ParamIDs::MUSIC_SPACE_ON, 1.0f);
    music->paint (painter);
    g->paint (painter);
    EXPECT_FALSE (music->isEqEnabled());
}

// The audio thread fills the scope rings while the graph reads them.
TEST_F (EqGraphTest, SpectrumReadsTheRingsWhileTheyAreWritten)
{
    auto g = make (true, EqGraph::musicMode);
    // Declared before the thread that reads it, so it still exists until the join at the end.
    std::atomic<bool> stop { false };
    std::thread writer ([this, &stop] {
        float phase = 0.0f;
        while (! stop.load())
        {
            for (int i = 0; i < 256; ++i, phase += 0.13f)
            {
                // This thread is the only writer, so it may read its own position relaxed. Despite
                // its name, count is used here as the next write position.
                const int v = processor.voiceAnalysisRing.count.load (std::memory_order_relaxed);
                processor.voiceAnalysisRing.samples[v].store (std::sin (phase), std::memory_order_relaxed);
                // The sample is stored first and the position released after it, so a reader that
                // acquires the position also sees the sample. The mask wraps the 4096 places: 4095
                // is followed by 0.
                processor.voiceAnalysisRing.count.store ((v + 1) & 4095, std::memory_order_release);
                const int m = processor.musicAnalysisRing.writeIndex.load (std::memory_order_relaxed);
                processor.musicAnalysisRing.samples[m].store (std::cos (phase), std::memory_order_relaxed);
                processor.musicAnalysisRing.writeIndex.store ((m + 1) & 4095, std::memory_order_release);
            }
            std::this_thread::yield();
        }
    });
    // No spectrum values are checked. The loop makes reads and writes overlap, which is where an
    // index out of range or a data race would show.
    for (int i = 0; i < 20; ++i)
        g->updateSpectra();
    // The flag has to be set before join, which would otherwise wait forever for the writer's
    // loop.
    stop = true;
    writer.join();
}
