// Gallery pages of the settings panel and the About page.

#include "Gallery.h"

#include "ui/AboutPage.h"
#include "I18n.h"
#include "ui/KitDrawing.h"
#include "ui/KitText.h"
#include "ui/SettingsPanel.h"

namespace
{
using Kind = SettingsPanel::RowKind;

// Translates the title and description at run time. Callers wrap their literals in NEEDS_TRANS,
// which returns them unchanged and only marks them for translation. With no description the field
// stays empty.
SettingsPanel::Row makeRow (int id, Kind kind, int icon, const char* title, const char* description = nullptr)
{
    SettingsPanel::Row r;
    r.id = id;
    r.kind = kind;
    r.icon = icon;
    r.title = TRANS (title);
    if (description != nullptr)
        r.description = TRANS (description);
    return r;
}

AboutPage::Info aboutInfo()
{
    AboutPage::Info info;
    info.version = JUCE_APPLICATION_VERSION_STRING;
    info.platform = "Linux";
    info.publisher = "Mirel Media Company Limited";
    info.notice = TRANS ("Free for personal livestreams. Shows with a paid audience need a licence: write to the publisher before the event.");
    // A callback, not a text, so the translation is looked up each time it is asked for.
    info.statusText = [] { return TRANS ("Up to date"); };
    return info;
}

// Builds a general tab with one row or more for each look the panel has to draw, a short audio tab
// and an About tab. The result holds a reference to lf through the About callback, so lf must
// outlive the tabs.
std::vector<SettingsPanel::Tab> fixtureTabs (ModernLookAndFeel& lf)
{
    SettingsPanel::Tab general { TRANS ("General"), 3, {}, {} };
    auto& rows = general.rows;

    rows.push_back (makeRow (1, Kind::dropdown, 38, NEEDS_TRANS ("Listen on"), NEEDS_TRANS ("You hear yourself with the effects")));
    // Here and below, rows.back() is the row just pushed, so these lines must stay right after
    // their push_back. Keeping a reference to a row instead would break when the vector grows.
    rows.back().valueText = TRANS ("Headphones");
    rows.push_back (makeRow (2, Kind::dropdown, 0, NEEDS_TRANS ("Microphone"),
                             NEEDS_TRANS ("The device Mirel listens to for your voice. Pick the microphone you sing into, not the virtual cable that carries the music.")));
    rows.push_back (makeRow (3, Kind::segmented, 144, NEEDS_TRANS ("Interface size")));
    rows.back().options = { TRANS ("Small"), TRANS ("Medium"), TRANS ("Large") };
    // Zero-based, so this selects "Medium".
    rows.back().selectedIndex = 1;
    rows.push_back (makeRow (4, Kind::slider, 35, NEEDS_TRANS ("Monitor level"), NEEDS_TRANS ("How loud you hear yourself.")));
    // The position and its text are separate fields; 0.7 and "70%" have to be changed together.
    rows.back().value = 0.7f;
    rows.back().valueText = "70%";
    rows.push_back (makeRow (5, Kind::info, 57, NEEDS_TRANS ("Sample rate")));
    rows.back().valueText = "48 kHz";
    rows.push_back (makeRow (6, Kind::action, 124, NEEDS_TRANS ("Open the guide"), NEEDS_TRANS ("Step-by-step pages for every part of the studio.")));
    rows.back().external = true;
    rows.push_back (makeRow (7, Kind::action, 116, NEEDS_TRANS ("Pair a phone"), NEEDS_TRANS ("Available once the phone app is installed.")));
    rows.back().enabled = false;
    rows.push_back (makeRow (8, Kind::action, 68, NEEDS_TRANS ("Restore factory settings"), NEEDS_TRANS ("Removes your presets, takes and settings.")));
    rows.back().danger = true;
    rows.push_back (makeRow (9, Kind::themeGrid, 84, NEEDS_TRANS ("Theme")));
    rows.back().heightUnits = 4;
    // One card for each built-in theme, so the grid grows with the presets. The selected index 2
    // set after the loop counts on at least three of them.
    for (auto& preset : theme::presets())
        rows.back().cards.push_back ({ TRANS (preset.name), preset.palette });
    rows.back().selectedIndex = 2;
    rows.push_back (makeRow (10, Kind::links, 0, NEEDS_TRANS ("Need help? Read more:")));
    rows.back().options = { TRANS ("Guides"), TRANS ("Terms of use"), TRANS ("Privacy policy") };

    SettingsPanel::Tab audio { TRANS ("Audio settings"), 38, {}, {} };
    audio.rows.push_back (makeRow (20, Kind::action, 37, NEEDS_TRANS ("Audio Routing"), NEEDS_TRANS ("Where the voice, the music and the livestream go.")));
    // This tab has no rows; it supplies a callback that builds a new page on each call.
    SettingsPanel::Tab about { TRANS ("About"), 57, {}, [&lf] { return std::make_unique<AboutPage> (lf, aboutInfo()); } };
    // The order sets the section numbers used by the pages below: 0 general, 1 audio, 2 About.
    return { general, audio, about };
}

// Stands in for a drill-down page: a card with a short text.
class SampleSubPage : public juce::Component
{
public:
    // Sets its own size up front, so it has bounds before any parent lays it out.
    explicit SampleSubPage (ModernLookAndFeel& l) : lf (l) { setSize (600, 190); }

    void paint (juce::Graphics& g) override
    {
        drawCard (g, lf.palette, getLocalBounds().toFloat(), 12.0f);
        auto area = getLocalBounds().reduced (20).toFloat();
        mrlive::kit::drawText (g, TRANS ("Choose where the voice, the music and the livestream mix go. Changes apply at once."),
                               juce::Font (13.5f), lf.palette.textSecondary, area.removeFromTop (40.0f), juce::Justification::topLeft);
        // Each line takes 44 px and its box is 4 px smaller at top and bottom, which gives boxes
        // of 36 px with 8 px between them. Text and rows use 40 + 2 * 44 = 128 of the 150 px
        // inside the padding.
        for (auto* line : { NEEDS_TRANS ("Microphone → Voice effects → Livestream"), NEEDS_TRANS ("Livestream output: off") })
        {
            auto row = area.removeFromTop (44.0f);
            g.setColour (lf.palette.comboBg);
            g.fillRoundedRectangle (row.reduced (0.0f, 4.0f), 8.0f);
            mrlive::kit::drawText (g, TRANS (line), juce::Font (13.5f, juce::Font::bold), lf.palette.textPrimary,
                                   row.reduced (14.0f, 0.0f), juce::Justification::centredLeft);
        }
    }

private:
    ModernLookAndFeel& lf;
};

// The About page at a fixed width inside a margin; the page sets its own height.
class AboutFrame : public juce::Component
{
public:
    // The width is the caller's choice, while the height is read back from the page.
    AboutFrame (ModernLookAndFeel& lf, int width) : page (lf, aboutInfo())
    {
        addAndMakeVisible (page);
        page.setBounds (24, 24, width, page.getHeight());
    }

    // Places the page again with its current size and ignores the frame's own, so a different
    // frame size never changes the text wrapping under test.
    void resized() override { page.setBounds (24, 24, page.getWidth(), page.getHeight()); }

    AboutPage page;
};
// A still picture: the half-second reload would grow the panel to its tallest section.
std::unique_ptr<SettingsPanel> stillPanel (ModernLookAndFeel& lf, int section)
{
    // The panel gets a callback that builds the tabs, not a finished list. It captures lf by
    // reference, so the look-and-feel must outlive the panel.
    auto panel = std::make_unique<SettingsPanel> (lf, [&lf] { return fixtureTabs (lf); }, section);
    panel->stopTimer();
    return panel;
}
} // namespace

MIREL_GALLERY_PAGE ("settings/panel", 920, 944)
{
    auto& lf = ctx.lookAndFeel;
    return stillPanel (lf, 0);
}

MIREL_GALLERY_PAGE ("settings/sub-page", 920, 250)
{
    auto& lf = ctx.lookAndFeel;
    // Section 1 is the audio tab, whose single row has the same title as the sub-page opened next.
    auto panel = stillPanel (lf, 1);
    // Ownership of the sub-page passes to the panel.
    panel->showSubPage (TRANS ("Audio Routing"), std::make_unique<SampleSubPage> (lf));
    return panel;
}

MIREL_GALLERY_PAGE ("settings/about-section", 920, 600)
{
    auto& lf = ctx.lookAndFeel;
    return stillPanel (lf, 2);
}

// 748 is the page width of 700 plus the 24 px margin on both sides; the narrow page below follows
// the same sum, 420 + 48 = 468.
MIREL_GALLERY_PAGE ("about/wide", 748, 580)
{
    return std::make_unique<AboutFrame> (ctx.lookAndFeel, 700);
}

// Taller than the wide page although the content is the same, because narrower text wraps into
// more lines.
MIREL_GALLERY_PAGE ("about/narrow", 468, 610)
{
    return std::make_unique<AboutFrame> (ctx.lookAndFeel, 420);
}
