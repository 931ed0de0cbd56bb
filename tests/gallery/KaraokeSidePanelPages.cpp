// Gallery pages of the karaoke content's side panel: the three tabs in the three view modes, rows
// with every chip, pictures and placeholders, the song that plays, the recent searches, the
// "Customize page" section and a narrow panel.

#include "Gallery.h"

#include "support/KaraokeContentRig.h"

namespace
{
// The hue comes from seed % 7, so seeds 0 to 6 give seven different pictures (seed 3 has hue 3/7,
// about 0.43) and seed 7 would repeat seed 0.
juce::Image picture (int seed)
{
    juce::Image image (juce::Image::RGB, 320, 180, true);
    juce::Graphics g (image);
    const auto a = juce::Colour::fromHSV ((float) (seed % 7) / 7.0f, 0.6f, 0.8f, 1.0f);
    g.setGradientFill (juce::ColourGradient (a, 0.0f, 0.0f, a.withRotatedHue (0.3f).darker (0.6f), 320.0f, 180.0f, false));
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.fillEllipse (120.0f, 40.0f, 80.0f, 80.0f);
    return image;
}

struct Setup
{
    int tab = 0;
    int view = 1;
    bool pageOptions = false;
    bool recent = false;
    int sideWidth = 440;
    juce::String typed;
};

// Lets a page give just the leading values. The defaults repeat those of the struct and have to be
// kept in step with them.
Setup setup (int tab, int view, bool pageOptions = false, bool recent = false, int sideWidth = 440, const char* typed = "")
{
    Setup s;
    s.tab = tab;
    s.view = view;
    s.pageOptions = pageOptions;
    s.recent = recent;
    s.sideWidth = sideWidth;
    s.typed = typed;
    return s;
}

class SidePanelPage : public juce::Component
{
public:
    SidePanelPage (ModernLookAndFeel& lf, const Setup& s)
    {
        rig.makeContent (lf);
        auto& content = rig.content;
        auto& library = content->library;
        library.sideWidth = s.sideWidth;
        library.listView = s.view;

        const KaraokeLibrary::QueueEntry entries[] = {
            { "crowned01", juce::CharPointer_UTF8 ("Cơn mưa ngang qua - Karaoke beat chuẩn"), "Karaoke Việt", 245.0 },
            { "keyed00002", juce::CharPointer_UTF8 ("Nơi này có anh (Karaoke tone nữ)"), "Studio Beat", 262.0 },
            { "plainRow03", "A very long song title that has to wrap onto a second line in the row", "Channel Name Here", 0.0 },
            { "channel004", "Song with only a channel", "Official Channel", 0.0 },
            { "duration05", "Song with a duration", "Another Channel", 3725.0 },
            { "current006", juce::CharPointer_UTF8 ("Bài đang phát"), "Live Channel", 198.0 },
            { "noPicture7", "A picture that did not load", "Channel", 187.0 },
        };
        for (size_t i = 0; i < std::size (entries); ++i)
        {
            content->searchResults.push_back (entries[i]);
            // Entry 6 gets no picture, so its row shows what the panel draws without one. The
            // check goes by index: reordering the array means changing it, and the entries[0],
            // [1], [3], [5] and [6] used below.
            if (i != 6)
                content->thumbnailLoader.keep (entries[i].videoId, picture ((int) i));
        }
        // Songs the library knows: a crown, a key and a tone, markers.
        for (const auto& e : entries)
        {
            auto& song = library.songFor (e);
            song.title = e.title;
            song.channel = e.channel;
            song.duration = e.duration;
        }
        auto& crowned = library.songFor (entries[0]);
        library.setSaved (entries[0], true);
        crowned.scores.push_back ({ "", "Me", 92.4f, 5, 1 });
        crowned.originalKey = 9;
        crowned.markers.push_back ({ 30.0, 0, 2.0f });
        crowned.markers.push_back ({ 60.0, 2, 8.0f });
        auto& keyed = library.songFor (entries[1]);
        keyed.originalKey = 2;
        keyed.transpose = -3;
        keyed.scores.push_back ({ "", "Me", 71.0f, 2, 1 });
        library.setSaved (entries[1], true);
        auto& current = library.songFor (entries[5]);
        current.originalKey = 0;
        // The playing song, a row with a channel only, the one without a picture and one with a
        // key, so the queue has different kinds of row too. The first has the same id as
        // pageVideoId below.
        library.queue = { entries[5], entries[3], entries[6], entries[1] };
        content->pageVideoId = "current006";
        content->libraryTab = s.tab;
        content->pageOptionsOpen = s.pageOptions;
        // Without a notification the field's listeners are not told of the text, so setting it
        // does not act like typing.
        content->searchField.setText (s.typed, juce::dontSendNotification);
        // With the typed m, three of the five searches contain that letter in either case, and two
        // do not: noi nay co anh and karaoke hits 2024.
        if (s.recent)
            for (const char* text : { "cơn mưa ngang qua", "noi nay co anh", "mua", "karaoke hits 2024", "Mưa trên cuộc tình" })
                library.searchHistory.add (juce::String (juce::CharPointer_UTF8 (text)));
        addAndMakeVisible (*content);
    }

    // Releases the content in the destructor's body, while the rig and this component still exist.
    ~SidePanelPage() override { rig.releaseContent(); }

    void resized() override { rig.content->setBounds (getLocalBounds()); }

    // Focus can be taken only once the component is on screen, so this is called from afterShown
    // and not from the constructor.
    void focusSearch() { rig.content->searchField.grabKeyboardFocus(); }

private:
    mireltest::KaraokeContentRig rig;
};

gallery::Page sidePanelPage (const gallery::Context& ctx, const Setup& s)
{
    auto page = std::make_unique<SidePanelPage> (ctx.lookAndFeel, s);
    gallery::Page result;
    if (s.recent)
    {
        // Taken before page is moved from. The move hands over the pointer and leaves the object
        // in place, so raw stays valid for as long as the unique owner keeps it.
        auto* raw = page.get();
        result.afterShown = [raw] { raw->focusSearch(); };
    }
    result.content = std::move (page);
    return result;
}
} // namespace

MIREL_GALLERY_PAGE ("karaoke/side-panel", 1440, 936)
{
    return sidePanelPage (ctx, setup (0, 1));
}

MIREL_GALLERY_PAGE ("karaoke/side-panel-list", 1440, 936)
{
    return sidePanelPage (ctx, setup (1, 0));
}

MIREL_GALLERY_PAGE ("karaoke/side-panel-cards", 1440, 936)
{
    return sidePanelPage (ctx, setup (2, 2));
}

MIREL_GALLERY_PAGE ("karaoke/side-panel-search-list", 1440, 936)
{
    return sidePanelPage (ctx, setup (0, 0));
}

MIREL_GALLERY_PAGE ("karaoke/side-panel-recent", 1440, 936)
{
    return sidePanelPage (ctx, setup (0, 1, true, true, 440, "m"));
}

MIREL_GALLERY_PAGE ("karaoke/side-panel-narrow", 640, 936)
{
    // The panel is 300 wide in place of 440, in a page of 640 instead of 1440.
    return sidePanelPage (ctx, setup (0, 1, false, false, 300));
}
