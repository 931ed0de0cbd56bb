// Gallery pages of the support report: the normal form, a sample ready, the code card, narrow.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "I18n.h"
#include "services/ui/SupportReportPage.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The page on the settings panel's surface, owning the processor it records from.
class SupportFrame : public juce::Component
{
public:
    // Sets the data folder first, as the processor and the page made below may look it up. The
    // frame's size is left to the gallery; only the page inside gets its width here.
    SupportFrame (ModernLookAndFeel& l, int pageWidth) : lf (l)
    {
        // Samples of the gallery stay out of the user's data folder.
        static const juce::File data = juce::File::createTempFile ("mirel-gallery-data");
        // The static folder is shared by the support pages of one run, and the variable stays set
        // for the rest of the process.
        data.createDirectory();
        ::setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);

        // This time is shared between pages, so it is cleared to keep an earlier upload from
        // affecting the form.
        SupportReportPage::lastUploadMs().store (0);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->setRateAndBufferSizeDetails (48000, 512);
        // Prepared for blocks of 512 frames at 48 kHz, the size recordSample() feeds in.
        processor->prepareToPlay (48000, 512);

        SupportReportPage::Callbacks c;
        // Builds the report from the form's input and the sample alone; the other parts keep their
        // defaults and the flag is ignored.
        c.buildReport = [] (const support::UserInput& in, bool, const juce::var& sample) {
            support::ReportParts parts;
            parts.sample = sample;
            auto report = support::buildReport (in, parts);
            return support::serialiseReport (report);
        };
        // A fixed answer, so the form does not depend on which recordings the machine holds.
        c.hasRecentRecording = [] { return true; };
        page = std::make_unique<SupportReportPage> (lf, *processor, c);
        // Only the width is imposed; the height is the one the page chose itself.
        page->setSize (pageWidth, page->getHeight());
        addAndMakeVisible (*page);
    }

    ~SupportFrame() override
    {
        page.reset();
        processor.reset();
    }

    // Plays 600 blocks of 512 frames, 6.4 seconds at 48 kHz, through the processor faster than
    // real time, then waits for the sample to be processed.
    void recordSample()
    {
        juce::String error;
        if (! page->getSample().start (error))
            return;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double phase = 0.0;
        for (int b = 0; b < 600; ++b)
        {
            // The phase runs on from block to block, so the tone has no jumps. A step of 0.0575
            // radians at 48 kHz is about 439 Hz. The buffer is filled anew each time because
            // processBlock writes its output into it.
            for (int i = 0; i < 512; ++i, phase += 0.0575)
            {
                buffer.setSample (0, i, 0.3f * (float) std::sin (phase));
                buffer.setSample (1, i, buffer.getSample (0, i));
            }
            processor->processBlock (buffer, midi);
            // A short pause every 16 blocks gives other threads time to run.
            if (b % 16 == 0)
                juce::Thread::sleep (1);
        }
        page->getSample().stop();
        // Waits at most 200 turns of 20 ms, about four seconds.
        for (int i = 0; i < 200 && page->getSample().getState() == support::SupportSample::State::Processing; ++i)
            gallery::runMessageLoopFor (20);
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.sectionBg); }
    // The margin of 16 on both sides explains the page widths: 640 + 32 = 672 and 440 + 32 = 472.
    void resized() override { page->setTopLeftPosition (16, 16); }

    SupportReportPage& getPage() { return *page; }

private:
    ModernLookAndFeel& lf;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<SupportReportPage> page;
};
} // namespace

MIREL_GALLERY_PAGE ("support/report", 672, 660)
{
    auto frame = std::make_unique<SupportFrame> (ctx.lookAndFeel, 640);
    frame->getPage().clickArea (0, 0);
    frame->getPage().clickArea (1, 0);
    frame->getPage().description.setText (ctx.english ? "Pops every few seconds while singing with music from YouTube"
                                                      : juce::String (juce::CharPointer_UTF8 ("Cứ vài giây lại có tiếng lụp bụp khi hát với nhạc từ YouTube")));
    return frame;
}

MIREL_GALLERY_PAGE ("support/sample-ready", 672, 700)
{
    auto frame = std::make_unique<SupportFrame> (ctx.lookAndFeel, 640);
    frame->getPage().clickArea (0, 1);
    frame->recordSample();
    return frame;
}

MIREL_GALLERY_PAGE ("support/code-card", 672, 800)
{
    auto frame = std::make_unique<SupportFrame> (ctx.lookAndFeel, 640);
    frame->getPage().clickArea (0, 3);
    // The result is made by hand, so the card appears without anything being sent.
    support::SendResult sent;
    sent.ok = true;
    sent.code = "K7Q2-M4";
    // The remembered code goes to a settings file of the gallery's own.
    const auto config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // The variable is changed only around reportSent() and then put back. An empty old value
    // counts as not set.
    static const juce::File settings = juce::File::createTempFile ("mirel-gallery-config");
    settings.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", settings.getFullPathName().toRawUTF8(), 1);
    frame->getPage().reportSent (sent);
    if (config.isEmpty())
        ::unsetenv ("XDG_CONFIG_HOME");
    else
        ::setenv ("XDG_CONFIG_HOME", config.toRawUTF8(), 1);
    return frame;
}

MIREL_GALLERY_PAGE ("support/narrow", 472, 1110)
{
    auto frame = std::make_unique<SupportFrame> (ctx.lookAndFeel, 440);
    frame->getPage().clickArea (0, 0);
    frame->getPage().clickArea (3, 0);
    return frame;
}
