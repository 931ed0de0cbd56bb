// Gallery pages of the karaoke window's content without its web view: the empty-page card of the
// player-only home page, without and with saved songs, and the "Customize page" section.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "karaoke/ui/KaraokeContent.h"

namespace
{
class ContentPage : public juce::Component
{
public:
    ContentPage (ModernLookAndFeel& lf, int savedSongs, bool pageOptions)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer();
        KaraokeWindow::Content::Options o;
        o.withWebView = false;
        content = std::make_unique<KaraokeWindow::Content> (*processor, lf, o);
        for (int i = 0; i < savedSongs; ++i)
        {
            const KaraokeLibrary::QueueEntry entry { "song" + juce::String (i), "Song " + juce::String (i), "Channel", 215.0 };
            content->library.songFor (entry);
            content->library.setSaved (entry, true);
        }
        content->pageOptionsOpen = pageOptions;
        addAndMakeVisible (*content);
    }

    ~ContentPage() override
    {
        content.reset();
        processor.reset();
    }

    void resized() override { content->setBounds (getLocalBounds()); }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<KaraokeWindow::Content> content;
};
} // namespace

MIREL_GALLERY_PAGE ("karaoke/content", 1440, 936)
{
    return std::make_unique<ContentPage> (ctx.lookAndFeel, 0, false);
}

MIREL_GALLERY_PAGE ("karaoke/content-saved", 1440, 936)
{
    return std::make_unique<ContentPage> (ctx.lookAndFeel, 3, true);
}
