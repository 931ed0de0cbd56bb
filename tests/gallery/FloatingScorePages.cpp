// Gallery pages of scoring outside the karaoke window: the floating score card in its live and
// result modes, and the score menu of the main window.

#include "Gallery.h"

#include "MenuWindows.h"
#include "PluginProcessor.h"
#include "karaoke/LiveScorer.h"
#include "karaoke/ui/FloatingScoreWindow.h"
#include "karaoke/ui/ScoreHub.h"
#include "ScoredProcessor.h"
#include "support/SyntheticMouse.h"

namespace
{
constexpr double galleryNowMs = 100000.0;

// Filled by position in the page below. A remark that is set puts the card in result mode; without
// one, total and corrected go unused. An empty shoutKind leaves the card without a shout.
struct CardState
{
    bool sung = false;                     // marked windows, a key and a combo
    juce::String shoutKind, shoutLabel;    // a live shout, when set
    double shoutAge = 0.0;                 // seconds
    juce::String remark;                   // result mode, when set
    float total = 0.0f, corrected = 0.0f;
    bool hovered = false;
};

// One card over a processor of its own, drawn still at the gallery's clock.
class CardView : public juce::Component
{
public:
    // The card is built from the scorer and processor in parts, so parts is made first. The card
    // is then stopped and given the fixed clock before any state is set, so the times written
    // below are compared with the same 100000 ms.
    CardView (ModernLookAndFeel& lf, const CardState& s) : parts (s.sung, galleryNowMs)
    {
        card = std::make_unique<karaokescore::FloatingScoreWindow> (lf, *parts.scorer, *parts.processor);
        card->stopTicking();
        card->clock = [] { return galleryNowMs; };
        card->songTitle = TRANS ("Song at %t%").replace ("%t%", "20:30");
        if (s.shoutKind.isNotEmpty())
        {
            card->setShout ({ s.shoutKind, s.shoutLabel, juce::String::fromUTF8 ("Giữ hơi thật đẹp!") });
            // Written after setShout so that this age is the one that counts: 4.25 s puts the
            // shout at 95750 ms.
            card->shoutTimeMs = galleryNowMs - s.shoutAge * 1000.0;
        }
        if (s.remark.isNotEmpty())
        {
            karaokescore::SongScore score;
            score.valid = true;
            score.total = s.total;
            // The grade comes from the plain total, not the corrected one: 78.4 with 81.2 is
            // graded on 78.4.
            score.gradeIndex = karaokescore::gradeIndexForScore (s.total);
            score.correctedTotal = s.corrected;
            score.maxCombo = 12;
            card->showResult (score, s.remark);
            card->resultShownMs = galleryNowMs - 2000.0; // the count-up is over
            card->resultSecondsLeft = 17.0;
        }
        addAndMakeVisible (*card);
        // Read once the shout or result is in place, so the view takes the size the card ended up
        // with; the sheet stacks the views by that height.
        setSize (card->getWidth(), card->getHeight());
        // The real pointer is parked away from the page, so the hover is a made-up mouse move,
        // halfway across the card and 40 down.
        if (s.hovered)
            card->mouseMove (mireltest::mouseAt (*card, { card->getWidth() / 2, 40 }));
    }

    ~CardView() override { card.reset(); }

private:
    gallery::ScoredProcessor parts;
    std::unique_ptr<karaokescore::FloatingScoreWindow> card;
};

// Live cards down the left, result cards down the right.
class FloatingCardSheet : public juce::Component
{
public:
    FloatingCardSheet (ModernLookAndFeel& lf, const ThemePalette& palette, std::vector<CardState> live, std::vector<CardState> results)
        : background (palette.windowBgTop)
    {
        for (const auto& s : live)
            addAndMakeVisible (*left.emplace_back (std::make_unique<CardView> (lf, s)));
        for (const auto& s : results)
            addAndMakeVisible (*right.emplace_back (std::make_unique<CardView> (lf, s)));
    }

    void paint (juce::Graphics& g) override { g.fillAll (background); }

    // Runs when the page window gives the sheet its bounds. The views keep the size they were
    // built with and are only placed: with heights of 100 the tops are 12, 124 and 236. The right
    // column starts 16 beyond the live cards' width.
    void resized() override
    {
        const auto column = [] (std::vector<std::unique_ptr<CardView>>& views, int x) {
            int y = 12;
            for (auto& v : views)
            {
                v->setTopLeftPosition (x, y);
                y += v->getHeight() + 12;
            }
        };
        column (left, 12);
        column (right, 12 + karaokescore::FloatingScoreWindow::liveWidth + 16);
    }

private:
    juce::Colour background;
    std::vector<std::unique_ptr<CardView>> left, right;
};

// The main window stand-in the menu opens from, with a hub of its own.
class MenuHost : public juce::Component
{
public:
    // extraStyles styles of the user's lengthen the menu past the screen's height.
    MenuHost (ModernLookAndFeel& lf, const ThemePalette& palette, int extraStyles = 0) : background (palette.windowBgTop)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer();
        // A copy is changed and handed back through the setter before the hub is built, so the hub
        // starts with scoring on.
        auto s = processor->scoreSettings;
        s.enabled = true;
        s.overlayOn = false;
        processor->setScoreSettings (s);
        hub = std::make_unique<karaokescore::ScoreHub> (*processor, lf, *this);
        // A reference into the hub's scorer, so the added styles (mine1 to mine8 for 8 extras) are
        // there when the menu is built.
        auto& styles = hub->liveScorer.remarks.styles;
        for (int i = 1; i <= extraStyles; ++i)
            styles.push_back ({ "mine" + juce::String (i), juce::String::fromUTF8 ("Phong cách riêng ") + juce::String (i),
                                juce::String::fromUTF8 ("lời nhận xét của bạn") });
    }

    // The hub was built on the processor, so it goes first.
    ~MenuHost() override
    {
        hub.reset();
        processor.reset();
    }

    void paint (juce::Graphics& g) override { g.fillAll (background); }

    // The menu is anchored in screen coordinates, so the host must be on the screen: that is why
    // the pages call this from afterShown and not while building. With the host at 0, 0 the anchor
    // is a 120 by 28 area at 24, 12.
    void openMenu() { hub->buildSettingsSection (getScreenBounds().withSize (120, 28).translated (24, 12), this); }

private:
    juce::Colour background;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<karaokescore::ScoreHub> hub;
};
} // namespace

// Taller than the gallery's screen, which works because the picture is a snapshot of the
// components and is not read from the screen.
MIREL_GALLERY_PAGE ("score/floating", 784, 1108)
{
    const auto oneLine = juce::String::fromUTF8 ("Hát tròn vành, cả phòng vỗ tay!");
    const auto sixLines = juce::String::fromUTF8 (
        "Dòng một của lời khen dài\nDòng hai vẫn còn khen\nDòng ba hát hay quá\nDòng bốn giữ nhịp tốt\n"
        "Dòng năm hơi thở đẹp\nDòng sáu hẹn lần sau");
    std::vector<CardState> live { CardState {} };
    const std::pair<const char*, juce::String> kinds[] { { "perfect", TRANS ("Perfect") }, { "good", TRANS ("Great") },
                                                         { "ok", TRANS ("Okay") },           { "miss", TRANS ("Missed") },
                                                         { "combo", TRANS ("Combo") },       { "high", TRANS ("High note") },
                                                         { "challenge", juce::String::fromUTF8 ("Thử thách") } };
    // Fully visible for 4 s, then fading out by 5 s.
    const double ages[] { 0.0, 1.5, 3.0, 4.0, 4.25, 4.5, 4.75 };
    // Kinds and ages pair up by index, so a new kind needs an age too. With the plain card in
    // front this makes eight live cards, the last three a quarter, a half and three quarters
    // through the fade.
    for (size_t i = 0; i < std::size (kinds); ++i)
        live.push_back ({ true, kinds[i].first, kinds[i].second, ages[i], {}, 0.0f, 0.0f, false });
    std::vector<CardState> results {
        { true, {}, {}, 0.0, oneLine, 78.4f, 81.2f, false },
        { true, {}, {}, 0.0, sixLines, 88.0f, 88.2f, false },
        { true, {}, {}, 0.0, oneLine, 66.0f, 70.0f, true },
        { true, {}, {}, 0.0, oneLine, 98.0f, 99.0f, false },
    };
    return std::make_unique<FloatingCardSheet> (ctx.lookAndFeel, ctx.palette, live, results);
}

MIREL_GALLERY_PAGE ("score/menu", 640, 800)
{
    auto host = std::make_unique<MenuHost> (ctx.lookAndFeel, ctx.palette);
    // Taken before the move. The host itself stays where it is while its ownership passes to the
    // page and then to the page window, so raw still holds when afterShown runs.
    auto* raw = host.get();
    gallery::Page page (std::move (host));
    page.afterShown = [raw] { raw->openMenu(); };
    // A capture that finds no window fails the page; the menu is not silently left out of the
    // picture.
    page.capture = [] { return mireltest::openMenuWindow(); };
    return page;
}

MIREL_GALLERY_PAGE ("score/menu-columns", 1240, 800)
{
    auto host = std::make_unique<MenuHost> (ctx.lookAndFeel, ctx.palette, 8);
    auto* raw = host.get();
    gallery::Page page (std::move (host));
    page.afterShown = [raw] { raw->openMenu(); };
    page.capture = [] { return mireltest::openMenuWindow(); };
    return page;
}
