/*
 * Draws and runs a small always-on-top score card with two modes, chosen by showingResult: a live
 * card read from the running scorer at each paint, and a result card that counts down and then
 * closes itself. A 50 ms timer repaints the card and, in result mode, takes time off the count
 * down unless the mouse is over the card. Painting also rebuilds the list of click areas with
 * their actions, so a mouse press is matched against what was last drawn. A press outside those
 * areas starts a drag, and the release brings the card back onto a display before its position is
 * reported.
 */
#include "karaoke/ui/FloatingScoreWindow.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "karaoke/ui/LiveScoreStrip.h"
#include "ui/Icons.h"
#include "ui/TextMeasure.h"

#include <cmath>

namespace karaokescore
{
namespace
{
// Both the timer's interval and the time taken off the count down at each tick, so the two stay in
// step: 20 s last about 400 ticks.
constexpr int tickMs = 50;
constexpr int screenMargin = 8;
constexpr float remarkFontHeight = 13.5f;
// The text width inside the remark box at the full card width: 400 less 12 px of margin on each
// side, less 10 px of inset on each side. paintResultCard works out the same 356 from its body, so
// the height measured here is the height drawn there.
constexpr int remarkLayoutWidth = 356;
// With the 16 px of padding this leaves 62 px for text; paintResultCard leaves out the lines
// beyond that.
constexpr int remarkBoxMax = 78;

juce::Font font (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

// Used for measuring only, so no colour is set. The font and the word wrap must stay those of
// paintResultCard, or the text would break into other lines than the ones measured.
juce::TextLayout remarkLayout (const juce::String& text, float width)
{
    juce::AttributedString a;
    a.append (text, font (remarkFontHeight, true));
    a.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (a, width);
    return layout;
}

// Rounded up so that a fraction of a pixel does not cost the last line. The 16 is 8 px above and
// below the text: a text 33.2 px high gives 34 + 16 = 50, while one of 70 px would give 86 and is
// held at 78.
int remarkBoxHeight (const juce::String& text, float width)
{
    return juce::jmin ((int) std::ceil (remarkLayout (text, width).getHeight()) + 16, remarkBoxMax);
}

void fillGradeBadge (juce::Graphics& g, juce::Rectangle<float> area, int gradeIndex, float radius, float textHeight)
{
    // The limit keeps the colour lookup within 0 to 5 whatever index the score brings.
    const auto& colours = karaokeGradeColours[(size_t) juce::jlimit (0, 5, gradeIndex)];
    g.setGradientFill (juce::ColourGradient (colours.light, area.getTopLeft(), colours.deep, area.getBottomRight(), false));
    g.fillRoundedRectangle (area, radius);
    g.setColour (colours.text);
    g.setFont (font (textHeight, true));
    g.drawText (gradeName (gradeIndex), area, juce::Justification::centred, false);
}

juce::Colour lightened (juce::Colour c)
{
    // Shrinks the distance to 255 by about a tenth, so dark channels gain more than bright ones: 0
    // becomes 27, 100 becomes 117 and 255 stays. The alpha is left alone.
    const auto up = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0 - (255.0 - v) * 0.89285713); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}
} // namespace

std::pair<juce::Colour, juce::Colour> shoutColours (const juce::String& kind)
{
    struct Entry
    {
        const char* kind;
        juce::uint32 fill, text;
    };
    // The fallback after the loop reads entry 2 by its position, so "ok" has to stay third when
    // kinds are added.
    static const Entry table[] = {
        { "perfect", 0xffFBBF24, 0xff1F1300 }, { "good", 0xff34D399, 0xff022C1C },
        { "ok", 0xff38BDF8, 0xff04223A },      { "miss", 0xffF43F5E, 0xffFFFFFF },
        { "combo", 0xffFB923C, 0xff2A1000 },   { "high", 0xffA78BFA, 0xff1B0B3A },
        { "challenge", 0xffFDE68A, 0xff2A1700 },
    };
    for (const auto& e : table)
        if (kind == e.kind)
            return { juce::Colour (e.fill), juce::Colour (e.text) };
    return { juce::Colour (table[2].fill), juce::Colour (table[2].text) };
}

FloatingScoreWindow::FloatingScoreWindow (ModernLookAndFeel& lf, LiveScorer& scorer, LarimonAudioProcessor& p)
    : lookAndFeel (lf), liveScorer (scorer), processor (p)
{
    setSize (liveWidth, liveHeight);
    setAlwaysOnTop (true);
    setLookAndFeel (&lookAndFeel);
    startTimer (tickMs);
}

// The look and feel is only borrowed by reference, and JUCE expects a component to let go of it
// before either of them is destroyed.
FloatingScoreWindow::~FloatingScoreWindow()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

// Only the arrival time is noted; shoutOpacity works out the fade from it at each paint. No
// repaint is asked for because the next tick brings one.
void FloatingScoreWindow::setShout (const ScoreShout& newShout)
{
    shout = newShout;
    shoutTimeMs = clock();
}

// The remark has to be stored before the resize, as resultHeight measures it. Calling this while a
// result is already up starts both the count down and the rise of the score again.
void FloatingScoreWindow::showResult (const SongScore& result, const juce::String& remarkText)
{
    score = result;
    remark = remarkText;
    resultShownMs = clock();
    resultSecondsLeft = resultSeconds;
    showingResult = true;
    resizeKeepingTopLeft (resultWidth, resultHeight());
}

// A new remark may wrap to more or fewer lines, so a visible result card is resized. The count
// down goes on from where it was, and in live mode the text is just kept.
void FloatingScoreWindow::setRemark (const juce::String& remarkText)
{
    remark = remarkText;
    if (showingResult)
        resizeKeepingTopLeft (resultWidth, resultHeight());
    repaint();
}

int FloatingScoreWindow::resultHeight() const
{
    // The fixed part is the header down to the body (34), the score row (62), the gaps (8 and 10),
    // the buttons (30) and the bottom margin (8). That makes 152 and leaves 4 px spare. A change
    // to those heights in paint or paintResultCard has to be carried over here.
    return 156 + remarkBoxHeight (remark, (float) remarkLayoutWidth);
}

void FloatingScoreWindow::resizeKeepingTopLeft (int w, int h)
{
    // The explicit repaint covers a call with unchanged bounds, where setBounds alone would redraw
    // nothing.
    setBounds (getX(), getY(), w, h);
    repaint();
}

void FloatingScoreWindow::showLiveCard()
{
    showingResult = false;
    resizeKeepingTopLeft (liveWidth, liveHeight);
}

// The card is back in live mode before the callback runs, so a callback that calls showResult
// again is not undone afterwards.
void FloatingScoreWindow::closeResult()
{
    showLiveCard();
    if (onResultClosed)
        onResultClosed();
}

void FloatingScoreWindow::keepOnScreen()
{
    const auto screenBounds = getScreenBounds();
    // The display holding most of the card; off every display (a screen unplugged since), the
    // nearest one, so that the card never stays out of reach.
    const auto* holder = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenBounds, false);
    // With no display at all the card stays where it is.
    if (holder == nullptr)
        return;
    const auto area = holder->userArea.reduced (screenMargin);
    // The size is cut down first so that the position always has a valid range. On a display 1920
    // px wide the area runs from 8 to 1912, and a card 340 px wide at x 1800 moves to 1912 - 340 =
    // 1572.
    auto r = screenBounds.withSize (juce::jmin (getWidth(), area.getWidth()), juce::jmin (getHeight(), area.getHeight()));
    r = r.withX (juce::jmax (area.getX(), juce::jmin (r.getX(), area.getRight() - r.getWidth())))
            .withY (juce::jmax (area.getY(), juce::jmin (r.getY(), area.getBottom() - r.getHeight())));
    // setBounds takes coordinates of the parent, so the screen rectangle is converted when there
    // is one. A card that is a desktop window of its own uses screen coordinates directly.
    if (auto* parent = getParentComponent())
        r = parent->getLocalArea (nullptr, r);
    setBounds (r);
}

// An empty text means no shout, which also covers the time before the first one. Between 4 and 5 s
// the fade is linear: at 4.25 s the opacity is 0.75.
float FloatingScoreWindow::shoutOpacity() const
{
    if (shout.text.isEmpty())
        return 0.0f;
    const double age = (clock() - shoutTimeMs) / 1000.0;
    if (age >= 5.0)
        return 0.0f;
    return age <= 4.0 ? 1.0f : (float) (5.0 - age);
}

// The position is in the card's own coordinates and is empty while the mouse is elsewhere, so
// passing the local bounds asks whether the mouse is over the card at all.
bool FloatingScoreWindow::hovered (juce::Rectangle<int> area) const
{
    return hoverPosition.has_value() && area.contains (*hoverPosition);
}

void FloatingScoreWindow::paint (juce::Graphics& g)
{
    // Emptied at each paint, so that the buttons of a result card cannot be clicked once the live
    // card is drawn.
    hitAreas.clear();
    const auto& palette = lookAndFeel.palette;
    const int w = getWidth(), h = getHeight();

    const auto frame = juce::Rectangle<float> (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f);
    g.setColour (palette.sectionBg.withAlpha ((juce::uint8) 247));
    g.fillRoundedRectangle (frame, 14.0f);
    g.setColour (palette.sectionBorder);
    g.drawRoundedRectangle (frame, 14.0f, 1.0f);

    // Header: grip, trophy, title, close.
    const int headerHeight = juce::jmin (h - 16, 22);
    const auto header = juce::Rectangle<int> (12, 8, w - 24, headerHeight);
    g.setColour (palette.textMuted);
    for (int column : { 12, 16 })
        for (int row = 0; row <= 8; row += 4)
            g.fillEllipse ((float) column, (float) (8 + headerHeight / 2 - 5 + row), 2.0f, 2.0f);
    auto rest = header.withTrimmedLeft (14);
    StudioIcons::drawIcon (g, 103, rest.removeFromLeft (14).toFloat().withSizeKeepingCentre (13.0f, 13.0f), palette.accentAmber, 2.0f);
    rest.removeFromLeft (6);
    const auto closeBox = rest.removeFromRight (22);
    g.setColour (palette.textSecondary);
    g.setFont (font (11.5f, true));
    g.drawText (TRANS ("Mirel score"), rest, juce::Justification::centredLeft, true);
    StudioIcons::drawIcon (g, 7, closeBox.toFloat().withSizeKeepingCentre (11.0f, 11.0f),
              hovered (closeBox) ? palette.textPrimary : palette.textMuted, 2.0f);
    // Closing during a result ends the result first, so onResultClosed runs before onClose.
    hitAreas.push_back ({ closeBox, [this] {
                             if (showingResult)
                                 closeResult();
                             if (onClose)
                                 onClose();
                         } });

    const int bodyTop = header.getBottom() + 4;
    const auto body = juce::Rectangle<int> (12, bodyTop, w - 24, juce::jmax (0, h - 8 - bodyTop));
    if (showingResult)
        paintResultCard (g, body);
    else
        paintLiveCard (g, body);
}

void FloatingScoreWindow::paintLiveCard (juce::Graphics& g, juce::Rectangle<int> body)
{
    const auto& palette = lookAndFeel.palette;
    const auto& running = liveScorer.currentResult();
    // Until a first window has been scored there is no number to show: the score reads "--", the
    // grade badge is left out and the message row invites the singer instead of naming the song.
    const bool marked = running.windowCount >= 1;

    auto row = body.removeFromTop (juce::jmin (body.getHeight(), 34));
    const auto scoreFont = font (28.0f, true);
    g.setColour (palette.textPrimary);
    g.setFont (scoreFont);
    // The width of "100" is reserved whatever the score is, so "/100" and the badge do not shift
    // when the number gains a digit.
    g.drawText (marked ? juce::String (juce::roundToInt (running.total)) : juce::String ("--"),
                row.removeFromLeft (textmeasure::width ("100", scoreFont) + 2), juce::Justification::centredLeft, false);
    g.setColour (palette.textMuted);
    g.setFont (font (11.5f, true));
    g.drawText ("/100", row.removeFromLeft (32), juce::Justification::centredLeft, false);
    row.removeFromLeft (6);
    const auto badgeBox = row.removeFromLeft (40);
    if (marked)
        fillGradeBadge (g, badgeBox.toFloat().withSizeKeepingCentre (40.0f, 22.0f), running.gradeIndex, 6.0f, 13.0f);
    auto combo = row.removeFromRight (52);
    combo.removeFromLeft (4);
    StudioIcons::drawIcon (g, 28, combo.removeFromLeft (18).toFloat().withSizeKeepingCentre (13.0f, 13.0f), palette.accentAmber, 2.0f);
    g.setColour (palette.accentAmber);
    g.setFont (font (13.0f, true));
    g.drawText ("x" + juce::String (liveScorer.combo), combo.removeFromRight (30), juce::Justification::centredLeft, false);

    const auto lanes = body.removeFromTop (juce::jmin (body.getHeight(), 26));
    drawPitchTrail (g, lanes.toFloat(), lookAndFeel, liveScorer, processor);

    body.removeFromTop (juce::jmin (body.getHeight(), 4));
    auto message = body.removeFromTop (juce::jmin (body.getHeight(), 22));
    const float opacity = shoutOpacity();
    if (opacity > 0.0f)
    {
        // The pill, its label and the text share one alpha, so they fade as a whole: an opacity of
        // 0.2 gives 51.
        const auto alpha = (juce::uint8) juce::roundToInt (opacity * 255.0f);
        const auto [fill, ink] = shoutColours (shout.kind);
        const auto label = toUpperCaseVi (shout.label);
        const auto labelFont = font (11.0f, true);
        const int pillWidth = juce::jmin (message.getWidth(), textmeasure::width (label, labelFont) + 14);
        const auto pill = message.removeFromLeft (pillWidth).withSizeKeepingCentre (pillWidth, 18);
        g.setColour (fill.withAlpha (alpha));
        g.fillRoundedRectangle (pill.toFloat(), 5.0f);
        g.setColour (ink.withAlpha (alpha));
        g.setFont (labelFont);
        g.drawText (label, pill, juce::Justification::centred, false);
        message.removeFromLeft (juce::jmin (message.getWidth(), 8));
        g.setColour (palette.textPrimary.withAlpha (alpha));
        g.setFont (font (13.0f, true));
        g.drawText (shout.text, message, juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (palette.textMuted);
        g.setFont (font (12.0f, false));
        g.drawText (marked ? songTitle : TRANS ("Sing along, Mirel is listening"), message,
                    juce::Justification::centredLeft, true);
    }
}

void FloatingScoreWindow::paintResultCard (juce::Graphics& g, juce::Rectangle<int> body)
{
    const auto& palette = lookAndFeel.palette;
    const double t = (clock() - resultShownMs) / 1000.0;
    const int width = body.getWidth();

    auto top = body.removeFromTop (juce::jmin (body.getHeight(), 62));
    const auto badgeColumn = top.removeFromLeft (66);
    const bool sss = score.gradeIndex >= 5;
    fillGradeBadge (g, badgeColumn.toFloat().withSizeKeepingCentre (64.0f, 60.0f), score.gradeIndex, 12.0f,
                    sss ? 24.0f : 32.0f);
    top.removeFromLeft (12);
    g.setColour (palette.textMuted);
    g.setFont (font (11.5f, true));
    g.drawText (songTitle, top.removeFromTop (16), juce::Justification::centredLeft, true);
    // A cubic ease-out over 0.9 s, fast at first and slow near the end. Halfway, at 0.45 s, it is
    // 1 - 0.5^3 = 0.875, so a score of 80 shows 70. The limit holds it at the full score
    // afterwards.
    const double rise = 1.0 - std::pow (1.0 - juce::jlimit (0.0, 1.0, t / 0.9), 3.0);
    g.setColour (palette.textPrimary);
    g.setFont (font (30.0f, true));
    g.drawText (juce::String (juce::roundToInt (score.total * rise)) + " / 100", top.removeFromTop (34),
                juce::Justification::centredLeft, false);
    auto details = TRANS ("Combo x") + juce::String (score.maxCombo);
    // Rounded before the test, so a gain of 0.4 points is not announced as "+0".
    const int gain = juce::roundToInt (score.correctedTotal - score.total);
    if (gain >= 1)
        details << "   " << TRANS ("Autotune +") << juce::String (gain);
    g.setColour (palette.textSecondary);
    g.setFont (font (11.5f, true));
    g.drawText (details, top, juce::Justification::centredLeft, true);

    body.removeFromTop (juce::jmin (body.getHeight(), 8));
    // Measured at the same width as in resultHeight, so the box takes just the height the card was
    // sized for; on a card cut down to a small display it takes what is left.
    const auto box = body.removeFromTop (juce::jmin (body.getHeight(), remarkBoxHeight (remark, (float) width - 20.0f)));
    g.setColour (palette.cardBgTop);
    g.fillRoundedRectangle (box.toFloat(), 10.0f);
    g.setColour (palette.cardBorder);
    g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 10.0f, 1.0f);
    {
        const auto textArea = box.withTrimmedLeft (10).withTrimmedRight (10).withTrimmedTop (8).withTrimmedBottom (8);
        juce::AttributedString a;
        a.append (remark, font (remarkFontHeight, true), palette.textPrimary);
        a.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout (a, (float) width - 20.0f);
        // Only the lines that fit whole.
        float shown = 0.0f;
        // Finds the bottom of the last line that fits completely. With 62 px of room and lines
        // ending at 17, 34, 51 and 68, it stops at 51 and the fourth line is not shown cut in
        // half. The 0.01 absorbs rounding in the line heights.
        for (int i = 0; i < layout.getNumLines(); ++i)
        {
            const float bottom = layout.getLine (i).getLineBoundsY().getEnd();
            if (bottom > (float) textArea.getHeight() + 0.01f)
                break;
            shown = bottom;
        }
        // Restores the clip at the end of this block; otherwise the buttons below would be clipped
        // away.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (textArea.withHeight (juce::jmin (textArea.getHeight(), (int) std::ceil (shown))));
        layout.draw (g, textArea.toFloat().withHeight (juce::jmax ((float) textArea.getHeight(), layout.getHeight())));
    }

    body.removeFromTop (juce::jmin (body.getHeight(), 10));
    auto buttons = body.removeFromTop (juce::jmin (body.getHeight(), 30));
    const auto buttonFont = font (12.5f, true);
    const auto share = TRANS ("Share the score card"), another = TRANS ("Another remark");
    drawCardButton (g, buttons.removeFromLeft (juce::jmin (buttons.getWidth(), textmeasure::width (share, buttonFont) + 26)),
                    share, true, [this] { if (onShare) onShare(); });
    buttons.removeFromLeft (juce::jmin (buttons.getWidth(), 6));
    drawCardButton (g, buttons.removeFromLeft (juce::jmin (buttons.getWidth(), textmeasure::width (another, buttonFont) + 22)),
                    another, false, [this] { if (onAnotherRemark) onAnotherRemark(); });
    g.setColour (palette.textMuted);
    g.setFont (font (11.0f, false));
    // Uses the same test as timerCallback, so "paused" shows exactly when the count down rests.
    // Rounding up keeps "1 s" on the card until the time has run out.
    g.drawText (hovered (getLocalBounds()) ? TRANS ("paused")
                                           : juce::String ((int) std::ceil (juce::jmax (0.0, resultSecondsLeft))) + " s",
                buttons, juce::Justification::centredRight, true);
}

// Draws the button and registers its click area from one rectangle, so what is seen and what
// reacts cannot drift apart. The caller must therefore be within paint, after hitAreas was
// emptied.
void FloatingScoreWindow::drawCardButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                                          bool primary, std::function<void()> action)
{
    const auto& palette = lookAndFeel.palette;
    const bool over = hovered (area);
    const auto r = area.toFloat();
    if (primary)
    {
        g.setColour (over ? lightened (palette.accentBlue) : palette.accentBlue);
        g.fillRoundedRectangle (r, 8.0f);
        g.setColour (palette.onAccent);
    }
    else
    {
        g.setColour (over ? palette.controlHover : palette.comboBg);
        g.fillRoundedRectangle (r, 8.0f);
        g.setColour (palette.comboBorder);
        g.drawRoundedRectangle (r.reduced (0.5f), 8.0f, 1.0f);
        g.setColour (palette.textPrimary);
    }
    g.setFont (font (12.5f, true));
    g.drawText (text, area, juce::Justification::centred, true);
    hitAreas.push_back ({ area, std::move (action) });
}

void FloatingScoreWindow::mouseMove (const juce::MouseEvent& e)
{
    hoverPosition = e.getPosition();
    repaint();
}

// Forgetting the position also lets a paused count down go on.
void FloatingScoreWindow::mouseExit (const juce::MouseEvent&)
{
    hoverPosition.reset();
    repaint();
}

void FloatingScoreWindow::mouseDown (const juce::MouseEvent& e)
{
    const auto areas = hitAreas; // an action may repaint or resize the card
    for (const auto& a : areas)
        if (a.area.contains (e.getPosition()))
        {
            // Tells the drag and release events of this same press that it was a click, so they
            // neither move the card nor report a position.
            clickHandled = true;
            if (a.action)
                a.action();
            return;
        }
    clickHandled = false;
    dragger.startDraggingComponent (this, e);
}

void FloatingScoreWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (! clickHandled)
        dragger.dragComponent (this, e, nullptr);
}

void FloatingScoreWindow::mouseUp (const juce::MouseEvent&)
{
    if (clickHandled || ! onMoved)
        return;
    // Corrected before it is reported, so the listener gets a position on a display. This also
    // runs after a press that did not move the card.
    keepOnScreen();
    onMoved (getScreenPosition());
}

void FloatingScoreWindow::timerCallback()
{
    // The mouse only suspends the count down: when it leaves, the remaining seconds go on rather
    // than starting again at 20.
    if (showingResult && ! hovered (getLocalBounds()))
    {
        resultSecondsLeft -= tickMs / 1000.0;
        if (resultSecondsLeft <= 0.0)
        {
            closeResult();
            return; // live mode again, the timer goes on for the lanes and shouts
        }
    }
    repaint();
}
} // namespace karaokescore
