// Gallery pages of the recordings page: no takes, one take, many takes with one playing, a
// rename in progress and the delete question, at the default and the smallest size.

#include "Gallery.h"
#include "SungLine.h"

#include "PluginProcessor.h"
#include "takes/SessionRecorder.h"
#include "takes/ui/RecordingsBrowser.h"

namespace
{
// The length and size are figures for the list to show and are not measured: the files written for
// the stems last 8 seconds whatever is stated here.
struct Fixture
{
    const char* name;
    int daysAgo;
    int hour, minute;
    double seconds;
    juce::int64 bytes;
    std::vector<const char*> stems;
    bool settings;
};

std::vector<RecordingsBrowser::TakeEntry> fixtureTakes (const gallery::Context& ctx, int count)
{
    // The table covers the edges of the list's texts: a length of 3725 seconds, which is 1:02:05,
    // one of 59.9 just short of a minute, a name too long for its row, Vietnamese marks, and takes
    // with and without settings.
    static const Fixture all[] = {
        { "Trống Cơm (live)", 0, 20, 41, 225.4, 172000000, { "Mix.wav", "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" }, true },
        { "Take 2026-03-14 20-30-00", 1, 23, 59, 183.0, 35000000, { "Mix.wav", "Backing.wav" }, true },
        { "Take 2026-03-12 19-02-41", 4, 19, 2, 3725.0, 690000000, { "Mix.wav" }, false },
        { "Bèo dạt mây trôi - a very long take name that the list has to cut somewhere", 9, 8, 15, 59.9, 9800000,
          { "Vocal (dry).wav" }, false },
        { "Warm-up scales", 12, 7, 30, 96.0, 18000000, { "Mix.wav", "Vocal (processed).wav" }, true },
        { "Duet rehearsal", 20, 21, 5, 301.0, 51000000, { "Mix.wav", "Vocal (processed).wav", "Backing.wav" }, true },
    };
    const auto root = getRecordingsFolder();
    std::vector<RecordingsBrowser::TakeEntry> list;
    // A count above the table's size is cut to it, and 0 gives an empty list without creating a
    // folder.
    for (int i = 0; i < juce::jmin (count, (int) std::size (all)); ++i)
    {
        const auto& f = all[i];
        RecordingsBrowser::TakeEntry e;
        e.folder = root.getChildFile (juce::String::fromUTF8 (f.name));
        e.name = e.folder.getFileName();
        // The day comes from the page's clock and the time of day from the table. A take from 1
        // day ago at 23:59 is thus dated yesterday 23:59, whatever hour the clock shows.
        const auto day = ctx.now - juce::RelativeTime::days (f.daysAgo);
        e.timeMs = juce::Time (day.getYear(), day.getMonth(), day.getDayOfMonth(), f.hour, f.minute).toMilliseconds();
        e.seconds = f.seconds;
        e.totalBytes = f.bytes;
        e.hasSettings = f.settings;
        e.folder.createDirectory();
        // Take 0 starts at seed 1, take 1 at 8, take 2 at 15. No take has more than four stems, so
        // two takes never share a seed and their waveforms differ.
        int seed = i * 7 + 1;
        for (const char* s : f.stems)
        {
            const auto file = e.folder.getChildFile (s);
            // Files that exist are kept, so pages built later do not write them again. The seed
            // moves on just when a file is written.
            if (! file.existsAsFile())
                gallery::writeSungLine (file, 8.0, seed++);
            e.stems.add (file);
        }
        list.push_back (std::move (e));
    }
    return list;
}

// The constructor uses the scene for the takes and the playback; afterShown uses it for the rename
// and the delete question.
enum class Scene
{
    empty,
    one,
    manyPlaying,
    renaming,
    deleting
};

class BrowserPage : public juce::Component
{
public:
    BrowserPage (const gallery::Context& ctx, Scene scene) : lf (ctx.lookAndFeel)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        // No host prepares the processor here, so the player gets its sample rate and block size
        // by hand before a stem is loaded.
        processor->takePlayer.prepare (48000.0, 512);
        browser = std::make_unique<RecordingsBrowser> (*processor, lf, juce::File());
        const auto now = ctx.now.toMilliseconds();
        // The browser's clock stands at the same moment from which the takes were dated, so the
        // ages shown agree with the table. The lambda keeps the number and not the context.
        browser->clock = [now] { return now; };
        browser->stopTimer();
        const int count = scene == Scene::empty ? 0 : scene == Scene::one ? 1 : 6;
        // The second argument is the selected take: -1 for the empty list, 1 for the playing
        // scene, otherwise 0.
        browser->showTakes (fixtureTakes (ctx, count), count > 0 ? (scene == Scene::manyPlaying ? 1 : 0) : -1);
        if (scene == Scene::manyPlaying)
        {
            // The stem is loaded before the position is set and playback starts. 3.1 seconds lies
            // well inside the 8 seconds of the written file.
            browser->loadStem (1, false);
            processor->takePlayer.setPosition (3.1);
            processor->takePlayer.play();
        }
        addAndMakeVisible (*browser);
        // The parameter hides the member of the same name, so the member keeps its default until
        // this line; afterShown reads the member.
        this->scene = scene;
    }

    ~BrowserPage() override
    {
        browser.reset();
        processor.reset();
    }

    void resized() override
    {
        if (! atMinimum)
            return browser->setBounds (getLocalBounds());
        // The smallest size the modal allows; the page is as wide as the wider language's minimum.
        const auto [w, h] = browser->minimumContentSize();
        // A minimum width of 728 still gives 765 on a page of that width, while the height is the
        // minimum itself, whatever the page's height.
        browser->setBounds (0, 0, juce::jmax (w, getWidth()), h);
    }

    // Has to be set before the page gets its size, as resized reads it. The constructor sets no
    // size of its own, which leaves browserPage time to do so.
    bool atMinimum = false;

    void afterShown()
    {
        if (scene == Scene::renaming)
        {
            browser->startRename();
            // The text goes in after startRename has opened the editor, and without a
            // notification, so it does not count as typing.
            browser->getRenameEditor().setText (juce::String::fromUTF8 ("Trống Cơm (final)"), juce::dontSendNotification);
        }
        else if (scene == Scene::deleting)
        {
            browser->confirmDelete (1);
        }
    }

private:
    ModernLookAndFeel& lf;
    Scene scene = Scene::empty;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<RecordingsBrowser> browser;
};

gallery::Page browserPage (const gallery::Context& ctx, Scene scene, bool atMinimum = false)
{
    // The type stays BrowserPage until the flag is set and the raw pointer is taken. The result
    // then owns the page, which keeps the pointer in the lambda valid.
    auto page = std::make_unique<BrowserPage> (ctx, scene);
    page->atMinimum = atMinimum;
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw] { raw->afterShown(); };
    return result;
}
} // namespace

MIREL_GALLERY_PAGE ("recordings/empty", 800, 590) { return browserPage (ctx, Scene::empty); }
MIREL_GALLERY_PAGE ("recordings/one-take", 800, 590) { return browserPage (ctx, Scene::one); }
MIREL_GALLERY_PAGE ("recordings/many-playing", 800, 590) { return browserPage (ctx, Scene::manyPlaying); }
// The height a modal gives the list on a 1280 x 800 screen at the 112 % text size.
MIREL_GALLERY_PAGE ("recordings/many-playing-1280x800", 820, 544) { return browserPage (ctx, Scene::manyPlaying); }
MIREL_GALLERY_PAGE ("recordings/renaming", 800, 590) { return browserPage (ctx, Scene::renaming); }
MIREL_GALLERY_PAGE ("recordings/delete-dialog", 800, 590) { return browserPage (ctx, Scene::deleting); }
// The smallest page the modal allows: 765 x 480 in English, 728 wide in Vietnamese.
MIREL_GALLERY_PAGE ("recordings/many-minimum", 765, 480) { return browserPage (ctx, Scene::manyPlaying, true); }
MIREL_GALLERY_PAGE ("recordings/tall", 800, 1070) { return browserPage (ctx, Scene::one); }
