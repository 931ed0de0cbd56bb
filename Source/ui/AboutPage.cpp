/*
 * Lays out, paints and hit-tests the About page by hand, without child components. layout measures
 * the texts and stores a rectangle for each part; paint and hitAt read those rectangles, so a
 * change to spacing in one usually needs the same change in the other. The links vector is the
 * shared table: its order decides which entries are rows, publisher values or footer links. A
 * one-second timer compares the cached version line with a fresh one and lays out again on a
 * difference. Clicks end in the callbacks.
 */
#include "ui/AboutPage.h"

#include "ModernLookAndFeel.h"
#include "Resources.h"
#include "services/ServiceAddress.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/TextMeasure.h"

namespace
{
juce::Font headingFont() { return juce::Font (11.5f, juce::Font::bold).withExtraKerningFactor (0.06f); }
juce::Font titleFont() { return juce::Font (18.0f, juce::Font::bold); }
juce::Font bodyFont() { return juce::Font (13.5f, juce::Font::plain); }
juce::Font buttonFont() { return juce::Font (13.5f, juce::Font::bold); }
juce::Font smallFont() { return juce::Font (12.5f, juce::Font::plain); }

constexpr int iconLifeBuoy = 156, iconMegaphone = 19, iconPeople = 44, iconPaperPlane = 147, iconQuestion = 4;
constexpr int iconRefresh = 51, iconInfo = 57, iconChevronRight = 101, iconExternal = 105;

juce::String buildYear()
{
    // __DATE__ has the form "Mmm dd yyyy", so the last four characters are the year in which this
    // file was compiled, not the current year.
    return juce::String (__DATE__).getLastCharacters (4);
}
} // namespace

const juce::Image& AboutPage::embeddedLogo()
{
    // The static is initialised on the first call and shared afterwards. Missing or undecodable
    // data gives an invalid image, which paint skips.
    static const juce::Image image = []
    {
        int size = 0;
        const char* data = mirel::getNamedResource ("mirel_dial_logo_png", size);
        return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
    }();
    return image;
}

AboutPage::AboutPage (ModernLookAndFeel& lookAndFeel, Info&& i) : logo (embeddedLogo()), lf (lookAndFeel), info (std::move (i))
{
    const juce::String domain (productWebDomain);
    const juce::String email (makerContactEmail);
    // The order is fixed by the index constants: 0 to 4 are the community rows, 5 the website, 6
    // the email, and 7 onwards the footer. Inserting or moving an entry means changing those
    // constants too. Entries with icon 0 are drawn as plain text.
    links = {
        { iconLifeBuoy, TRANS ("Report a problem to support"), TRANS ("Send your setup to Mirel support"), reportTarget, {} },
        { iconMegaphone, TRANS ("Official fanpage"), makerSocialPageShort, makerSocialPageUrl, {} },
        { iconPeople, TRANS ("Mirel user group"), makerUserGroupShort, makerUserGroupUrl, {} },
        { iconPaperPlane, TRANS ("Zalo group"), makerChatGroupShort, makerChatGroupUrl, {} },
        { iconQuestion, TRANS ("Guides"), guidePagesShort, guideBaseUrl, {} },
        { 0, domain, {}, makerWebsiteUrl, {} },
        { 0, email, {}, "mailto:" + email, {} },
        { 0, TRANS ("Terms of use"), {}, makerTermsUrl, {} },
        { 0, TRANS ("Privacy policy"), {}, makerPrivacyUrl, {} },
    };

    // This already calls resized, which runs layout and reads links by index, so the table has to
    // be filled before it.
    setSize (700, 10);
    setSize (700, layout (700));
    startTimer (1000);
}

AboutPage::~AboutPage()
{
    stopTimer();
}

juce::String AboutPage::computeVersionLine() const
{
    // The placeholder is replaced after translation, so a translation can put the number anywhere.
    // Version "1.2" gives "Version v1.2", then the separator and the platform.
    auto line = TRANS ("Version %version%").replace ("%version%", "v" + info.version) + textmeasure::separator() + info.platform;
    if (info.statusText)
    {
        const auto status = info.statusText();
        // An empty status drops its separator as well, so the line does not end in a dangling one.
        if (status.isNotEmpty())
            line << textmeasure::separator() << status;
    }
    return line;
}

juce::String AboutPage::rightsText() const
{
    return TRANS ("© %year% %publisher%. All rights reserved.")
        .replace ("%year%", buildYear())
        .replace ("%publisher%", info.publisher);
}

// Works from top to bottom with a running y position and only stores rectangles; resizing is left
// to the caller. It must measure with the fonts that paint uses, or wrapped text will not fit its
// box.
int AboutPage::layout (int W)
{
    const auto body = bodyFont();
    const auto small = smallFont();

    // The 56 px are 40 before the label, for the icon, and 16 after it. The title column starts at
    // 66 and stops 16 px short of the button: with a 130 px label at width 700 the button is 186
    // wide, the title 432, and 66 + 432 + 16 = 514 is the button's left edge.
    const int bw = textmeasure::width (TRANS ("Check for updates"), buttonFont()) + 56;
    button = { W - bw, 16, bw, 34 };
    logoBox = { 0, 4, 52, 52 };
    const int tw = W - bw - 82;

    // Cached because paint draws this string and timerCallback compares against it; the box height
    // below belongs to exactly this text.
    versionLine = computeVersionLine();
    title = { 66, 6, tw, 24 };
    version = { 66, 32, tw, 18 * textmeasure::lineCount (versionLine, body, tw) };

    // The publisher block starts below the taller of logo and version text. One version line ends
    // at 50, so the logo's 56 counts; two lines end at 68 and push everything down.
    int u = juce::jmax (56, version.getBottom());
    publisherHeading = { 0, u + 18, W, 16 };
    u += 42;

    // The order business, email, website must match the labels in paint and the index mapping
    // below.
    const juce::String values[3] = { info.publisher, links[(size_t) emailIndex].label, links[(size_t) websiteIndex].label };
    for (int r = 0; r < 3; ++r)
    {
        publisherLabels[r] = { 0, u, 150, 18 };
        publisherValues[r] = { 150, u, W - 150, 18 * juce::jmax (1, textmeasure::lineCount (values[r], body, W - 150)) };
        u = publisherValues[r].getBottom() + 7;
    }
    for (int index : { emailIndex, websiteIndex })
    {
        const auto& v = publisherValues[index == emailIndex ? 1 : 2];
        auto& link = links[(size_t) index];
        // Only the text itself, plus 4 px, reacts to the mouse, not the whole value column.
        link.bounds = { v.getX(), v.getY(), juce::jmin (textmeasure::width (link.label, body) + 4, v.getWidth()), v.getHeight() };
    }

    communityHeading = { 0, u + 11, W, 16 };
    int y = u + 31;
    for (int k = 0; k < communityCount; ++k)
    {
        auto& link = links[(size_t) k];
        // The 74 px mirror paintCommunityRow: 30 before the label, 28 around the value's arrow and
        // gaps, and 16 between label and value. A change there needs the same change here, or
        // labels wrap differently than measured.
        const int n = textmeasure::lineCount (link.label, body, W - textmeasure::width (link.value, small) - 74);
        // A single line gets 38 px; longer labels get 18 px a line plus 18 of padding, so two
        // lines make 54 and three make 72.
        const int h = n < 2 ? 38 : 18 * (n + 1);
        link.bounds = { 0, y, W, h };
        y += h;
    }

    if (info.notice.isNotEmpty())
    {
        // The text width W - 50 is what paint leaves after 12 px margins, the 16 px icon slot and
        // its 10 px gap; the 18 added to the height are 9 px above and below.
        notice = { 0, y + 14, W, 17 * juce::jmax (1, textmeasure::lineCount (info.notice, small, W - 50)) + 18 };
        y = notice.getBottom();
    }
    else
    {
        notice = {};
    }

    divider = { 0, y + 22, W, 1 };
    rights = { 0, y + 33, W, 17 * textmeasure::lineCount (rightsText(), small, W) };

    int y0 = y + 40 + rights.getHeight();
    int x = 0;
    const int separator = textmeasure::width (textmeasure::separator(), small);
    for (int k = footerStart; k < (int) links.size(); ++k)
    {
        auto& link = links[(size_t) k];
        const int w = textmeasure::width (link.label, small);
        // Wraps a link that would pass the right edge: at width 200, with x at 112 and a 90 px
        // link, 112 + 90 + 2 = 204 starts a new line. The x > 0 test keeps a link wider than the
        // page from leaving an empty line before it.
        if (x > 0 && x + w + 2 > W)
        {
            y0 += 17;
            x = 0;
        }
        link.bounds = { x, y0, w + 2, 17 };
        x += w + 2 + separator;
    }
    return y0 + 23;
}

void AboutPage::resized()
{
    // setSize below calls resized again before it returns; the flag ends that nested call at once.
    // The height is derived from the width, so a height set from outside is replaced.
    if (inResized)
        return;
    const juce::ScopedValueSetter<bool> guard (inResized, true);
    const int h = layout (getWidth());
    if (h != getHeight())
        setSize (getWidth(), h);
}

void AboutPage::timerCallback()
{
    // Calls resized directly, because a new text can need the same height, and setSize does
    // nothing when the size is unchanged.
    if (computeVersionLine() != versionLine)
        resized();
    repaint();
}

//==============================================================================
void AboutPage::paint (juce::Graphics& g)
{
    const auto& p = lf.palette;

    if (logo.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (logo, logoBox.toFloat(), juce::RectanglePlacement::centred);
    }

    const juce::String mirel ("Mirel ");
    // The name is drawn in two colours, so the second word starts at the measured width of the
    // first, including its space.
    const int mirelWidth = textmeasure::width (mirel, titleFont());
    g.setFont (titleFont());
    g.setColour (p.textPrimary);
    g.drawText (mirel, title.withWidth (mirelWidth + 2), juce::Justification::centredLeft, false);
    g.setColour (p.accentCyan);
    g.drawText ("Studio", title.withTrimmedLeft (mirelWidth), juce::Justification::centredLeft, false);

    g.setColour (p.textSecondary);
    g.setFont (bodyFont());
    // Up to 20 lines with a minimum scale of 1.0 lets the text wrap but not be squeezed, which
    // matches the line counts that layout measured.
    g.drawFittedText (versionLine, version, juce::Justification::topLeft, 20, 1.0f);

    const bool buttonHot = hover == 0;
    const auto bf = button.toFloat();
    g.setColour (buttonHot ? p.controlHover : p.comboBg);
    g.fillRoundedRectangle (bf, 8.0f);
    g.setColour (buttonHot ? p.accentBlue.withAlpha (0.6f) : p.comboBorder);
    g.drawRoundedRectangle (bf.reduced (0.5f), 8.0f, 1.0f);
    StudioIcons::drawIcon (g, iconRefresh,
                           { (float) button.getX() + 16.0f + (float) (juce::jmin (button.getWidth() - 32, 16) - 15) / 2.0f,
                             (float) button.getY() + (float) (button.getHeight() - 15) / 2.0f, 15.0f, 15.0f },
                           buttonHot ? p.accentBlue : p.textSecondary, 1.9f);
    g.setColour (p.textPrimary);
    g.setFont (buttonFont());
    g.drawText (TRANS ("Check for updates"), juce::Rectangle<int> (button.getX() + 40, button.getY(), button.getWidth() - 56, button.getHeight()),
                juce::Justification::centredLeft, false);

    auto heading = [&] (const juce::String& text, juce::Rectangle<int> r)
    {
        g.setColour (p.textMuted);
        g.setFont (headingFont());
        g.drawText (text, r, juce::Justification::centredLeft, false);
    };
    heading (TRANS ("PUBLISHER"), publisherHeading);

    // NEEDS_TRANS only marks the strings; TRANS looks them up at paint time.
    const char* labels[3] = { NEEDS_TRANS ("Business"), NEEDS_TRANS ("Email"), NEEDS_TRANS ("Website") };
    g.setFont (bodyFont());
    for (int r = 0; r < 3; ++r)
    {
        g.setColour (p.textSecondary);
        g.drawText (TRANS (labels[r]), publisherLabels[r], juce::Justification::topLeft, false);
    }
    g.setColour (p.textPrimary);
    g.drawFittedText (info.publisher, publisherValues[0], juce::Justification::topLeft, 20, 1.0f);
    for (int index : { emailIndex, websiteIndex })
    {
        const auto& link = links[(size_t) index];
        const bool hot = hover == index + 1;
        g.setColour (hot ? p.accentText : p.textPrimary);
        g.drawText (link.label, link.bounds, juce::Justification::topLeft, false);
        // The underline leaves out the 4 px that layout added to the link's width.
        if (hot)
            g.fillRect (link.bounds.getX(), link.bounds.getY() + 16, link.bounds.getWidth() - 4, 1);
    }

    heading (TRANS ("COMMUNITY & SUPPORT"), communityHeading);
    for (int k = 0; k < communityCount; ++k)
        paintCommunityRow (g, links[(size_t) k], hover == k + 1, k == communityCount - 1);

    if (! notice.isEmpty())
    {
        const auto& N = notice;
        g.setColour (p.comboBg);
        g.fillRoundedRectangle (N.toFloat(), 8.0f);
        // Both parts shrink to zero or below before the text does on a narrow page; at normal
        // widths they are 16 and 10, so the text starts 38 px in.
        const int m1 = juce::jmin (N.getWidth() - 24, 16);
        const int m2 = juce::jmin (N.getWidth() - 24 - m1, 10);
        StudioIcons::drawIcon (g, iconInfo,
                               { (float) N.getX() + 12.0f + (float) (m1 - 15) / 2.0f,
                                 (float) N.getY() + 9.0f + (float) (juce::jmin (N.getHeight() - 18, 17) - 15) / 2.0f, 15.0f, 15.0f },
                               p.textSecondary, 1.8f);
        g.setColour (p.textSecondary);
        g.setFont (smallFont());
        g.drawFittedText (info.notice, { N.getX() + 12 + m1 + m2, N.getY() + 9, N.getWidth() - 24 - m1 - m2, N.getHeight() - 18 },
                          juce::Justification::topLeft, 20, 1.0f);
    }

    g.setColour (p.cardBorder);
    g.fillRect (divider);

    g.setColour (p.textMuted);
    g.setFont (smallFont());
    if (! rights.isEmpty())
        g.drawFittedText (rightsText(), rights, juce::Justification::topLeft, 20, 1.0f);

    for (int k = footerStart; k < (int) links.size(); ++k)
    {
        const auto& b = links[(size_t) k].bounds;
        const bool hot = hover == k + 1;
        g.setColour (hot ? p.accentText : p.textSecondary);
        g.drawText (links[(size_t) k].label, b, juce::Justification::centredLeft, false);
        if (hot)
            g.fillRect (b.getX(), b.getBottom() - 1, b.getWidth() - 2, 1);
        // A separator is drawn only when the next link sits on the same line, so a wrapped line
        // does not end with one.
        if (k + 1 < (int) links.size() && links[(size_t) k + 1].bounds.getY() == b.getY())
        {
            g.setColour (p.textMuted);
            g.drawText (textmeasure::separator(), juce::Rectangle<int> (b.getRight(), b.getY(), 30, b.getHeight()), juce::Justification::centredLeft, false);
        }
    }
}

void AboutPage::paintCommunityRow (juce::Graphics& g, const Link& link, bool hot, bool last) const
{
    const auto& p = lf.palette;
    const auto& R = link.bounds;
    if (! last)
    {
        g.setColour (p.cardBorder);
        g.fillRect (R.getX(), R.getBottom() - 1, R.getWidth(), 1);
    }

    // The value and its arrow take their width from the right first, and the label gets the rest.
    // At width 700 with a 100 px value: labelX is 30, m 670, v 128, valueX 572 and labelW 526,
    // which equals layout's 700 - 100 - 74.
    const int s = juce::jmin (juce::jmax (0, R.getWidth() - 4), 18);
    StudioIcons::drawIcon (g, link.icon,
                           { (float) R.getX() + 2.0f + (float) (s - 16) / 2.0f, (float) R.getY() + (float) (R.getHeight() - 16) / 2.0f, 16.0f, 16.0f },
                           hot ? p.accentBlue : p.textSecondary, 1.8f);

    const int labelX = R.getX() + s + 12;
    const int m = juce::jmax (0, R.getRight() - labelX);
    const int v = juce::jmin (m, textmeasure::width (link.value, smallFont()) + 28);
    const int valueX = labelX + (m - v);
    const int a = juce::jmin (v, 14);
    const auto arrowColour = hot ? p.accentText : p.textMuted;

    // The report row stays inside the program and gets a chevron; the other rows get the
    // external-link icon.
    StudioIcons::drawIcon (g, link.target == reportTarget ? iconChevronRight : iconExternal,
                           { (float) (valueX + v - 12), (float) R.getY() + (float) (R.getHeight() - 12) / 2.0f, 12.0f, 12.0f },
                           arrowColour, 1.8f);
    g.setColour (arrowColour);
    g.setFont (smallFont());
    g.drawText (link.value, juce::Rectangle<int> (valueX, R.getY(), juce::jmax (0, v - a - 6), R.getHeight()),
                juce::Justification::centredRight, false);

    g.setColour (p.textPrimary);
    g.setFont (bodyFont());
    const int labelW = (m - v) - juce::jmin (m - v, 16);
    if (labelW > 0)
        g.drawFittedText (link.label, { labelX, R.getY(), labelW, R.getHeight() }, juce::Justification::centredLeft, 20, 1.0f);
}

//==============================================================================
int AboutPage::hitAt (juce::Point<int> pt) const
{
    // Returns 0 for the button, k + 1 for links[k] and -1 for nothing. hover holds the same codes,
    // and paint and mouseUp rely on the offset of one.
    if (button.contains (pt))
        return 0;
    for (size_t k = 0; k < links.size(); ++k)
        if (links[k].bounds.contains (pt))
            return (int) k + 1;
    return -1;
}

void AboutPage::mouseMove (const juce::MouseEvent& e)
{
    const int h = hitAt (e.getPosition());
    setMouseCursor (h >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Repaints only when the hovered item changes, not on each mouse movement.
    if (h != hover)
    {
        hover = h;
        repaint();
    }
}

void AboutPage::mouseExit (const juce::MouseEvent&)
{
    if (hover != -1)
    {
        hover = -1;
        repaint();
    }
}

void AboutPage::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag is not a click, even if it ends on a link.
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    const int h = hitAt (e.getPosition());
    if (h == 0)
    {
        if (onCheckForUpdates)
            onCheckForUpdates();
        return;
    }
    // Rejects -1 before it is used as an index.
    if (h < 1 || h > (int) links.size())
        return;
    // Copied, so the callback gets a string that does not live in the links table.
    const auto target = links[(size_t) h - 1].target;
    if (target == reportTarget)
    {
        if (onReportProblem)
            onReportProblem();
    }
    else if (onOpenLink)
    {
        onOpenLink (target);
    }
}
