// Gallery pages of the karaoke score displays: the score pill in its states, the live score
// strip before and during a song, and the grade badges.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "karaoke/LiveScorer.h"
#include "karaoke/ui/LiveScoreStrip.h"
#include "karaoke/ui/ScorePill.h"
#include "ScoredProcessor.h"

namespace
{
// Pills side by side; the hovered one gets the pointer once the page shows.
class PillRow : public juce::Component
{
public:
    // Builds four pills that differ in their on state here, in width in resized() and in the
    // pointer placed by the page.
    explicit PillRow (ModernLookAndFeel& lf)
    {
        for (int i = 0; i < 4; ++i)
        {
            auto& pill = *pills.emplace_back (std::make_unique<karaokescore::ScorePill> (lf));
            // The index is captured by value, since the callback outlives the loop. Only the
            // second pill reports itself as on.
            pill.isOn = [i] { return i == 1; };
            addAndMakeVisible (pill);
        }
    }

    void resized() override
    {
        int x = 12;
        for (auto& pill : pills)
        {
            // The last pill is squeezed to 18 px to show the narrow case. The row ends at 12 + 3 *
            // 132 + 18 = 426, inside the 440 px page.
            const int w = pill == pills.back() ? 18 : 120;
            pill->setBounds (x, 10, w, 30);
            x += w + 12;
        }
    }

    // Screen coordinates, so the answer is of use only once the page is laid out and in a window.
    juce::Point<int> hoverPoint() { return pills[2]->getScreenBounds().getCentre(); }

    std::vector<std::unique_ptr<karaokescore::ScorePill>> pills;
};

// The defaults give a strip with nothing sung and no texts.
struct StripState
{
    bool scored = false;
    juce::String shout, challenge;
};

// One strip over its own processor: a phrase sung in A minor, the scored windows and the texts.
class StripView : public juce::Component
{
public:
    // The scorer and processor come first, on a clock fixed at 100000 ms; the texts are then
    // written over them. The strings are copied, so the state may go away after construction.
    StripView (ModernLookAndFeel& lf, const StripState& s) : lookAndFeel (lf), parts (s.scored, 100000.0)
    {
        // An empty shout is skipped, which leaves lastShout as the scorer made it, while the
        // challenge below is assigned even when empty.
        if (s.shout.isNotEmpty())
            parts.scorer->lastShout = { "perfect", TRANS ("Perfect"), s.shout };
        parts.scorer->challengeText = s.challenge;
    }

    void paint (juce::Graphics& g) override
    {
        karaokescore::drawLiveScoreStrip (g, getLocalBounds(), lookAndFeel, *parts.scorer, *parts.processor);
    }

private:
    ModernLookAndFeel& lookAndFeel;
    gallery::ScoredProcessor parts;
};

class Strips : public juce::Component
{
public:
    // Widths and views grow together, one entry each per state, because resized() uses one index
    // for both.
    Strips (ModernLookAndFeel& lf, std::initializer_list<std::pair<int, StripState>> states)
    {
        for (const auto& [width, state] : states)
        {
            widths.push_back (width);
            addAndMakeVisible (*views.emplace_back (std::make_unique<StripView> (lf, state)));
        }
    }

    void resized() override
    {
        int y = 12;
        for (size_t i = 0; i < views.size(); ++i)
        {
            views[i]->setBounds (12, y, widths[i], 60);
            // A strip is 60 px high with a 12 px gap. The fourth starts at y = 228 and ends at 288
            // on the 300 px page.
            y += 72;
        }
    }

    std::vector<int> widths;
    std::vector<std::unique_ptr<StripView>> views;
};

class GradeBadges : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        // Grades 0 to 5, each 44 px wide with a 10 px gap; the last badge ends at 12 + 5 * 54 + 44
        // = 326 of 340 px.
        for (int i = 0; i < 6; ++i)
            karaokescore::drawGradeBadge (g, { 12.0f + (float) i * 54.0f, 12.0f, 44.0f, 24.0f }, i, karaokescore::gradeName (i));
    }
};
} // namespace

MIREL_GALLERY_PAGE ("score/pill", 440, 50)
{
    auto row = std::make_unique<PillRow> (ctx.lookAndFeel);
    // Taken before the move below, which leaves row empty. The callback may use it only while the
    // page still owns the component.
    auto* r = row.get();
    gallery::Page page (std::move (row));
    // The pointer over the third pill, and the window told of it at once.
    page.afterShown = [r] {
        juce::Desktop::setMousePosition (r->hoverPoint());
        // Without a window there is no peer and the event is skipped. The empty modifiers mean no
        // button is down, so the pill sees a hover and not a click.
        if (auto* peer = r->getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->globalToLocal (r->hoverPoint().toFloat()), {}, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    return page;
}

MIREL_GALLERY_PAGE ("score/strip", 744, 300)
{
    const auto remark = juce::String::fromUTF8 ("Chuẩn từng nốt, cả phòng đang nghe bạn hát đấy!");
    const auto challenge = juce::String::fromUTF8 ("Minh đang giữ kỷ lục 91 điểm, vượt qua nào!");
    // The last strip repeats the second one's state at 200 px, to show how the same content copes
    // with little room.
    return std::make_unique<Strips> (ctx.lookAndFeel, std::initializer_list<std::pair<int, StripState>> {
                                                          { 720, StripState {} },
                                                          { 720, StripState { true, remark, {} } },
                                                          { 720, StripState { false, {}, challenge } },
                                                          { 200, StripState { true, remark, {} } } });
}

MIREL_GALLERY_PAGE_NEUTRAL ("score/grade-badges", 340, 48)
{
    return std::make_unique<GradeBadges>();
}
