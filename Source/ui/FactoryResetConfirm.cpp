/*
 * Asks whether to restore the defaults, showing a red warning header, two columns of what is reset
 * and what is kept, and two buttons. resized() measures the texts and stores the rectangles that
 * paint() and the mouse methods use. Measuring and drawing of the columns go through the same
 * itemLayout and rowHeight, which keeps the rows inside the height reserved for them. The
 * component resets and closes nothing itself; it only calls the callback of the button clicked.
 */
#include "ui/FactoryResetConfirm.h"

#include "ModernLookAndFeel.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/KitText.h"

#include <cmath>

namespace
{
constexpr int iconWarning = 56, iconRefresh = 51, iconShieldCheck = 53;
// Reserved above the rows in resized() and used up again by paintList; the two must agree or the
// last row is cut.
constexpr int headingRowHeight = 26;

const juce::Font itemFont() { return juce::Font (13.0f); }
const juce::Font buttonFont() { return juce::Font (13.0f, juce::Font::bold); }

int labelWidth (const juce::String& text)
{
    return (int) std::ceil (buttonFont().getStringWidthFloat (text));
}

// The 16 px hold the bullet dot and match the indent paintList draws at: a column of 250 leaves
// 234 for text.
int rowTextWidth (int columnWidth)
{
    return juce::jmax (40, columnWidth - 16);
}

juce::TextLayout itemLayout (const juce::String& item, int columnWidth, juce::Colour colour)
{
    return mrlive::kit::makeTextLayout (item, itemFont(), (float) rowTextWidth (columnWidth),
                                        juce::Justification::topLeft, colour);
}

// Rounds the text height up and adds 6 px between rows, so a text 15.2 px high takes 22.
int rowHeight (const juce::TextLayout& layout)
{
    return (int) std::ceil (layout.getHeight()) + 6;
}

juce::AttributedString headerText (const ThemePalette& palette)
{
    juce::AttributedString s;
    s.setLineSpacing (3.0f);
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);
    const auto explanation = TRANS ("Mirel Studio closes, clears its settings and opens again by itself, as on the day "
                                    "it was installed. To keep your current sound, use Save current state first.");
    // A blank explanation adds no blank line.
    const bool explained = explanation.trim().isNotEmpty();
    s.append (TRANS ("This cannot be undone") + (explained ? "\n" : ""), juce::Font (14.0f, juce::Font::bold),
              palette.textPrimary);
    if (explained)
        s.append (explanation, juce::Font (12.5f), palette.textSecondary);
    return s;
}

juce::Rectangle<float> insetHalf (juce::Rectangle<int> r)
{
    return r.toFloat().reduced (0.5f);
}
} // namespace

FactoryResetConfirm::FactoryResetConfirm (ModernLookAndFeel* lf, std::function<void()> confirm, std::function<void()> cancel)
    : onConfirm (std::move (confirm)), onCancel (std::move (cancel)), lookAndFeel (lf)
{
    // NEEDS_TRANS only marks the literals so that they can be collected for translation; TRANS
    // looks them up here, once. The rows therefore keep the language in force at construction.
    for (auto* item : { NEEDS_TRANS ("Sound card, microphone and headphones"), NEEDS_TRANS ("Mix Out and the music source"),
                        NEEDS_TRANS ("The vocal sound (tune, EQ, effects)"), NEEDS_TRANS ("Colour theme and window position") })
        resetItems.add (TRANS (item));
    for (auto* item : { NEEDS_TRANS ("Recordings and My presets"), NEEDS_TRANS ("Singers and karaoke songs"),
                        NEEDS_TRANS ("Sound pads and livestream scenes"), NEEDS_TRANS ("Interface language") })
        keptItems.add (TRANS (item));

    setWantsKeyboardFocus (true);
    // The lists must be filled before this, since setSize calls resized() at once and that sums up
    // their rows. The height of 1 is replaced there by the measured one.
    setSize (520, 1);
}

FactoryResetConfirm::~FactoryResetConfirm() = default;

// Lays out each row just to measure it. Black is a filler, as colour does not affect the size.
int FactoryResetConfirm::listHeight (const juce::StringArray& items, int columnWidth)
{
    int height = 0;
    for (auto& item : items)
        height += rowHeight (itemLayout (item, columnWidth, juce::Colours::black));
    return height;
}

void FactoryResetConfirm::resized()
{
    const int w = getWidth();
    // The 60 px are 46 on the left for the icon and its margins and 14 on the right, the same
    // inset paint() draws with. Unlike the rows, this layout is kept, along with the palette
    // colours it was made with.
    bodyLayout.createLayout (headerText (lookAndFeel->palette), (float) juce::jmax (80, w - 60), 10000000.0f);
    const int t = (int) std::ceil (bodyLayout.getHeight());
    // The header needs at least 48: the 20 px icon with 14 px above and below. Text 52 px high
    // gives 80.
    const int h0 = t <= 20 ? 48 : t + 28;
    headerBounds = { 0, 0, w, h0 };

    // Two columns with 20 px between them: a width of 520 gives 250 each, the second starting at
    // 270. At an odd width the spare pixel goes to the second column.
    const int c = (w - 20) / 2;
    // Both boxes get the height of the taller list, so the buttons clear either one.
    const int b = juce::jmax (listHeight (resetItems, c), listHeight (keptItems, c)) + headingRowHeight;
    resetBox = { 0, h0 + 18, juce::jmax (0, c), b };
    keptBox = { c + 20, h0 + 18, juce::jmax (0, w - c - 20), b };

    const int y = h0 + 18 + b + 22;
    // The 63 is a 15 px icon, an 8 px gap and 40 px of padding. The confirm button is sized first,
    // and cancel is limited to what is left of it.
    const int confirmWidth = juce::jlimit (0, juce::jmax (0, w), labelWidth (TRANS ("Restore and restart")) + 63);
    confirmBounds = { w - confirmWidth, y, confirmWidth, 36 };
    const int cancelRight = juce::jmax (0, confirmBounds.getX() - 8);
    const int cancelWidth = juce::jmin (cancelRight, labelWidth (TRANS ("Cancel")) + 40);
    cancelBounds = { cancelRight - cancelWidth, y, cancelWidth, 36 };

    // 78 is the 18 above the lists, the 22 below them, the 36 px buttons and 2 px to spare.
    // setSize runs resized() again, but at the same width the height comes out equal and it ends
    // there.
    const int height = h0 + b + 78;
    if (getHeight() != height)
        setSize (w, height);
}

void FactoryResetConfirm::paintList (juce::Graphics& g, juce::Rectangle<int> box, const juce::StringArray& items,
                                     const juce::String& heading, int icon, juce::Colour colour) const
{
    const auto& palette = lookAndFeel->palette;
    // Limits the heading to the box, so a box lower than 26 px does not get a heading that runs
    // out of it.
    const int headingHeight = juce::jmin (box.getHeight(), headingRowHeight);
    const auto headingRow = box.withHeight (headingHeight).toFloat();

    // The heading text leaves the lowest 6 px of its row free, so its middle lies 3 px above the
    // row's; the icon is raised by the same 3 px and by half its own 15.
    StudioIcons::drawIcon (g, icon, { headingRow.getX() + 0.5f, headingRow.getCentreY() - 3.0f - 7.5f, 15.0f, 15.0f },
                           colour, 1.9f);
    g.setColour (palette.textSecondary);
    g.setFont (buttonFont());
    g.drawText (heading, headingRow.withTrimmedLeft (24.0f).withTrimmedBottom (6.0f), juce::Justification::centredLeft,
                true);

    int y = box.getY() + headingHeight;
    for (auto& item : items)
    {
        // Together with the cut of `h` below, this keeps rows from being drawn past the box when
        // there is less room than was measured.
        if (y >= box.getBottom())
            break;
        const auto layout = itemLayout (item, box.getWidth(), palette.textPrimary);
        const int h = juce::jmin (rowHeight (layout), box.getBottom() - y);
        g.setColour (colour);
        // The dot is placed from the top of the row, so it stays beside the first line when the
        // text wraps.
        g.fillEllipse ((float) box.getX() + 3.0f, (float) y + 7.0f, 5.0f, 5.0f);
        mrlive::kit::drawTextLayout (g, layout, juce::Rectangle<int> (box.getX() + 16, y, box.getWidth() - 16, h).toFloat(),
                                     juce::Justification::topLeft);
        y += h;
    }
}

void FactoryResetConfirm::paint (juce::Graphics& g)
{
    const auto& palette = lookAndFeel->palette;

    g.setColour (palette.accentRed.withAlpha (0.10f));
    g.fillRoundedRectangle (headerBounds.toFloat(), 10.0f);
    g.setColour (palette.accentRed.withAlpha (0.35f));
    g.drawRoundedRectangle (insetHalf (headerBounds), 10.0f, 1.0f);

    // Cutting the icon's square to the header's inner area makes it shrink in a very narrow header
    // instead of spilling over the edge.
    const auto iconArea = juce::Rectangle<int> (headerBounds.getX() + 14, headerBounds.getY() + 14, 20, 20)
                              .getIntersection (headerBounds.reduced (14));
    StudioIcons::drawIcon (g, iconWarning, iconArea.toFloat(), palette.accentRed, 1.9f);
    bodyLayout.draw (g, juce::Rectangle<int> (headerBounds.getX() + 46, headerBounds.getY() + 14,
                                              headerBounds.getWidth() - 60, headerBounds.getHeight() - 28)
                            .toFloat());

    paintList (g, resetBox, resetItems, TRANS ("Back to default"), iconRefresh, palette.accentAmber);
    paintList (g, keptBox, keptItems, TRANS ("Kept"), iconShieldCheck, palette.accentGreen);

    g.setFont (buttonFont());

    // Secondary: "Cancel".
    g.setColour (hover == 1 ? palette.controlHover : palette.comboBg);
    g.fillRoundedRectangle (cancelBounds.toFloat(), 8.0f);
    g.setColour (palette.comboBorder);
    g.drawRoundedRectangle (insetHalf (cancelBounds), 8.0f, 1.0f);
    g.setColour (palette.textPrimary);
    g.drawText (TRANS ("Cancel"), cancelBounds, juce::Justification::centred, true);

    // Primary: "Restore and restart", with the refresh icon before the label.
    auto fill = palette.accentRed;
    if (hover == 2)
        fill = fill.withBrightness (juce::jmin (1.0f, fill.getBrightness() * 1.12f));
    g.setColour (fill);
    g.fillRoundedRectangle (confirmBounds.toFloat(), 8.0f);

    const auto label = TRANS ("Restore and restart");
    // The 23 is the icon plus its gap. A 100 px label gives a 163 px button with 123 px of content
    // starting 20 px in. If the button is narrower than that, the content is cut to the button and
    // the label is shortened with an ellipsis.
    const int contentWidth = juce::jmin (confirmBounds.getWidth(), labelWidth (label) + 23);
    const int contentX = confirmBounds.getX() + (confirmBounds.getWidth() - contentWidth) / 2;
    StudioIcons::drawIcon (g, iconRefresh,
                           { (float) contentX, (float) confirmBounds.getCentreY() - 7.5f, 15.0f, 15.0f }, palette.onAccent,
                           2.0f);
    g.setColour (palette.onAccent);
    g.drawText (label, juce::Rectangle<int> (contentX + 23, confirmBounds.getY(), juce::jmax (0, contentWidth - 23),
                                             confirmBounds.getHeight()),
                juce::Justification::centredLeft, true);
}

void FactoryResetConfirm::mouseMove (const juce::MouseEvent& e)
{
    // 1 is cancel and 2 is confirm, the numbers paint() compares with. Returning when nothing
    // changed avoids a repaint for every mouse movement.
    const int now = cancelBounds.contains (e.getPosition()) ? 1 : confirmBounds.contains (e.getPosition()) ? 2 : 0;
    if (now == hover)
        return;
    hover = now;
    setMouseCursor (hover != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void FactoryResetConfirm::mouseExit (const juce::MouseEvent&)
{
    if (hover == 0)
        return;
    hover = 0;
    repaint();
}

void FactoryResetConfirm::mouseUp (const juce::MouseEvent& e)
{
    // The callback may close the host and so delete this component: it runs from a copy.
    if (confirmBounds.contains (e.getPosition()))
    {
        // The copy lives until the end of the if statement, so the function stays valid while it
        // runs even if its owner goes away. Nothing after the call may touch a member. An empty
        // callback is skipped.
        if (auto callback = onConfirm)
            callback();
    }
    else if (cancelBounds.contains (e.getPosition()))
    {
        if (auto callback = onCancel)
            callback();
    }
}
