// The floating score card: its drawing on a clock the test sets, and, on a private X server
// through XTest, its hover pause, close button and dragging.
#include "karaoke/ui/FloatingScoreWindow.h"

#include "MessagePump.h"
#include "PluginProcessor.h"
#include "support/XServerWithWindowManager.h"
#include "ProcessorHarness.h"
#include "support/InstalledLookAndFeel.h"
#include "support/SamePixels.h"

#include <gtest/gtest.h>

namespace
{
using karaokescore::FloatingScoreWindow;

// The card is tested in two ways. Drawing tests take snapshots without a window and move the clock
// by hand; pointer tests put the card on the desktop and pump messages until the real events have
// arrived. The count-down of a result runs on the card's timer ticks, not on the test's clock.
class FloatingScoreWindowTest : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        InstalledLookAndFeel::SetUp();
        makeCard();
    }

    // A card on a live scorer of a processor of its own, at the test's clock.
    void makeCard()
    {
        processor = ProcessorHarness::make();
        scorer = std::make_unique<karaokescore::LiveScorer> (*processor);
        scorer->demoMode = false;
        // Stops the processor's own timer, so that it does not run while the tests pump messages.
        processor->stopTimer();
        card = std::make_unique<FloatingScoreWindow> (lf, *scorer, *processor);
        // The card asks for the time through this function, so a change of nowMs takes effect at
        // its next drawing or query.
        card->clock = [this] { return nowMs; };
    }

    // Taken down in the reverse order of making: the card refers to the scorer and the processor,
    // and the scorer to the processor. After a skipped set-up the pointers are empty and the
    // resets do nothing.
    void TearDown() override
    {
        card.reset();
        scorer.reset();
        processor.reset();
        InstalledLookAndFeel::TearDown();
    }

    // At scale 1 a pixel of the image has the same coordinates as in the card.
    juce::Image snapshot() { return card->createComponentSnapshot (card->getLocalBounds(), true, 1.0f); }

    // The grade follows from the uncorrected total. The difference between corrected and total is
    // the Autotune gain the card may show.
    karaokescore::SongScore resultScore (float total, float corrected)
    {
        karaokescore::SongScore s;
        s.valid = true;
        s.total = total;
        s.gradeIndex = karaokescore::gradeIndexForScore (total);
        s.correctedTotal = corrected;
        s.maxCombo = 7;
        return s;
    }

    // On the desktop as the hub puts it there, at the point.
    void showOnDesktop (juce::Point<int> topLeft)
    {
        card->setTopLeftPosition (topLeft);
        card->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
        card->setVisible (true);
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return card->isShowing() && card->getPeer() != nullptr; }, 10000));
    }

    // The pointer over a point of the card, by way of a neighbour so that it moves.
    bool pointAt (juce::Point<int> local)
    {
        const auto p = card->localPointToGlobal (local);
        return xserver.moveMouse (p.x + 1, p.y) && xserver.moveMouse (p.x, p.y)
            && mireltest::pumpUntil ([&] { return card->isHovered(); }, 10000);
    }

    // Also called before a result is shown, because a pointer resting on the card would hold its
    // count-down.
    bool leave()
    {
        // The screen's top-left corner, where no card of these tests goes (a card that grows
        // into its result would reach a point just beside it).
        return xserver.moveMouse (2, 2) && mireltest::pumpUntil ([&] { return ! card->isHovered(); }, 10000);
    }

    // The card's time in milliseconds. It stands still until a test moves it, however long the
    // messages are pumped.
    double nowMs = 50000.0;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<karaokescore::LiveScorer> scorer;
    std::unique_ptr<FloatingScoreWindow> card;
};

TEST_F (FloatingScoreWindowTest, AShoutShowsFourSecondsAndFadesOutByFive)
{
    // Taken before the shout is set, as the background that the fading pill is blended with.
    const auto empty = snapshot();
    card->setShout ({ "ok", "Okay", "Nice and steady" });
    const auto [fill, ink] = karaokescore::shoutColours ("ok");
    // A pixel inside the pill, left of its label: the message row is the card's last 22 px band
    // above the 8 px margin.
    const juce::Point<int> inPill (14, card->getHeight() - 8 - 11);
    struct Case
    {
        double seconds, opacity;
    };
    for (const auto& c : std::vector<Case> { { 0.0, 1.0 }, { 4.0, 1.0 }, { 4.5, 0.5 }, { 5.0, 0.0 }, { 9.0, 0.0 } })
    {
        // Measured from the moment the card noted for the shout. The opacity stays at 1 for four
        // seconds and then falls evenly, so 4.5 s gives 0.5.
        nowMs = card->shoutTimeMs + c.seconds * 1000.0;
        EXPECT_NEAR (card->shoutOpacity(), c.opacity, 1.0e-6) << c.seconds;
        const auto pixel = snapshot().getPixelAt (inPill.x, inPill.y);
        const auto under = empty.getPixelAt (inPill.x, inPill.y);
        // At half opacity the pixel should be midway between background and fill. The checks below
        // allow 3 levels per channel for rounding.
        const auto expected = under.interpolatedWith (fill, (float) c.opacity);
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 3) << c.seconds;
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 3) << c.seconds;
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 3) << c.seconds;
    }
    EXPECT_EQ (fill, juce::Colour (0xff38BDF8));
    EXPECT_EQ (ink, juce::Colour (0xff04223A));
}

// Kinds are matched by their exact letters: "Perfect" with a capital is unknown and, like an empty
// kind, gets the colours of "ok".
TEST_F (FloatingScoreWindowTest, ShoutKindsTakeTheirColoursAndUnknownOnesThoseOfOk)
{
    struct Case
    {
        const char* kind;
        juce::uint32 fill, text;
    };
    for (const auto& c : std::vector<Case> { { "perfect", 0xffFBBF24, 0xff1F1300 }, { "good", 0xff34D399, 0xff022C1C },
                                             { "miss", 0xffF43F5E, 0xffFFFFFF }, { "combo", 0xffFB923C, 0xff2A1000 },
                                             { "high", 0xffA78BFA, 0xff1B0B3A }, { "challenge", 0xffFDE68A, 0xff2A1700 },
                                             { "Perfect", 0xff38BDF8, 0xff04223A }, { "", 0xff38BDF8, 0xff04223A } })
    {
        const auto [fill, text] = karaokescore::shoutColours (c.kind);
        EXPECT_EQ (fill, juce::Colour (c.fill)) << c.kind;
        EXPECT_EQ (text, juce::Colour (c.text)) << c.kind;
    }
}

// The gain is rounded to whole points: 0.4 becomes 0 and shows nothing, 0.6 and 1.4 both become 1,
// and 1.6 becomes 2.
TEST_F (FloatingScoreWindowTest, TheAutotuneGainShowsFromOneWholePoint)
{
    // The same card but for the gain: the count-up is over at 0.9 s.
    const auto imageFor = [&] (float gain) {
        card->showResult (resultScore (70.0f, 70.0f + gain), "Hay");
        // Moved after the result is shown, so that each image has the final numbers and not a step
        // of the count-up.
        nowMs += 1000.0;
        return snapshot();
    };
    const auto none = imageFor (0.0f), small = imageFor (0.4f), one = imageFor (0.6f), alsoOne = imageFor (1.4f),
               two = imageFor (1.6f);
    // Walks over the first image's size. The images match in size because they all have the same
    // remark.
    const auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (same (none, small)) << "0.4 shows no Autotune +";
    EXPECT_FALSE (same (none, one)) << "0.6 shows it";
    EXPECT_TRUE (same (one, alsoOne)) << "both round to 1";
    EXPECT_FALSE (same (one, two));
}

TEST_F (FloatingScoreWindowTest, TheResultCardGrowsWithItsRemarkUpToSixLines)
{
    // The height of one line is measured here with the installed fonts instead of being a fixed
    // number, as it can differ between machines.
    const auto lineHeight = [] {
        juce::AttributedString a;
        a.append ("Hay", juce::Font (13.5f, juce::Font::bold));
        juce::TextLayout l;
        l.createLayout (a, 356.0f);
        return (int) std::ceil (l.getHeight());
    }();
    struct Case
    {
        juce::String remark;
        int height;
    };
    // A remark adds its text height and 16 px to 156, so an empty one gives 172. The long one
    // stops at 156 + 78 = 234.
    const std::vector<Case> cases = {
        { "Hay", 156 + lineHeight + 16 },
        { "Một dòng\nhai dòng\nba dòng\nbốn dòng\nnăm dòng\nsáu dòng", 234 },
        { "", 172 },
    };
    for (const auto& c : cases)
    {
        card->showResult (resultScore (91.0f, 91.0f), c.remark);
        EXPECT_EQ (card->resultHeight(), c.height) << c.remark;
        EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (0, 0, FloatingScoreWindow::resultWidth, c.height)) << c.remark;
    }
    // Going back to the live card changes the size but keeps the top-left corner, here at (30,
    // 40).
    card->setTopLeftPosition (30, 40);
    card->showLiveCard();
    EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (30, 40, 340, 124));
    EXPECT_FALSE (card->isShowingResult());
}

TEST_F (FloatingScoreWindowTest, ACutRemarkShowsOnlyItsWholeLines)
{
    // Six lines in the 78 px box: four fit whole. The card is the same as one whose last two
    // lines are blank, so no part of the fifth line is drawn.
    const auto imageFor = [&] (const char* remark) {
        card->showResult (resultScore (91.0f, 91.0f), juce::String (juce::CharPointer_UTF8 (remark)));
        nowMs += 1000.0;
        return snapshot();
    };
    const auto six = imageFor ("Một dòng\nhai dòng\nba dòng\nbốn dòng\nnăm dòng\nsáu dòng");
    // The lines with a single space keep the count at six, so that the layout is the same and the
    // images differ only in the text drawn.
    const auto four = imageFor ("Một dòng\nhai dòng\nba dòng\nbốn dòng\n \n ");
    const auto three = imageFor ("Một dòng\nhai dòng\nba dòng\n \n \n ");
    EXPECT_EQ (six.getHeight(), 234);
    EXPECT_TRUE (mireltest::samePixels (six, four));
    // Guards the comparison above: if the remark were not drawn at all, six and four lines would
    // look the same too.
    EXPECT_FALSE (mireltest::samePixels (four, three)) << "the fourth line is drawn";
}

TEST_F (FloatingScoreWindowTest, HoveringPausesTheCountDownAndLeavingResumesIt)
{
    showOnDesktop ({ 200, 200 });
    int closed = 0;
    card->onResultClosed = [&] { ++closed; };
    ASSERT_TRUE (leave());
    card->showResult (resultScore (80.0f, 80.0f), "Hay");
    // Waits for the card's own timer to bring the time down, which shows that the count-down runs
    // before the hover is tried.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return card->secondsLeft() < 19.8; }));

    ASSERT_TRUE (pointAt ({ 200, 60 }));
    const auto stopped = card->secondsLeft();
    // Ten ticks would take 0.5 s off at 0.05 s each. Under the pointer they take nothing, so the
    // value can be compared exactly.
    for (int i = 0; i < 10; ++i)
        card->timerCallback();
    EXPECT_EQ (card->secondsLeft(), stopped);

    ASSERT_TRUE (leave());
    card->timerCallback();
    // At least the tick just made has counted. Leaving pumps messages, so the card's timer may
    // have added more; hence a range of up to a second instead of one value.
    EXPECT_LE (card->secondsLeft(), stopped - 0.05 + 1.0e-9);
    EXPECT_GT (card->secondsLeft(), stopped - 1.0);

    // Less than one tick is left, so the next tick ends the result, reports it once and brings
    // back the 340 px wide live card.
    card->resultSecondsLeft = 0.04;
    card->timerCallback();
    EXPECT_EQ (closed, 1);
    EXPECT_FALSE (card->isShowingResult());
    EXPECT_EQ (card->getWidth(), 340);
}

TEST_F (FloatingScoreWindowTest, TheCloseButtonEndsTheResultThenCloses)
{
    showOnDesktop ({ 200, 200 });
    struct Case
    {
        bool result;
        // The calls in their expected order: a result is reported as closed before the card itself
        // asks to close, and a live card does only the latter.
        std::vector<std::string> calls;
    };
    for (const auto& c : std::vector<Case> { { true, { "resultClosed", "close" } }, { false, { "close" } } })
    {
        std::vector<std::string> calls;
        card->onResultClosed = [&] { calls.push_back ("resultClosed"); };
        card->onClose = [&] { calls.push_back ("close"); };
        if (c.result)
            card->showResult (resultScore (80.0f, 80.0f), "Hay");
        else
            card->showLiveCard();
        // The two cards differ in width, so the areas may still be those of the former one. The
        // close box is taken once its right edge is 12 px from the current edge, at 328 on a live
        // card.
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! card->clickAreas().empty() && card->clickAreas().front().area.getRight() == card->getWidth() - 12; }));
        const auto box = card->clickAreas().front().area;
        ASSERT_TRUE (pointAt (box.getCentre()));
        ASSERT_TRUE (xserver.setMouseButtonDown (true) && xserver.setMouseButtonDown (false));
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return calls.size() == c.calls.size(); }));
        EXPECT_EQ (calls, c.calls);
        EXPECT_FALSE (card->isShowingResult());
        // Takes the pointer off, so that the next pass starts without a hover.
        ASSERT_TRUE (leave());
    }
}

TEST_F (FloatingScoreWindowTest, DraggingByTheBodyMovesTheCardAndKeepsItOnScreen)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    showOnDesktop ({ 200, 200 });
    card->showResult (resultScore (80.0f, 80.0f), "Hay");
    std::vector<juce::Point<int>> moves;
    int shares = 0;
    card->onMoved = [&] (juce::Point<int> p) { moves.push_back (p); };
    card->onShare = [&] { ++shares; };
    // The areas are there after the result has been drawn; the share button is the second of the
    // three.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return card->clickAreas().size() == 3; }));

    const auto drag = [&] (juce::Point<int> from, juce::Point<int> by) {
        // Worked out before the press, because the card moves with the pointer and the same local
        // point would then lie elsewhere on the screen.
        const auto start = card->localPointToGlobal (from);
        ASSERT_TRUE (pointAt (from));
        ASSERT_TRUE (xserver.setMouseButtonDown (true));
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return juce::Desktop::getInstance().getMainMouseSource().isDragging(); }));
        for (int i = 1; i <= 10; ++i)
            ASSERT_TRUE (xserver.moveMouse (start.x + by.x * i / 10, start.y + by.y * i / 10));
        // The release must wait until the last move has been handled, or the drag could end at an
        // earlier point.
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == start + by; }));
        ASSERT_TRUE (xserver.setMouseButtonDown (false));
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! juce::Desktop::getInstance().getMainMouseSource().isDragging(); }));
    };

    // By the share button: its action, no move.
    const auto share = card->clickAreas()[1].area;
    // Released well outside the button, the press still counts as its action, and the card stays
    // where it was.
    drag (share.getCentre(), { 120, 60 });
    EXPECT_EQ (shares, 1);
    EXPECT_EQ (card->getScreenPosition(), juce::Point<int> (200, 200));
    EXPECT_TRUE (moves.empty());

    // By the body, within the screen, then past its bottom right.
    drag ({ 60, 90 }, { 100, 50 });
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return moves.size() == 1; }));
    // The card moves by as much as the pointer, 200 + 100 and 200 + 50, and the move is reported
    // once for the whole drag.
    EXPECT_EQ (moves.back(), juce::Point<int> (300, 250));
    EXPECT_EQ (card->getScreenPosition(), moves.back());

    // The pointer to the screen's corner: most of the card would hang past it.
    const auto pastTheEdge = area.getBottomRight() - card->localPointToGlobal (juce::Point<int> (60, 90)) - juce::Point<int> (5, 5);
    drag ({ 60, 90 }, pastTheEdge);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return moves.size() == 2; }));
    // The card is held 8 px inside the usable area, so its bottom right corner ends there although
    // the pointer went on to 5 px from the corner.
    const auto inside = area.reduced (8);
    EXPECT_EQ (moves.back(), juce::Point<int> (inside.getRight() - card->getWidth(), inside.getBottom() - card->getHeight()));
    EXPECT_EQ (card->getScreenPosition(), moves.back());
}
} // namespace
