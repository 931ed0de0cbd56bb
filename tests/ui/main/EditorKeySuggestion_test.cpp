// The strip over the music key cell: what it lays out for a singer and a cell width, the chip's
// text, its fade and ring on the strip's clock, clicks before the first paint, and applying the
// suggestion to "MUSIC_TRANSPOSE" with its toast, on a real "voice_profiles.json".
#include "ui/main/PluginEditor.h"

#include "MessagePump.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "SyntheticMouse.h"
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "XServerWithWindowManager.h"
#include "I18n.h"
#include "ui/StudioToast.h"
#include "ui/TextMeasure.h"

#include <gtest/gtest.h>

using Editor = LarimonAudioProcessorEditor;
using Rect = juce::Rectangle<int>;

namespace
{
// Expected widths in the tests are this measurement plus a fixed padding, so the 10.5 bold font
// has to match the one the strip lays its text out with.
int width (const juce::String& s) { return textmeasure::width (s, juce::Font (10.5f, juce::Font::bold)); }

float transpose (LarimonAudioProcessor& p) { return p.parameters.getRawParameterValue (ParamIDs::MUSIC_TRANSPOSE)->load(); }

// Replaces the stored singers and makes the first one, "s1", the main singer, or none when the
// list is empty. A processor that already exists needs reloadSingers() afterwards to pick the
// change up. A failed save ends only this helper, not the test that called it.
void writeSingers (const juce::StringArray& names)
{
    VoiceProfiles store;
    for (int i = 0; i < names.size(); ++i)
        store.singers.push_back ({ "s" + juce::String (i + 1), names[i], { 55.0f, 79.0f }, { 60.0f, 74.0f }, 0 });
    store.main = names.isEmpty() ? juce::String() : "s1";
    ASSERT_TRUE (store.save (voiceProfilesFile()));
}

// Paints the strip alone onto a cleared, transparent image in editor coordinates, so alpha 0 at a
// pixel means the strip drew nothing there. Painting also moves the strip's animation state on,
// which is why some tests call this and ignore the image.
juce::Image render (Editor& e)
{
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    juce::Graphics g (image);
    e.paintKeyStrip (g);
    return image;
}

struct KeyStripTest : ::testing::Test
{
    void SetUp() override
    {
        i18n::setLanguage (true);
        writeSingers ({ "Anna" });
        processor = ProcessorHarness::make();
        processor->stopTimer(); // the suggestion is set by hand here
        clock = 100000.0;
    }
    void TearDown() override
    {
        // The editor holds a reference to the processor and its clock reads this fixture, so it
        // has to go first.
        editor.reset();
        processor.reset();
        mireltest::runMessageLoopFor (10);
    }
    // The test clock goes in before the resize that lays the strip out. On a second call the new
    // editor is built before the old one is destroyed, and references from the earlier call then
    // dangle.
    Editor& open (int width = 1160)
    {
        editor = std::make_unique<Editor> (*processor, Editor::Context { false, false });
        editor->keyStrip().clock = [this] { return clock; };
        editor->setSize (width, editor->getHeight());
        return *editor;
    }
    // Changes only the processor's state. Chip bounds stay as they were until the strip is laid
    // out again, while applyKeySuggestion() uses the new value at once.
    void suggest (int semitones, int source = 2)
    {
        processor->keyFit.suggestion = { true, semitones };
        processor->keyFit.suggestionSource = source;
    }
    // getUnion leaves empty rectangles out, so an absent chip doesn't stretch the result to the
    // origin, and the result is empty only when all three parts are.
    Rect strip() const
    {
        const auto& L = editor->getLayout();
        return editor->musicKeyCaption().getUnion (L.singerButton).getUnion (L.keySuggestionsButton);
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
    // In milliseconds. Tests advance it by hand, so fades and rings need no real waiting.
    double clock = 0.0;
};
} // namespace

TEST_F (KeyStripTest, WithoutAnActiveSingerNothingIsDrawnOrHit)
{
    writeSingers ({});
    processor->reloadSingers();
    // With a suggestion pending, an empty strip can only come from having no singer.
    suggest (2);
    auto& e = open();
    const auto cell = e.getLayout().musicKeyCell;
    ASSERT_FALSE (cell.isEmpty());
    EXPECT_TRUE (strip().isEmpty());

    const auto image = render (e);
    // The strip is 14 pixels high and centred on the cell's top edge, so these 28 rows cover its
    // place with 7 spare on either side.
    for (int y = cell.getY() - 14; y < cell.getY() + 14; ++y)
        for (int x = cell.getX(); x < cell.getRight(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    bool menuShown = false;
    // Stands in for the real menu, so a click that got through would be recorded instead of
    // opening one.
    e.keyStrip().showMenu = [&] (const ChoiceMenu&, std::function<void (int)>) { menuShown = true; };
    const auto top = juce::Point<int> (cell.getCentreX(), cell.getY());
    EXPECT_FALSE (e.isClickableAt (top));
    e.mouseDown (mireltest::mouseAt (e, top));
    EXPECT_FALSE (menuShown);
    EXPECT_EQ (transpose (*processor), 0.0f);
}

TEST_F (KeyStripTest, ANarrowingCellDropsTheNameThenTheCaptionAndKeepsTheChip)
{
    const juce::String longName = juce::String::fromUTF8 ("Nguyễn Thị Thanh Hương");
    for (const bool withSuggestion : { false, true })
        for (const auto& name : { juce::String ("An"), longName })
        {
            writeSingers ({ name });
            processor->reloadSingers();
            processor->keyFit.suggestion = {};
            if (withSuggestion)
                suggest (-3);
            bool sawFull = false, sawIconName = false, sawIconsOnly = false;
            auto& e = open (2000); // its look-and-feel chooses the typeface measured below
            const int caption = width (TRANS ("Change music key for"));
            // The chip shows half the semitone count, so -3 reads "-1.5". Without a suggestion its
            // width must be exactly 0.
            const int chip = withSuggestion ? width ("Suggested -1.5") + 33 : 0;
            e.setResizeLimits (100, 100, 4000, 4000);
            // The same editor is narrowed in 8 pixel steps, so each width is reached by a resize
            // and not by a fresh layout.
            for (int w = 2000; w >= 560; w -= 8)
            {
                e.setSize (w, e.getHeight());
                const auto& L = e.getLayout();
                const auto cap = e.musicKeyCaption(), button = L.singerButton, chipRect = L.keySuggestionsButton;
                SCOPED_TRACE (name + " at " + juce::String (w) + " cell " + L.musicKeyCell.toString());
                for (const auto& r : { cap, button })
                {
                    EXPECT_EQ (r.getY(), L.musicKeyCell.getY() - 7);
                    EXPECT_EQ (r.getHeight(), 14);
                }
                EXPECT_EQ (chipRect.getWidth(), chip);
                EXPECT_EQ (button.getX(), cap.getRight());
                if (withSuggestion)
                {
                    EXPECT_EQ (chipRect.getX(), button.getRight());
                }
                // Caption, button and chip are centred on the cell as one block; the tolerance of
                // 1 allows for halving an odd width in whole pixels.
                EXPECT_NEAR (cap.getX() + (cap.getWidth() + button.getWidth() + chip) / 2.0, L.musicKeyCell.getCentreX(), 1.0);

                // A shown name takes its text plus 44 and the bare button 38, so even a very short
                // name can't be mistaken for the icon alone. The caption works alike with 25 and
                // 21.
                const bool nameShown = button.getWidth() == width (name) + 44;
                const bool captionShown = cap.getWidth() == caption + 25;
                EXPECT_TRUE (nameShown || button.getWidth() == 38);
                EXPECT_TRUE (captionShown || cap.getWidth() == 21);
                EXPECT_FALSE (nameShown && ! captionShown) << "the name goes first";
                sawFull |= captionShown;
                // As a name without its caption is rejected above, a difference here means the
                // caption is shown and the name has gone.
                sawIconName |= nameShown != captionShown;
                sawIconsOnly |= ! nameShown && ! captionShown;
            }
            EXPECT_TRUE (sawFull);
            // A two-letter name may still fit at the narrowest width, so only the long one has to
            // pass through every stage.
            if (name == longName)
            {
                EXPECT_TRUE (sawIconName && sawIconsOnly) << "the sweep narrows the cell far enough";
            }
        }
}

TEST_F (KeyStripTest, ApplyingSetsTheClampedTransposeAndToastsTheSingersName)
{
    // The text shows half of the unclamped suggestion, while the parameter gets the full count
    // limited to -12..12: 30 reads "+15" but sets 12, and -19 reads "-9.5" but sets -12.
    struct Row
    {
        int semitones;
        const char* shown;
        float transpose;
    };
    const Row rows[] = { { 3, "+1.5", 3.0f }, { -2, "-1", -2.0f }, { -1, "-0.5", -1.0f }, { 0, "0", 0.0f },
                         { 30, "+15", 12.0f }, { -19, "-9.5", -12.0f } };
    auto& e = open();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.semitones);
        suggest (row.semitones);
        // The chip's width follows its text, so it has to be laid out again for each row.
        e.layoutKeyStrip();
        EXPECT_EQ (e.getLayout().keySuggestionsButton.getWidth(), width (juce::String ("Suggested ") + row.shown) + 33);
        e.applyKeySuggestion();
        EXPECT_EQ (transpose (*processor), row.transpose);
        auto& toast = StudioToast::state();
        // Taken after the suggestion is applied and held while the shared toast is read.
        const juce::ScopedLock sl (toast.lock);
        EXPECT_EQ (toast.current.kind, StudioToast::done);
        EXPECT_EQ (toast.current.title, "Beat moved to suit Anna");
        EXPECT_EQ (toast.current.message,
                   juce::String ("Transpose ") + row.shown + ". Use - / + if you'd like it a little different.");
    }

    // Without a suggestion nothing changes.
    processor->keyFit.suggestion = {};
    // 4 differs from both 0 and the -12 left by the last row, so a reset or a repeated apply would
    // show.
    e.setMusicTranspose (4);
    e.applyKeySuggestion();
    EXPECT_EQ (transpose (*processor), 4.0f);

    for (auto [asked, kept] : { std::pair { 13, 12 }, { -40, -12 }, { 7, 7 }, { -12, -12 } })
    {
        e.setMusicTranspose (asked);
        EXPECT_EQ (transpose (*processor), (float) kept) << asked;
    }
}

TEST_F (KeyStripTest, ClicksHitTheStripBeforeTheFirstPaint)
{
    suggest (4);
    auto& e = open(); // laid out, never painted
    const auto& L = e.getLayout();
    ASSERT_FALSE (L.keySuggestionsButton.isEmpty());
    e.mouseDown (mireltest::mouseAt (e, L.keySuggestionsButton.getCentre()));
    EXPECT_EQ (transpose (*processor), 4.0f);

    juce::String menuTitle;
    // Keeps only the title, which is enough to tell that the singer button was hit and not the
    // chip.
    e.keyStrip().showMenu = [&] (const ChoiceMenu& menu, std::function<void (int)>) { menuTitle = menu.title; };
    e.mouseDown (mireltest::mouseAt (e, L.singerButton.getCentre()));
    EXPECT_EQ (menuTitle, "Singer");
}

TEST_F (KeyStripTest, AKaraokeLibrarySongTakesTheSuggestionUnlessAnAdPlays)
{
    auto& e = open();
    e.openKaraokeWindow();
    auto* karaoke = e.getKaraokeWindow();
    ASSERT_NE (karaoke, nullptr);
    auto* content = karaoke->getContent();
    ASSERT_NE (content, nullptr);
    // A reference into the library, so each case sees directly what applying did to the stored
    // song.
    auto& song = content->library.songFor ({ "dQw4w9WgXcQ", "Song", "Channel", 0.0 });
    const struct
    {
        const char* name;
        juce::String currentId;
        bool ad;
        bool songTakesIt;
    } cases[] = {
        { "no song playing", {}, false, false },
        { "library song", "dQw4w9WgXcQ", false, true },
        { "advertisement", "dQw4w9WgXcQ", true, false },
        { "song not in the library", "aaaaaaaaaaa", false, false },
    };
    // Raised before each use, giving 2, 3, 4 and 5. As no value repeats, a transpose left over
    // from an earlier case can't satisfy a later one.
    int semitones = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        song.transpose = 0;
        content->currentSongId = c.currentId;
        content->adPlaying = c.ad;
        suggest (++semitones);
        e.applyKeySuggestion();
        EXPECT_EQ (song.transpose, c.songTakesIt ? semitones : 0);
        if (! c.songTakesIt)
        {
            EXPECT_EQ (transpose (*processor), (float) semitones);
        }
    }
    content->currentSongId.clear();
}

// A first chip fades in over 0.3 s with no ring; a changed one rings for 1.2 s; one that comes
// back after none was shown fades in again.
TEST_F (KeyStripTest, TheChipFadesInAndRingsOnAChange)
{
    auto& e = open();
    suggest (2);
    e.layoutKeyStrip();
    const auto chip = e.getLayout().keySuggestionsButton;
    // Four pixels in from the chip's left edge, where the colour follows the fade.
    const auto inside = chip.getCentre().withX (chip.getX() + 4);
    // The ring's band right of the chip, outside the strip's outline.
    const auto ringPoint = juce::Point<int> (chip.getRight() + 2, chip.getCentreY());

    // The fade starts at this first paint, not when the suggestion was set.
    const auto first = render (e);
    EXPECT_EQ (e.shownSuggestion(), 2);
    EXPECT_TRUE (e.keyStrip().animating);
    EXPECT_EQ (first.getPixelAt (ringPoint.x, ringPoint.y).getAlpha(), 0) << "no ring on a first appearance";
    // Halfway through the 300 ms fade; the next step brings it to 350 ms, past the end.
    clock += 150.0;
    const auto half = render (e);
    clock += 200.0;
    const auto settled = render (e);
    EXPECT_FALSE (e.keyStrip().animating);
    EXPECT_NE (first.getPixelAt (inside.x, inside.y), half.getPixelAt (inside.x, inside.y));
    EXPECT_NE (half.getPixelAt (inside.x, inside.y), settled.getPixelAt (inside.x, inside.y));
    clock += 500.0;
    EXPECT_EQ (render (e).getPixelAt (inside.x, inside.y), settled.getPixelAt (inside.x, inside.y));

    // The semitones stay at 2, so a new source alone is enough to count as a change and start the
    // ring.
    suggest (2, 1); // the source changed
    const auto ringing = render (e);
    EXPECT_TRUE (e.keyStrip().animating);
    EXPECT_GT (ringing.getPixelAt (ringPoint.x, ringPoint.y).getAlpha(), 0);
    clock += 1100.0;
    // The comma paints first, as the flag is only brought up to date by painting. At 1100 ms the
    // 1200 ms ring is still running; 150 ms later it is over.
    EXPECT_TRUE ((render (e), e.keyStrip().animating));
    clock += 150.0;
    const auto after = render (e);
    EXPECT_FALSE (e.keyStrip().animating);
    EXPECT_EQ (after.getPixelAt (ringPoint.x, ringPoint.y).getAlpha(), 0);

    processor->keyFit.suggestion = {};
    render (e);
    // 32767 stands for no suggestion shown. The paint above has to happen for the strip to notice
    // the gap; otherwise -2 would count as a change from 2 and ring.
    EXPECT_EQ (e.shownSuggestion(), 32767);
    suggest (-2);
    // Far longer than the fade, yet the chip still animates, because its time counts from the
    // paint that first shows it.
    clock += 5000.0;
    const auto back = render (e);
    EXPECT_TRUE (e.keyStrip().animating) << "fades in again";
    EXPECT_EQ (back.getPixelAt (ringPoint.x, ringPoint.y).getAlpha(), 0);
}
