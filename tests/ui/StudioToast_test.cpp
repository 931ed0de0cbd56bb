/*
 * Drives the toast through a fake clock, so that its lifetime, fade and layout can be checked
 * without sleeping. The fixture installs that clock, empties the shared toast state before and
 * after each test, and reads the state back under its lock. Tests call show, advance the clock and
 * paint into an image; the layout and click checks then read the bounds as the paint left them.
 * One test opens real desktop windows to see which of them a toast belongs to, and another calls
 * show from several threads while the test thread paints.
 */
#include "ui/StudioToast.h"

#include "XServerWithoutWindowManager.h"
#include "I18n.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Atomic so that toast code running on the threads of ShowFromManyThreads can read the time
// without a data race.
std::atomic<double> fakeNow { 100000.0 };
double fakeClock() { return fakeNow.load(); }

struct ToastTest : ::testing::Test
{
    void SetUp() override
    {
        i18n::applyTranslation (true);
        // Steps taken by an earlier test stay in this global, so each test sets the time again.
        fakeNow = 100000.0;
        StudioToast::setClock (&fakeClock);
        StudioToast::attachTo (nullptr);
        clear();
    }
    void TearDown() override
    {
        clear();
        StudioToast::setClock (nullptr);
    }
    // Writes the state directly, under the same lock as the readers below. The state is shared by
    // the whole process, so a toast left showing would leak into the next test.
    static void clear()
    {
        auto& s = StudioToast::state();
        const juce::ScopedLock sl (s.lock);
        s.showing = false;
        s.toastBounds = s.closeBounds = {};
        s.current = {};
    }
    // The load and the store are separate operations, so only one thread may advance the clock;
    // the tests do it from the test thread.
    static void step (double ms) { fakeNow = fakeNow.load() + ms; }

    // Paints the toast of the owner's window into an image of the area's size.
    static juce::Image paintInto (int width, int height = 160)
    {
        // Starts fully transparent, so pixels the toast does not touch compare equal in sameImage.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        StudioToast::paint (g, { 0, 0, width, height }, nullptr);
        return image;
    }
    // Returns a copy taken under the lock. It reflects the last paint, so a test paints before it
    // asks.
    static juce::Rectangle<int> bounds()
    {
        auto& s = StudioToast::state();
        const juce::ScopedLock sl (s.lock);
        return s.toastBounds;
    }
    static StudioToast::Entry entry()
    {
        auto& s = StudioToast::state();
        const juce::ScopedLock sl (s.lock);
        return s.current;
    }
};

// Walks the size of a only; the callers pass two images of equal size.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST_F (ToastTest, EntryTitleDurationKindAndWidth)
{
    struct Case
    {
        int kind;
        juce::String title, message;
        int duration;
        juce::String expectedTitle;
        int expectedDuration;
    };
    // An empty title falls back to one chosen by kind, with kind 9 treated like kind 0. Durations
    // below 1200 ms are raised to 1200, so 0 and 500 both become 1200, while 2500 stays as it is.
    const Case cases[] = {
        { 0, {}, {}, 3000, "Notice", 3000 },
        { 1, {}, "Copied", 0, "Done", 1200 },
        { 2, {}, {}, 500, "Heads up", 1200 },
        { 3, {}, {}, 1200, "Couldn't do that", 1200 },
        { 9, {}, {}, 4000, "Notice", 4000 },
        { 1, "Saved", {}, 2500, "Saved", 2500 },
    };
    for (const auto& c : cases)
    {
        StudioToast::show (c.kind, c.title, c.message, c.duration, nullptr);
        EXPECT_EQ (entry().title, c.expectedTitle) << c.kind;
        EXPECT_EQ (entry().durationMs, c.expectedDuration) << c.kind;
    }

    // 0 ms lasts 1200 ms.
    StudioToast::show (1, {}, {}, 0, nullptr);
    step (1199);
    EXPECT_TRUE (StudioToast::isActive());
    step (1);
    EXPECT_FALSE (StudioToast::isActive());

    // A kind outside 0..3 draws exactly as a notice.
    StudioToast::show (0, "Same", "Same text", 3000, nullptr);
    // Both toasts are painted 500 ms after show, so their age cannot account for a difference
    // between the images.
    step (500);
    const auto notice = paintInto (600);
    StudioToast::show (7, "Same", "Same text", 3000, nullptr);
    step (500);
    EXPECT_TRUE (sameImage (paintInto (600), notice));
    // Kind 1 must give another picture, which proves that the comparison above can tell kinds
    // apart.
    StudioToast::show (1, "Same", "Same text", 3000, nullptr);
    step (500);
    EXPECT_FALSE (sameImage (paintInto (600), notice));

    // Width 280..580, centred, 14 px from the top; a message-less toast is 46 px high.
    StudioToast::show (0, "Hi", {}, 3000, nullptr);
    step (500);
    paintInto (800);
    EXPECT_EQ (bounds(), juce::Rectangle<int> ((800 - 280) / 2, 14, 280, 46));

    StudioToast::show (0, {}, juce::String::repeatedString ("A very long message ", 20), 3000, nullptr);
    step (500);
    paintInto (800, 300);
    // The message is 400 characters long, too much for one line at the 580 px limit, so the toast
    // also grows past 46 + 18 = 64 px in height.
    EXPECT_EQ (bounds().getWidth(), 580);
    EXPECT_GT (bounds().getHeight(), 46 + 18);

    // In a 300 px area it stays 280 px and overhangs both sides.
    paintInto (300, 300);
    EXPECT_EQ (bounds().getWidth(), 280);
    // (300 - 280) / 2 = 10, so the toast runs from x 10 to x 290.
    EXPECT_EQ (bounds().getX(), 10);
}

TEST_F (ToastTest, AClickFadesItOutAndASecondClickFallsThrough)
{
    StudioToast::show (1, {}, "Copied", 3600, nullptr);
    step (1000);
    paintInto (600);
    // Kept from before the click, because the repaint after it empties the bounds and the second
    // click has to hit the same spot.
    const auto b = bounds();
    ASSERT_FALSE (b.isEmpty());
    EXPECT_FALSE (StudioToast::handleClick (b.getBottomRight() + juce::Point<int> (4, 4), nullptr));
    EXPECT_TRUE (StudioToast::handleClick (b.getCentre(), nullptr));
    // The toast is 1000 ms old, so cutting its duration from 3600 to 1200 leaves 200 ms. The steps
    // below use these up as 100 + 99 + 1.
    EXPECT_EQ (entry().durationMs, 1200);

    step (100);
    paintInto (600);
    EXPECT_TRUE (bounds().isEmpty());
    EXPECT_FALSE (StudioToast::handleClick (b.getCentre(), nullptr));
    step (99);
    EXPECT_TRUE (StudioToast::isActive());
    step (1);
    EXPECT_FALSE (StudioToast::isActive());
}

TEST_F (ToastTest, AnAnchoredToastBelongsToItsWindowUntilThatCloses)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    juce::Component owner ("owner"), second ("second");
    juce::Component inSecond;
    second.addAndMakeVisible (inSecond);
    inSecond.setBounds (0, 0, 50, 50);
    owner.setBounds (50, 50, 400, 300);
    second.setBounds (500, 50, 400, 300);
    owner.addToDesktop (0);
    second.addToDesktop (0);
    owner.setVisible (true);
    second.setVisible (true);
    StudioToast::attachTo (&owner);

    auto& s = StudioToast::state();
    auto isOver = [&] (juce::Component* c) { const juce::ScopedLock sl (s.lock); return s.isOver (c); };

    // The anchor is only a child component; the toast belongs to the desktop window that holds it.
    StudioToast::show (1, {}, "Saved", 3000, &inSecond);
    EXPECT_TRUE (isOver (&second));
    EXPECT_FALSE (isOver (&owner));
    EXPECT_FALSE (isOver (nullptr));
    EXPECT_TRUE (s.repainter.isTimerRunning());

    // Without an anchor, the second window does not draw it.
    StudioToast::show (1, {}, "Saved", 3000, nullptr);
    EXPECT_FALSE (isOver (&second));
    EXPECT_TRUE (isOver (&owner));

    // An anchor inside the owner's window is the owner's window.
    juce::Component inOwner;
    owner.addAndMakeVisible (inOwner);
    StudioToast::show (1, {}, "Saved", 3000, &inOwner);
    EXPECT_TRUE (isOver (&owner));
    EXPECT_FALSE (isOver (&second));

    StudioToast::show (1, {}, "Saved", 3000, &inSecond);
    // Hiding the anchor's window hands the toast back to the owner without another call to show.
    second.setVisible (false);
    EXPECT_TRUE (isOver (&owner));
    EXPECT_FALSE (isOver (&second));

    // The repainter stops once the toast has run out.
    second.setVisible (true);
    // Timer callbacks need a running message loop. Real time passes here but the fake clock stands
    // still, so the toast does not age.
    mireltest::runMessageLoopFor (100);
    EXPECT_TRUE (s.repainter.isTimerRunning());
    step (3000);
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! s.repainter.isTimerRunning(); }, 2000));

    StudioToast::attachTo (nullptr);
}

TEST_F (ToastTest, ShowFromManyThreads)
{
    juce::Component anchor;
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&, t] {
            // Waiting for the flag makes the threads start their calls together, so they overlap
            // with each other and with the painting below.
            while (! go.load())
                std::this_thread::yield();
            for (int i = 0; i < 200; ++i)
            {
                // An anchor off the message thread is dropped.
                StudioToast::show (t % 4, {}, "From " + juce::String (t), 2000, (i % 2 == 0) ? &anchor : nullptr);
                StudioToast::isActive();
            }
        });
    go = true;
    for (int i = 0; i < 200; ++i)
        paintInto (400);
    for (auto& th : threads)
        th.join();

    // The fake clock does not move in this test, so the last toast cannot have run out.
    EXPECT_TRUE (StudioToast::isActive());
    EXPECT_EQ (entry().anchor.get(), nullptr);
    // Which thread calls show last is not fixed, so only the shared prefix is checked.
    EXPECT_TRUE (entry().message.startsWith ("From "));
}
