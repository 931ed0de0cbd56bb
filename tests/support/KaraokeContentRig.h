#pragma once

// A karaoke content without its web view on a processor of its own: the page calls it would send
// are recorded in calls and its clock reads now.
#include "PluginProcessor.h"
#include "karaoke/ui/KaraokeContent.h"

#include <memory>

namespace mireltest
{
struct KaraokeContentRig
{
    // An invalid dataFolder: nothing is saved.
    void makeContent (ModernLookAndFeel& lookAndFeel, const juce::File& dataFolder = {})
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer();
        KaraokeWindow::Content::Options o;
        o.dataFolder = dataFolder;
        o.withWebView = false;
        content = std::make_unique<KaraokeWindow::Content> (*processor, lookAndFeel, o);
        content->nowMs = [this] { return now; };
        content->onPageCall = [this] (const juce::String& js) { calls.add (js); };
    }

    void releaseContent()
    {
        content.reset();
        processor.reset();
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<KaraokeWindow::Content> content;
    juce::StringArray calls;
    double now = 100000.0;
};
} // namespace mireltest
