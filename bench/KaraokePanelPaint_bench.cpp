// Paint cost of the karaoke content (without its web view) into a software image at 1440 x 960
// with 40 search results in the thumbnails view, all pictures loaded; compare with
// BM_EditorPaint/1440/0 of the same run.

#include "PluginProcessor.h"
#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "karaoke/ui/KaraokeContent.h"
#include "ui/Theme.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_KaraokeContentPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    i18n::setLanguage (true);
    theme::setCurrent (themeIdForKey ("obsidian"));
    ModernLookAndFeel lf;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto processor = std::make_unique<LarimonAudioProcessor>();
    {
        KaraokeWindow::Content::Options o;
        o.withWebView = false;
        KaraokeWindow::Content content (*processor, lf, o);
        content.setSize (1440, 960);
        content.library.listView = 1;
        content.libraryTab = 0;
        juce::Image picture (juce::Image::RGB, 320, 180, true);
        juce::Graphics (picture).fillAll (juce::Colours::teal);
        for (int i = 0; i < 40; ++i)
        {
            const auto id = "video" + juce::String (i).paddedLeft ('0', 6);
            content.searchResults.push_back ({ id, "Song number " + juce::String (i) + " karaoke beat", "Channel", 200.0 + i });
            content.thumbnailLoader.keep (id, picture);
            if (i % 3 == 0)
                content.library.songFor (content.searchResults.back()).originalKey = i % 12;
        }
        juce::Image image (juce::Image::ARGB, 1440, 960, true, juce::SoftwareImageType());
        for (auto _ : state)
        {
            juce::Graphics g (image);
            content.paint (g);
        }
    }
    processor.reset();
}
BENCHMARK (BM_KaraokeContentPaint)->Unit (benchmark::kMicrosecond);
} // namespace
