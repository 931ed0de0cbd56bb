/*
 * Builds the about page from fixed version, platform and publisher texts and checks its layout,
 * links, painting and mouse handling. Layout tests compare the rectangles the page computed with
 * pixel sums; paint tests snapshot the page and look for visible pixels in a region. Mouse events
 * and the timer tick are handed straight to the page's handlers, so no window is opened. The
 * shared fixture sets the palette first and owns the look-and-feel that the pages are built with.
 */
#include "ModernLookAndFeel.h"
#include "services/ServiceAddress.h"
#include "ui/AboutPage.h"
#include "ui/TextMeasure.h"

#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

using R = juce::Rectangle<int>;

namespace
{
using mireltest::mouseAt;

// Must stay long enough to wrap at 650 px: NoticePushesTheFooterDown asserts more than one line.
const juce::String longNotice =
    "Mirel Studio is free for personal live streams. Shows and events with a paid audience need a licence: "
    "write to the publisher before the event, and tell us how many people will watch and where the show takes place.";

// True as soon as one pixel has an alpha above 40, so faint antialiasing does not count. An empty
// area gives false, and so does one outside the image, because getPixelAt returns transparent
// there.
bool hasInk (const juce::Image& image, R area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 40)
                return true;
    return false;
}

class AboutPageTest : public ::testing::Test
{
protected:
    void SetUp() override { lf.applyPalette (theme::presetById (themeIdForKey ("obsidian")).palette); }

    // Returned by value, so a test can still change it, such as by adding statusText, before
    // moving it into a page.
    AboutPage::Info info (const juce::String& notice = {}) const
    {
        AboutPage::Info i;
        i.version = "1.13.0";
        i.platform = "Linux";
        i.publisher = "Mirel Media Company Limited";
        i.notice = notice;
        return i;
    }

    ModernLookAndFeel lf;
};
} // namespace

TEST_F (AboutPageTest, LayoutAtWidth700)
{
    // No size is set here, so 700 is the width the page gives itself.
    AboutPage page (lf, info());
    EXPECT_EQ (page.getWidth(), 700);
    // The page puts the "v" before the plain "1.13.0". fromUTF8 is needed because the middle dot
    // is not ASCII.
    EXPECT_EQ (page.getVersionLine(), juce::String::fromUTF8 ("Version v1.13.0 · Linux"));
    EXPECT_EQ (page.version.getHeight(), 18);
    // 74 is 32 + 24 + 18: a version text of one line is 18 px high but takes up 24 px in the
    // layout.
    EXPECT_EQ (page.publisherHeading, R (0, 74, 700, 16));
    EXPECT_EQ (page.publisherLabels[0], R (0, 98, 150, 18));
    // Rows are 18 px high with 7 px between them, so the second one starts at 123.
    EXPECT_EQ (page.publisherValues[1].getY(), 98 + 18 + 7);

    const auto& links = page.getLinks();
    ASSERT_EQ (links.size(), 9u);
    EXPECT_EQ (links[AboutPage::emailIndex].target, juce::String ("mailto:") + makerContactEmail);
    EXPECT_EQ (links[AboutPage::websiteIndex].label, juce::String (productWebDomain));
    EXPECT_EQ (links[0].target, AboutPage::reportTarget);
    // Values start where the label column of 150 px ends.
    EXPECT_EQ (links[AboutPage::emailIndex].bounds.getX(), 150);

    // Community rows of one line are 38 px, one under the other; then the footer.
    EXPECT_EQ (page.communityHeading.getY(), page.publisherValues[2].getBottom() + 7 + 11);
    EXPECT_EQ (links[0].bounds, R (0, page.communityHeading.getY() + 20, 700, 38));
    for (int k = 1; k < AboutPage::communityCount; ++k)
        EXPECT_EQ (links[(size_t) k].bounds.getY(), links[(size_t) k - 1].bounds.getBottom());
    // The footer is measured from the last community row. With y = 400 the divider is at 422, the
    // rights line runs from 433 to 450, the links start at 457 and the page ends at 480.
    const int y = links[4].bounds.getBottom();
    EXPECT_TRUE (page.notice.isEmpty());
    EXPECT_EQ (page.divider, R (0, y + 22, 700, 1));
    EXPECT_EQ (page.rights, R (0, y + 33, 700, 17));
    EXPECT_EQ (links[7].bounds.getY(), y + 40 + 17);
    EXPECT_EQ (links[8].bounds.getY(), links[7].bounds.getY());
    EXPECT_EQ (page.getHeight(), links[8].bounds.getY() + 23);

    // The rights line: year of the build and the publisher.
    EXPECT_TRUE (page.rightsText().startsWith ("© 20"));
    EXPECT_TRUE (page.rightsText().endsWith ("Mirel Media Company Limited. All rights reserved."));
}

TEST_F (AboutPageTest, NoticePushesTheFooterDown)
{
    // The two pages differ in the notice alone, so any difference in position comes from it.
    AboutPage plain (lf, info());
    AboutPage noted (lf, info (longNotice));
    // The notice text wraps 50 px narrower than the page. Two lines would give a box of 17 * 2 +
    // 18 = 52 px and move the footer by 52 + 14 = 66 px.
    const int lines = textmeasure::lineCount (longNotice, juce::Font (12.5f), 700 - 50);
    ASSERT_GT (lines, 1);
    EXPECT_EQ (noted.notice, R (0, noted.getLinks()[4].bounds.getBottom() + 14, 700, 17 * lines + 18));
    const int shift = noted.notice.getHeight() + 14;
    EXPECT_EQ (noted.divider.getY(), plain.divider.getY() + shift);
    EXPECT_EQ (noted.rights.getY(), plain.rights.getY() + shift);
    EXPECT_EQ (noted.getLinks()[7].bounds.getY(), plain.getLinks()[7].bounds.getY() + shift);
    EXPECT_EQ (noted.getHeight(), plain.getHeight() + shift);
}

TEST_F (AboutPageTest, NarrowFooterWrapsWithoutTrailingDot)
{
    AboutPage page (lf, info());
    const juce::Font font (12.5f);
    const int terms = textmeasure::width ("Terms of use", font), privacy = textmeasure::width ("Privacy policy", font);
    // A link is 2 px wider than its text, so both links and the separator need terms + 2 +
    // separator + privacy + 2. This is one pixel less, the widest page that still has to wrap.
    const int narrow = terms + 2 + textmeasure::width (textmeasure::separator(), font) + privacy + 1;

    lf.applyPalette (theme::presetById (themeIdForKey ("obsidian")).palette);
    // The 12 px just right of the first footer link, where the separator dot is drawn. It reads
    // the links on each call, so it follows the layout after setSize.
    auto dotArea = [&] { const auto& b = page.getLinks()[7].bounds; return R (b.getRight(), b.getY(), 12, b.getHeight()); };

    // Proves that the dot can be seen in this area; without it the later check for no ink could
    // pass by looking in the wrong place.
    const auto wide = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (hasInk (wide, dotArea()));

    // The height of 10 is a dummy: the page works out its own height from the width, as the
    // getHeight check below shows.
    page.setSize (narrow, 10);
    const auto& links = page.getLinks();
    EXPECT_EQ (links[8].bounds, R (0, links[7].bounds.getY() + 17, privacy + 2, 17));
    EXPECT_EQ (page.getHeight(), links[8].bounds.getY() + 23);
    const auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    EXPECT_FALSE (hasInk (image, dotArea()));
    EXPECT_FALSE (hasInk (image, R (links[8].bounds.getRight(), links[8].bounds.getY(), 12, 17)));

    // One pixel more than the row needs, so both links share a line again.
    page.setSize (narrow + 2, 10);
    EXPECT_EQ (page.getLinks()[8].bounds.getY(), page.getLinks()[7].bounds.getY());
}

TEST_F (AboutPageTest, StatusTextRelayoutsOnTheTick)
{
    // Captured by reference and read on later ticks, so it is declared before the page and
    // outlives it.
    juce::String status;
    auto i = info();
    i.statusText = [&] { return status; };
    AboutPage page (lf, std::move (i));
    const int height = page.getHeight();
    // An empty status adds no separator after the platform.
    EXPECT_EQ (page.getVersionLine(), juce::String::fromUTF8 ("Version v1.13.0 · Linux"));

    status = "Up to date";
    // Calling the tick directly makes the page ask for the status again without waiting for its
    // timer.
    page.timerCallback();
    EXPECT_EQ (page.getVersionLine(), juce::String::fromUTF8 ("Version v1.13.0 · Linux · Up to date"));
    EXPECT_EQ (page.getHeight(), height);

    status = "Version 1.14.0 is downloading in the background and will be installed when you close the program next time";
    page.timerCallback();
    const int lines = textmeasure::lineCount (page.getVersionLine(), juce::Font (13.5f), page.version.getWidth());
    ASSERT_GT (lines, 1);
    EXPECT_EQ (page.version.getHeight(), 18 * lines);
    EXPECT_EQ (page.publisherHeading.getY(), 32 + 18 * lines + 18);
    // The first 24 px were already reserved for one line. Two lines are 36 px high, so the heading
    // moves from 74 to 86 and the page grows by 12.
    EXPECT_EQ (page.getHeight(), height + 18 * lines - 24);

    // The page must shrink back too, not just grow.
    status.clear();
    page.timerCallback();
    EXPECT_EQ (page.getHeight(), height);
}

TEST_F (AboutPageTest, ClicksGoToTheirCallbacks)
{
    AboutPage page (lf, info());
    juce::StringArray opened;
    int reports = 0, checks = 0;
    page.onOpenLink = [&] (const juce::String& t) { opened.add (t); };
    page.onReportProblem = [&] { ++reports; };
    page.onCheckForUpdates = [&] { ++checks; };

    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
    for (size_t k = 0; k < page.getLinks().size(); ++k)
    {
        SCOPED_TRACE ((int) k);
        // A copy, so it stays valid whatever the handlers do to the page's list.
        const auto link = page.getLinks()[k];
        opened.clear();
        reports = 0;
        page.mouseMove (mouseAt (page, link.bounds.getCentre()));
        // Hover numbers are the link index plus one, and -1 means nothing is hovered; 0 does not
        // belong to a link.
        EXPECT_EQ (page.getHover(), (int) k + 1);
        EXPECT_EQ (page.getMouseCursor(), hand);
        page.mouseUp (mouseAt (page, link.bounds.getCentre()));
        if (k == 0)
        {
            EXPECT_EQ (reports, 1);
            EXPECT_TRUE (opened.isEmpty());
        }
        else
        {
            EXPECT_EQ (reports, 0);
            // Comparing the whole array also catches a link that is opened twice.
            EXPECT_EQ (opened, juce::StringArray (link.target));
            EXPECT_TRUE (link.target.startsWith ("https://") || link.target.startsWith ("mailto:"));
        }
    }

    page.mouseUp (mouseAt (page, page.button.getCentre()));
    EXPECT_EQ (checks, 1);

    // A press, a drag and a release over a link open nothing; an empty spot does nothing.
    opened.clear();
    page.mouseUp (mouseAt (page, page.getLinks()[2].bounds.getCentre(), true));
    page.mouseUp (mouseAt (page, page.button.getCentre(), true));
    // Level with the first publisher row but far to the right, where there is nothing to click.
    page.mouseUp (mouseAt (page, { 680, page.publisherLabels[0].getY() + 4 }));
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (checks, 1);

    page.onOpenLink = nullptr;
    page.mouseUp (mouseAt (page, page.getLinks()[1].bounds.getCentre()));   // skipped without a callback
    page.mouseExit (mouseAt (page, { -1, -1 }));
    EXPECT_EQ (page.getHover(), -1);
}

TEST_F (AboutPageTest, LogoThatFailsToDecode)
{
    // The embedded logo does decode, so the failure has to be staged below by replacing it.
    ASSERT_TRUE (AboutPage::embeddedLogo().isValid());
    AboutPage page (lf, info());
    auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (hasInk (image, page.logoBox));

    // A default Image is invalid, like the result of a failed decode.
    page.logo = juce::Image();
    image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    // Nothing is drawn in place of the logo. The check also relies on the page leaving its
    // background transparent; an opaque fill would count as ink everywhere.
    EXPECT_FALSE (hasInk (image, page.logoBox));
    EXPECT_TRUE (hasInk (image, page.title));
    EXPECT_TRUE (hasInk (image, page.version));
    EXPECT_TRUE (hasInk (image, page.button));
    EXPECT_TRUE (hasInk (image, page.rights));
}
