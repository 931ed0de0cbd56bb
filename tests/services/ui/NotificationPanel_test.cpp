#include "support/XServerWithoutWindowManager.h"
#include "support/ScopedLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "support/TestEnv.h"
#include "I18n.h"
#include "services/ui/NotificationPanel.h"

#include <gtest/gtest.h>

using NC = NotificationCenter;
using mireltest::mouseEventAt;

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr juce::int64 t0 = 1800000000;

void pump()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

NC::Item item (const juce::String& id, juce::int64 createdAt, const juce::String& body = {})
{
    NC::Item i;
    i.id = id;
    i.title = "Title " + id;
    i.body = body;
    i.createdAt = createdAt;
    return i;
}

class NotificationPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_FAIL() << xserver.problem();
        i18n::applyTranslation (true);
        store.getParentDirectory().deleteRecursively();
        centre = std::make_unique<NC> (store, [] { return t0; });
        panel = std::make_unique<NotificationPanel> (lf, *centre, [] { return t0; });
        parent.setSize (1000, 700);
    }

    void TearDown() override
    {
        panel.reset();
        centre.reset();
    }

    void show() { panel->showAt (parent, { 900, 10, 36, 30 }, true); }

    // Paints once so that the header's hit areas are known.
    void paintOnce()
    {
        juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        juce::Graphics g (image);
        panel->paint (g);
    }

    void click (juce::Point<int> p)
    {
        panel->mouseDown (mouseEventAt (*panel, (float) p.x, (float) p.y));
    }

    // A point inside a row's part, in the panel's coordinates.
    juce::Point<int> pointIn (const NotificationPanel::Row& /*row*/, juce::Rectangle<int> part) const
    {
        return part.getCentre().translated (HeaderPopover::sideMargin, NotificationPanel::listTop - panel->getScrollOffset());
    }

    NC::State stateOf (const juce::String& id)
    {
        for (const auto& i : centre->storedItems())
            if (i.id == id)
                return i.state;
        return NC::State::Dismissed;
    }

    mireltest::ScopedLookAndFeel installed;
    ModernLookAndFeel& lf = installed.lf;
    juce::File store = mireltest::testHome().getChildFile ("panel/notifications.json");
    std::unique_ptr<NC> centre;
    std::unique_ptr<NotificationPanel> panel;
    juce::Component parent;
};
} // namespace

TEST_F (NotificationPanelTest, RelativeTimes)
{
    const struct
    {
        juce::int64 ago;
        const char* text;
    } cases[] = { { 59, "Just now" },  { 60, "1 min" },    { 3599, "59 min" }, { 86399, "23 h" },
                  { 86400, "Yesterday" }, { 172800, "2 days" }, { -500, "Just now" } };
    for (const auto& c : cases)
        EXPECT_EQ (NotificationPanel::relativeTimeText (t0 - c.ago, t0), c.text) << c.ago;
    EXPECT_EQ (NotificationPanel::relativeTimeText (0, t0), "Just now");

    i18n::applyTranslation (false);
    EXPECT_EQ (NotificationPanel::relativeTimeText (t0 - 7200, t0), TRANS ("%n% h").replace ("%n%", "2"));
    EXPECT_NE (TRANS ("%n% h"), "%n% h");
}

TEST_F (NotificationPanelTest, ListsSixThenAllWithDismissedOnes)
{
    for (int i = 0; i < 8; ++i)
        centre->upsertLocal (item ("n" + juce::String (i), t0 - 100 * (i + 1)));
    centre->dismissItem ("n7");
    centre->upsertLocal (item ("n8", t0 - 50));
    show();
    EXPECT_EQ (panel->getRows().size(), 6u);
    paintOnce();

    click (panel->getFooterBounds().getCentre());
    EXPECT_TRUE (panel->isShowingAll());
    EXPECT_EQ (panel->getRows().size(), 9u); // eight visible and the dismissed one
    EXPECT_EQ (panel->getScrollOffset(), 0);
    click (panel->getFooterBounds().getCentre());
    EXPECT_EQ (panel->getRows().size(), 6u);
}

TEST_F (NotificationPanelTest, AllTabCountsOnlyWithUnreadItems)
{
    const auto allLabelWidth = [&] {
        paintOnce();
        return panel->getTabBounds (0).getWidth();
    };
    show();
    const int bare = allLabelWidth();
    centre->upsertLocal (item ("a", t0 - 10));
    pump();
    EXPECT_GT (allLabelWidth(), bare);
    centre->markAllRead (NC::Category::All);
    pump();
    EXPECT_EQ (allLabelWidth(), bare);

    // The empty list shows 72 px; "Mark as read" still takes the click harmlessly.
    centre->dismissItem ("a");
    pump();
    EXPECT_TRUE (panel->getRows().empty());
    EXPECT_EQ (panel->getListHeight(), 72);
    EXPECT_EQ (panel->getHeight(), 72 + 118 + 21);
    paintOnce();
    click (panel->getMarkAllBounds().getCentre());
}

TEST_F (NotificationPanelTest, CallToActionClosesThenActsOnce)
{
    auto withCta = item ("cta", t0 - 10);
    withCta.ctaLabel = "Open";
    withCta.ctaAction = "open_url";
    withCta.ctaUrl = "https://example.org/";
    withCta.linkLabel = "Later";
    withCta.linkAction = "open_support";
    centre->upsertLocal (withCta);
    auto library = item ("lib", t0 - 20);
    library.ctaLabel = "Library";
    library.ctaAction = "open_library";
    centre->upsertLocal (library);

    int dismissed = 0;
    std::vector<std::pair<juce::String, juce::String>> actions;
    panel->onDismiss = [&] { ++dismissed; };
    panel->onAction = [&] (const NC::Item& i, const juce::String& action) {
        EXPECT_EQ (dismissed, 1); // closed before the action runs
        EXPECT_EQ (panel->getParentComponent(), nullptr);
        actions.emplace_back (i.id, action);
    };

    // "open_library" is hidden while the Livestream page is unavailable.
    centre->liveStudioAvailable = false;
    show();
    ASSERT_EQ (panel->getRows().size(), 2u);
    EXPECT_TRUE (panel->getRows()[1].ctaBounds.isEmpty());
    EXPECT_EQ (panel->getRows()[1].height, 42);
    panel->dismiss();
    dismissed = 0;
    centre->liveStudioAvailable = true;
    show();
    EXPECT_FALSE (panel->getRows()[1].ctaBounds.isEmpty());
    EXPECT_EQ (panel->getRows()[1].height, 42 + 32);

    // A click on the row body only reads it.
    const auto& row = panel->getRows()[0];
    click ({ 200, NotificationPanel::listTop + row.y + 20 });
    EXPECT_EQ (stateOf ("cta"), NC::State::Read);
    EXPECT_EQ (panel->getParentComponent(), &parent);

    click (pointIn (row, row.ctaBounds));
    EXPECT_EQ (stateOf ("cta"), NC::State::Clicked);
    ASSERT_EQ (actions.size(), 1u);
    EXPECT_EQ (actions[0].first, "cta");
    EXPECT_EQ (actions[0].second, "open_url");
    EXPECT_EQ (dismissed, 1);

    dismissed = 0;
    show();
    const auto& again = panel->getRows()[0];
    click (pointIn (again, again.linkBounds));
    ASSERT_EQ (actions.size(), 2u);
    EXPECT_EQ (actions[1].second, "open_support");
}

TEST_F (NotificationPanelTest, SeenByScrollAndWheel)
{
    // Ten rows of 42 px, then one of 96 px (three body lines) at the end.
    for (int i = 0; i < 10; ++i)
        centre->upsertLocal (item ("r" + juce::String (i), t0 - 100 * (i + 1)));
    centre->upsertLocal (item ("tall", t0 - 5000, "One line of body text\nanother line\nand a third"));
    centre->markSeen ({ "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9" });
    pump();

    // List 120 px high: content 420 + 96.
    parent.setSize (1000, 44 + 15 + 118 + 120);
    show();
    // Only six rows at first; "See all" gives all eleven.
    paintOnce();
    click (panel->getFooterBounds().getCentre());
    ASSERT_EQ (panel->getRows().size(), 11u);
    EXPECT_EQ (panel->getListHeight(), 120);
    const auto& tall = panel->getRows().back();
    ASSERT_EQ (tall.height, 96);
    const int top = tall.y; // 420
    const int maxScroll = top + tall.height - 120;

    auto& bar = panel->getScrollBar();
    EXPECT_TRUE (bar.isVisible());
    const auto scrollTo = [&] (int start) { bar.setCurrentRangeStart (start, juce::sendNotificationSync); };
    // 39 px of it in view stays New; 40 px (less than half + 1 of 96) counts as seen.
    scrollTo (top - 120 + 39);
    EXPECT_EQ (stateOf ("tall"), NC::State::New);
    scrollTo (top - 120 + 40);
    EXPECT_EQ (stateOf ("tall"), NC::State::Seen);

    // The wheel: 160 px per unit, 260 for smooth wheels, clamped at the ends.
    scrollTo (0);
    const auto wheel = [&] (float dy, bool smooth, float dx = 0.0f) {
        juce::MouseWheelDetails d { dx, dy, false, smooth, false };
        panel->mouseWheelMove (mouseEventAt (*panel, 100.0f, 150.0f), d);
    };
    wheel (-1.0f, false);
    EXPECT_EQ (panel->getScrollOffset(), 160);
    wheel (-1.0f, true);
    EXPECT_EQ (panel->getScrollOffset(), 396);
    wheel (-1.0f, true, -2.0f); // mostly sideways: nothing moves
    EXPECT_EQ (panel->getScrollOffset(), 396);
    wheel (-1.0f, false);
    EXPECT_EQ (panel->getScrollOffset(), maxScroll);
    wheel (10.0f, false);
    EXPECT_EQ (panel->getScrollOffset(), 0);
}

TEST_F (NotificationPanelTest, SeenNeedsHalfTheRowPlusOne)
{
    // Row 0: 42 px, row 1: 62 px (one body line); a list of 42 + 31 px shows 31 px of row 1.
    centre->upsertLocal (item ("a", t0 - 10));
    centre->upsertLocal (item ("b", t0 - 20, "Body"));
    centre->upsertLocal (item ("c", t0 - 30));
    pump();
    parent.setSize (1000, 44 + 15 + 118 + 42 + 31);
    show();
    ASSERT_EQ (panel->getRows()[1].height, 62);
    EXPECT_EQ (stateOf ("a"), NC::State::Seen);
    EXPECT_EQ (stateOf ("b"), NC::State::New); // 31 < 62 / 2 + 1
    panel->getScrollBar().setCurrentRangeStart (1, juce::sendNotificationSync);
    EXPECT_EQ (stateOf ("b"), NC::State::Seen);
    EXPECT_EQ (stateOf ("c"), NC::State::New);
}

TEST_F (NotificationPanelTest, WheelDoesNothingWhenTheListFits)
{
    centre->upsertLocal (item ("a", t0 - 10));
    show();
    juce::MouseWheelDetails d { 0.0f, -1.0f, false, false, false };
    panel->mouseWheelMove (mouseEventAt (*panel, 100.0f, 100.0f), d);
    EXPECT_EQ (panel->getScrollOffset(), 0);
    EXPECT_FALSE (panel->getScrollBar().isVisible());
}

TEST_F (NotificationPanelTest, RebuildsOnChangesOnlyWhileShown)
{
    centre->upsertLocal (item ("a", t0 - 10));
    pump();
    EXPECT_TRUE (panel->getRows().empty()); // never shown
    show();
    EXPECT_EQ (panel->getRows().size(), 1u);
    centre->upsertLocal (item ("b", t0 - 5));
    pump();
    EXPECT_EQ (panel->getRows().size(), 2u);
    panel->dismiss();
    centre->upsertLocal (item ("c", t0 - 1));
    pump();
    EXPECT_EQ (panel->getRows().size(), 2u);

    // Dismissing a row through its button leaves the panel open.
    show();
    const auto& first = panel->getRows()[0];
    panel->mouseMove (mouseEventAt (*panel, 200.0f, (float) NotificationPanel::listTop + 5.0f));
    click (pointIn (first, first.dismissBounds));
    pump();
    EXPECT_EQ (panel->getParentComponent(), &parent);
    EXPECT_EQ (panel->getRows().size(), 2u);
}
