/*
 * Shows a finished song's score as a dimmed modal overlay with a centred card, and turns the
 * result or one of the song's moments into an image to copy or save. Painting is also the layout
 * step: each paint recomputes the card rectangle and rebuilds the list of click regions, and the
 * mouse handlers then test against what was last painted. A timer drives the opening animation,
 * the count down to the next song and the expiry of status messages. The share page replaces the
 * result page on the same card while shareOpen is not 0. Every way out goes through closeThen,
 * which hides the view first and runs the owner's callback later from the message loop.
 */
#include "karaoke/ui/ScoreResultView.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "platform/WindowUtilities.h"
#include "karaoke/ScoreCardFiles.h"
#include "karaoke/ui/ScoreCard.h"
#include "presets/VoiceProfiles.h"
#include "services/ServiceAddress.h"
#include "ui/FileManagerShowing.h"
#include "ui/Icons.h"
#include "ui/TextMeasure.h"

#include <algorithm>
#include <cmath>

namespace karaokescore
{
namespace
{
// Button looks, passed to drawButton as plain ints. The first is filled with the accent colour and
// can show progress, while the other two share an outlined body and differ in the colour of text
// and border.
enum Style
{
    primary,
    plain,
    hold
};

constexpr int thumbnailSize = 140;
constexpr double statusMs = 5000.0;

double easeOutCubic (double x)
{
    // The clamp lets callers pass times before the start or after the end of an animation: below 0
    // gives 0 and above 1 gives 1. The curve is fast first and slow last, so half the time already
    // gives 1 - 0.5^3 = 0.875.
    x = std::clamp (x, 0.0, 1.0);
    return 1.0 - std::pow (1.0 - x, 3.0);
}

juce::Font bold (float height) { return juce::Font (height, juce::Font::bold); }
juce::Font regular (float height) { return juce::Font (height); }
int textWidth (const juce::String& text, const juce::Font& font) { return textmeasure::width (text, font); }

// Rows taken from the top of an area, each at most what is left.
struct Column
{
    // What is still free. Once it is used up, take returns rectangles of zero height, so code that
    // draws rows has to cope with empty or shortened ones.
    juce::Rectangle<int> area;
    juce::Rectangle<int> take (int height) { return area.removeFromTop (std::min (height, area.getHeight())); }
    void gap (int height) { take (height); }
};

// Both helpers cut a piece off the row they are given and leave the rest in it, so the order of
// calls decides the order on screen. A piece is narrower than asked when the row runs out.
juce::Rectangle<int> takeLeft (juce::Rectangle<int>& row, int width) { return row.removeFromLeft (std::min (width, row.getWidth())); }
juce::Rectangle<int> takeRight (juce::Rectangle<int>& row, int width) { return row.removeFromRight (std::min (width, row.getWidth())); }

// Works on its own copy, so the caller's moment keeps the name and a later render can show it
// again.
ScoreMoment withoutSinger (ScoreMoment card, bool keepName)
{
    if (! keepName)
        card.singer.clear();
    return card;
}

// Stand for a typical set of highlight chips when space is reserved. contentHeight and paintResult
// both measure these instead of the song's real highlights, so the card's height does not depend
// on which highlights the song has. They are never drawn.
const juce::StringArray highlightSamples { "Highest note A4", "Longest note 4.2 s", "Vibrato x6", "88 % in key" };
} // namespace

// Builds the metric names and values in display order. A negative melody or timing means there is
// no such value, and its row is left out, so the list has four to six rows. contentHeight reserves
// space from the same list that paintResult draws, which keeps the two in step.
std::vector<std::pair<juce::String, float>> scoreMetricRows (const SongScore& score)
{
    std::vector<std::pair<juce::String, float>> rows { { TRANS ("Pitch"), score.pitch } };
    if (score.melody >= 0.0f)
        rows.push_back ({ TRANS ("Melody"), score.melody });
    rows.push_back ({ TRANS ("Steadiness"), score.stability });
    rows.push_back ({ TRANS ("Expression"), score.expression });
    rows.push_back ({ TRANS ("Coverage"), score.coverage });
    if (score.timing >= 0.0f)
        rows.push_back ({ TRANS ("Timing"), score.timing });
    return rows;
}

// Builds the tags under the total, the most important first, because paintResult drops those at
// the end when they do not fit. The number in each tag is an index into the tones array there: 0
// green, 1 secondary text, 2 amber.
std::vector<ScoreTag> scoreResultTags (const ScoreResult& result)
{
    std::vector<ScoreTag> tags;
    // A new best replaces the old best rather than standing beside it. A negative previousBest
    // means there is none to show.
    if (result.newBest)
        tags.push_back ({ TRANS ("New best!"), 0 });
    else if (result.previousBest >= 0.0f)
        tags.push_back ({ TRANS ("Best") + " " + juce::String (juce::roundToInt (result.previousBest)), 1 });
    // The difference is rounded, not the two totals: 80.2 corrected to 84.6 gives 4.4 and the tag
    // "+4". A gain that rounds to 0, or a loss, gets no tag.
    const int gain = juce::roundToInt (result.score.correctedTotal - result.score.total);
    if (gain > 0)
        tags.push_back ({ "Autotune +" + juce::String (gain), 2 });
    tags.push_back ({ "Combo x" + juce::String (result.score.maxCombo), 1 });
    return tags;
}

// Places chips from left to right and wraps them into lines, with 6 pixels between chips and
// between lines. The rectangles start at 0, 0, so callers translate them into place, and there is
// one for each label in the same order. The bottom of the last one is the height of the whole
// block.
std::vector<juce::Rectangle<int>> layoutChips (const juce::StringArray& labels, const juce::Font& font, int width, int chipHeight)
{
    // Room added to the text width: 22 for the low chips (24 and 26 high) and 40 for the 28 high
    // ones.
    const int extra = chipHeight < 27 ? 22 : 40;
    std::vector<juce::Rectangle<int>> chips;
    int x = 0, y = 0;
    for (const auto& label : labels)
    {
        const int w = (int) std::ceil (font.getStringWidthFloat (label));
        // The test on x keeps the first chip of a line from wrapping, however wide it is. With a
        // width of 250 and a height of 24, texts of 100 and 120 give a first chip 122 wide; the
        // second would end at 128 + 142 = 270, so it starts a new line at y = 30.
        if (x > 0 && x + w + extra > width)
        {
            x = 0;
            y += chipHeight + 6;
        }
        // A label wider than the whole area is cut to the width, while x still moves on by the
        // full size, so the next chip wraps.
        chips.push_back ({ x, y, std::min (width, w + extra), chipHeight });
        x += w + extra + 6;
    }
    return chips;
}

// Takes over the result but keeps references to the look and feel and the scorer, so both must
// outlive the view. The scorer is asked again later, for new remarks and for the card to share.
ScoreResultView::ScoreResultView (ModernLookAndFeel& paletteOwner, LiveScorer& scorer, ScoreResult&& taken)
    : lookAndFeel (paletteOwner), liveScorer (scorer), result (std::move (taken))
{
    // The overlay is partly see-through, so it must not claim to cover what lies behind it.
    // Keyboard focus is wanted because Escape and Enter are handled in keyPressed.
    setOpaque (false);
    setWantsKeyboardFocus (true);
    moments = liveScorer.moments;
    // One thumbnail for each moment, under the same index, which paintResult relies on. They are
    // rendered once here because rendering cards on every paint would be costly. The 140 pixel
    // width is twice the 70 pixel box they are drawn in, which leaves detail for dense displays.
    for (const auto& moment : moments)
        thumbnails.push_back (renderScoreCard (withoutSinger (moment, result.showName), 0, (float) thumbnailSize / 1080.0f));
    // Reads from the member, since the parameter has been moved from by now.
    remark = liveScorer.remarks.resultRemark (result.remarkStyle, result.score, { result.singer, result.song });
}

// No tick may arrive while the members that timerCallback uses are being destroyed.
ScoreResultView::~ScoreResultView() { stopTimer(); }

// Opens the overlay as its own desktop window exactly over the given window and starts the clock.
// The snapshot has to be taken before the overlay is shown, and shownAt has to be set before the
// first tick so that the animation begins at 0.
void ScoreResultView::showOver (juce::Component& topLevel)
{
    roundedBackdrop = false; // no system rounded corners on this platform
    // Made where it shows: a window moved after it is made may be left where the window manager
    // first put it.
    setBounds (topLevel.getScreenBounds());
    // Without a compositing manager a window cannot let the one behind it show through, so a
    // picture of that window is painted as the background instead. Otherwise the image stays
    // invalid and paint skips it.
    backdrop = mirel::platform::hasCompositingManager() ? juce::Image() : topLevel.createComponentSnapshot (topLevel.getLocalBounds());
    addToDesktop (0, nullptr);
    setVisible (true);
    toFront (true);
    // The last argument tells JUCE not to delete the view when the modal state ends, so whoever
    // created it still owns it.
    enterModalState (true, nullptr, false);
    grabKeyboardFocus();
    shownAt = juce::Time::getMillisecondCounterHiRes();
    startTimer (tickMs);
}

// The time that the opening animation is drawn for. A fixedSeconds of 0 or more replaces the
// clock, which holds the animation at that moment.
double ScoreResultView::secondsShown() const
{
    return fixedSeconds >= 0.0 ? fixedSeconds : (juce::Time::getMillisecondCounterHiRes() - shownAt) / 1000.0;
}

// Uses the card as last painted. While this is true the count down pauses, and mouseExit moves the
// stored position outside so that it can go on.
bool ScoreResultView::mouseOverCard() const { return card.contains (mouse); }

void ScoreResultView::shareResult()
{
    // The card carries the remark now on screen, including one fetched with "Another remark". The
    // singer given to the scorer is then replaced by nameOnImage, the name meant for pictures.
    auto moment = liveScorer.makeResultMoment (result.score, { result.singer, result.song }, remark);
    moment.singer = result.nameOnImage;
    openShare (moment);
}

// Switches to the share page for one card. The old status is cleared so that a message about the
// previous picture does not appear beside the new one.
void ScoreResultView::openShare (const ScoreMoment& moment)
{
    shareCard = moment;
    shareOpen = 1;
    status.clear();
    renderShareImage();
    repaint();
}

// Renders the picture twice over: shared at full size for copying and saving, preview for the
// screen. It must run again whenever the card, the size or the name setting changes, or the
// preview and the saved file would be out of date.
void ScoreResultView::renderShareImage()
{
    shared = renderScoreCard (withoutSinger (shareCard, result.showName), sizeIndex, 1.0f);
    const int height = 940;
    // Scaling once here with high quality saves doing it on every tick. The width follows from a
    // card 1080 wide: one that is 1080 high becomes 940 by 940.
    preview = shared.rescaled (juce::roundToInt (940.0 * 1080.0 / shared.getHeight()), height, juce::Graphics::highResamplingQuality);
}

void ScoreResultView::chooseImageSize (int index)
{
    sizeIndex = index;
    renderShareImage();
    repaint();
}

void ScoreResultView::toggleSingerName()
{
    result.showName = ! result.showName;
    // The owner hears of the new setting through this optional callback.
    if (onSingerNameChanged)
        onSingerNameChanged (result.showName);
    renderShareImage();
    repaint();
}

void ScoreResultView::setStatus (const juce::String& text)
{
    status = text;
    // Each message starts its own period of statusMs, so a second one is not cut short by the
    // first.
    statusAt = juce::Time::getMillisecondCounterHiRes();
    repaint();
}

void ScoreResultView::copyShareImage()
{
    setStatus (copyImageToClipboard (shared) ? TRANS ("Copied. Paste it into Zalo, Messenger or Facebook.")
                                             : TRANS ("The image could not be copied."));
}

// Writes the full-size picture and returns its file, or an empty File on failure. The existence
// check means a path alone does not count as success, and callers need to compare with
// juce::File() and nothing else.
juce::File ScoreResultView::saveShareImageFile()
{
    const auto file = saveImageToPictures (shared, scoreCardFileName (shareCard));
    return file != juce::File() && file.existsAsFile() ? file : juce::File();
}

void ScoreResultView::saveShareImage()
{
    setStatus (saveShareImageFile() != juce::File() ? TRANS ("Saved to Pictures / Mirel Studio.")
                                                    : TRANS ("The image could not be saved."));
}

void ScoreResultView::showShareImageInFolder()
{
    // Saves first, so there is a file to point at even if "Save image" was never pressed.
    const auto file = saveShareImageFile();
    if (file == juce::File())
        setStatus (TRANS ("The image could not be saved."));
    else
        showInFileManagerOrSay (file, true, this);
}

// The single way to close the view. The closing flag makes it work once, so a click and the end of
// the count down cannot both run a callback. The callback is taken by value and moved into the
// posted message, which does not refer to the view.
void ScoreResultView::closeThen (std::function<void()> callback)
{
    if (closing)
        return;
    closing = true;
    stopTimer();
    if (isCurrentlyModal())
        exitModalState (0);
    setVisible (false);
    // Posting lets the click, key or timer handler that led here finish first. The owner may
    // therefore delete the view inside the callback.
    juce::MessageManager::callAsync ([callback = std::move (callback)] {
        if (callback)
            callback();
    });
}

void ScoreResultView::timerCallback()
{
    // The count down runs on the result page alone and pauses while it is held or the mouse is
    // over the card. A pause keeps the remaining time; nothing resets it.
    if (shareOpen == 0 && result.hasNextSong && ! result.waitForClose && ! held && ! mouseOverCard() && ! closing)
    {
        // Time is counted in ticks of a thirtieth of a second, not read from a clock, so pausing
        // needs no bookkeeping.
        countDown -= 1.0 / 30.0;
        if (countDown <= 0.0)
        {
            closeThen (onNextSong);
            return;
        }
    }
    if (status.isNotEmpty() && juce::Time::getMillisecondCounterHiRes() - statusAt > statusMs)
        status.clear();
    // Repainting on every tick is what moves the opening animation and the count down.
    repaint();
}

// Escape on a share page reached from the score goes back to the score. Otherwise Escape and Enter
// both close the view, going on to the next song if there is one. A share-only view has no score
// page to return to, so it closes with onClose.
bool ScoreResultView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Combinations with Shift, Ctrl or Alt are passed on unhandled.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    const bool escape = key.getKeyCode() == juce::KeyPress::escapeKey;
    const bool enter = key.getKeyCode() == juce::KeyPress::returnKey;
    if (! escape && ! enter)
        return false;
    if (escape && shareOpen != 0 && ! result.shareOnly)
    {
        shareOpen = 0;
        repaint();
    }
    else if (result.shareOnly)
        closeThen (onClose);
    else
        closeThen (result.hasNextSong ? onNextSong : onClose);
    return true;
}

void ScoreResultView::mouseMove (const juce::MouseEvent& e)
{
    // The position is kept because hovered and mouseOverCard are asked later, during painting and
    // in the timer.
    mouse = e.getPosition();
    const bool overRegion = std::any_of (regions.begin(), regions.end(), [this] (const ClickRegion& r) {
        return juce::Rectangle<int> (r.x, r.y, r.w, r.h).contains (mouse);
    });
    setMouseCursor (overRegion ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ScoreResultView::mouseExit (const juce::MouseEvent&)
{
    // A point outside the view, so nothing stays highlighted and the card no longer counts as
    // under the mouse.
    mouse = { -1, -1 };
    repaint();
}

void ScoreResultView::mouseDown (const juce::MouseEvent& e)
{
    // An action may change the page, and painting clears the regions. The copy keeps the loop and
    // the running function valid whatever the action does.
    const auto copy = regions;
    for (const auto& r : copy)
        if (juce::Rectangle<int> (r.x, r.y, r.w, r.h).contains (e.getPosition()))
        {
            if (r.action)
                r.action();
            // The first region that contains the point takes the click, even if it has no action.
            return;
        }
}

// Called while painting, so a control can be clicked exactly where it was last drawn. A control
// squeezed to zero size contains no point and so cannot be clicked.
void ScoreResultView::addRegion (juce::Rectangle<int> r, std::function<void()> action, const juce::String& label)
{
    regions.push_back ({ r.getX(), r.getY(), r.getWidth(), r.getHeight(), std::move (action), label });
}

bool ScoreResultView::hovered (juce::Rectangle<int> r) const { return r.contains (mouse); }

// The height the result page needs at a given card width. It repeats the arithmetic of
// paintResult, so a change to a row or gap there has to be made here too.
int ScoreResultView::contentHeight (int cardWidth) const
{
    juce::AttributedString text;
    text.append (remark, bold (16.0f), lookAndFeel.palette.textPrimary);
    text.setLineSpacing (3.0f);
    text.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    // The 72 is the card's margins of 22 on both sides plus 14 of padding on both sides of the
    // remark box.
    layout.createLayout (text, (float) std::max (1, cardWidth - 72));
    const int rows = (int) scoreMetricRows (result.score).size();
    const auto samples = layoutChips (highlightSamples, bold (12.0f), cardWidth - 44, 28);
    // The 282 sums the fixed parts: margins 44, header 96, remark padding 28, buttons 38, note 16,
    // and gaps of 14, 14, 12, 16 and 12, less the 8 not needed under the last metric row. The
    // moments add 12 + 18 + 88 = 118. With a remark 20 high, five metrics, one line of chips and
    // moments, the result is 282 + 20 + 90 + 28 + 118 = 538.
    return 282 + (int) std::ceil (layout.getHeight()) + 30 * ((rows + 1) / 2) + (samples.empty() ? 0 : samples.back().getBottom())
           + (thumbnails.empty() ? 0 : 118);
}

void ScoreResultView::paint (juce::Graphics& g)
{
    // Regions belong to one paint. Without this, controls of the other page or of an earlier
    // layout would stay clickable.
    regions.clear();
    if (backdrop.isValid())
        g.drawImage (backdrop, getLocalBounds().toFloat());
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    if (roundedBackdrop)
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
    else
        g.fillAll();

    const int w = getWidth(), h = getHeight();
    int cw, ch;
    if (shareOpen == 0)
    {
        cw = std::max (0, std::min (w - 40, 620));
        // The card fits its content but leaves at least 24 pixels of the window free. In a low
        // window the content is cut short, which is why the painting code checks for rows that no
        // longer fit.
        ch = std::max (0, std::min (contentHeight (cw), h - 24));
    }
    else
    {
        cw = std::max (0, std::min (w - 40, 860));
        ch = std::max (0, std::min (h - 24, 560));
    }
    // Stored for mouseOverCard as well as for painting.
    card = { (w - cw) / 2, (h - ch) / 2, cw, ch };
    const auto& p = lookAndFeel.palette;
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (juce::Rectangle<float> ((float) card.getX() - 2.0f, (float) card.getY() + 6.0f, (float) cw + 4.0f,
                                                    (float) ch + 4.0f),
                            20.0f);
    g.setColour (p.sectionBg);
    g.fillRoundedRectangle (card.toFloat(), 18.0f);
    g.setColour (p.sectionBorder);
    g.drawRoundedRectangle (card.toFloat().translated (0.5f, 0.5f).withSize ((float) cw - 1.0f, (float) ch - 1.0f), 18.0f, 1.0f);

    // The margin never exceeds half the card, so a tiny window gives an empty area and not a
    // negative one.
    const auto inner = card.reduced (std::min (22, cw / 2), std::min (22, ch / 2));
    if (shareOpen == 0)
        paintResult (g, inner);
    else
        paintShare (g, inner);
}

// Draws a button and registers its click region last, so callers can rename it through
// regions.back(). An empty label draws no text, for callers that add their own. Progress is used
// by the filled style alone.
void ScoreResultView::drawButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label, int style,
                                  std::function<void()> action, float progress)
{
    const auto& p = lookAndFeel.palette;
    const auto area = r.toFloat();
    const bool over = hovered (r);
    juce::Colour text;
    if (style == primary)
    {
        auto fill = p.accentBlue;
        if (over)
        {
            // Moves each channel about a ninth of the way to white: 0 becomes 255 - 227 = 28, and
            // 255 stays 255.
            const auto lift = [] (juce::uint8 c) { return (juce::uint8) (255 - (255 - c) * 25 / 28); };
            fill = juce::Colour (lift (fill.getRed()), lift (fill.getGreen()), lift (fill.getBlue()), fill.getAlpha());
        }
        g.setColour (fill);
        g.fillRoundedRectangle (area, 10.0f);
        if (progress > 0.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (0.2f));
            g.fillRoundedRectangle (area.withWidth (area.getWidth() * std::min (progress, 1.0f)), 10.0f);
        }
        text = p.onAccent;
    }
    else
    {
        g.setColour (over ? p.controlHover : p.comboBg);
        g.fillRoundedRectangle (area, 10.0f);
        g.setColour (style == hold ? p.accentAmber.withAlpha (0.7f) : p.comboBorder);
        g.drawRoundedRectangle (area.reduced (0.5f), 10.0f, 1.0f);
        text = style == hold ? p.accentAmber : p.textPrimary;
    }
    if (label.isNotEmpty())
    {
        g.setColour (text);
        g.setFont (bold (13.0f));
        g.drawText (label, r.reduced (8, 0), juce::Justification::centred, true);
    }
    addRegion (r, std::move (action), label);
}

void ScoreResultView::drawIconButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label, int style,
                                      int icon, std::function<void()> action)
{
    // The empty label keeps drawButton from centring the text, which is drawn below beside the
    // icon. The region therefore gets its label afterwards.
    drawButton (g, r, {}, style, std::move (action), 0.0f);
    regions.back().label = label;
    const auto colour = style == primary ? lookAndFeel.palette.onAccent : lookAndFeel.palette.textPrimary;
    auto rest = r;
    const auto iconBox = takeLeft (rest, 38);
    StudioIcons::drawIcon (g, icon, juce::Rectangle<float> (15.0f, 15.0f).withCentre (iconBox.toFloat().getCentre()), colour, 2.0f);
    g.setColour (colour);
    g.setFont (bold (13.0f));
    g.drawText (label, rest, juce::Justification::centredLeft, true);
}

void ScoreResultView::drawChoiceChip (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label, bool selected,
                                      std::function<void()> action)
{
    const auto& p = lookAndFeel.palette;
    const auto area = r.toFloat();
    const float radius = area.getHeight() / 2.0f;
    g.setColour (selected ? p.accentCyan.withAlpha (0.16f) : (hovered (r) ? p.controlHover : p.comboBg));
    g.fillRoundedRectangle (area, radius);
    g.setColour (selected ? p.accentCyan : p.comboBorder);
    g.drawRoundedRectangle (area.reduced (0.5f), radius, 1.0f);
    g.setColour (selected ? p.textPrimary : p.textSecondary);
    g.setFont (bold (11.5f));
    g.drawText (label, r, juce::Justification::centred, true);
    addRegion (r, std::move (action), label);
}

void ScoreResultView::paintResult (juce::Graphics& g, juce::Rectangle<int> inner)
{
    const auto& p = lookAndFeel.palette;
    const double t = secondsShown();
    Column column { inner };

    // Header: the grade badge and the title, total and tags.
    auto header = column.take (96);
    auto badgeColumn = takeLeft (header, 110);
    takeLeft (header, 16);
    {
        const int grade = std::clamp (result.score.gradeIndex, 0, 5);
        const auto& colours = karaokeGradeColours[(size_t) grade];
        const auto badge = juce::Rectangle<float> (104.0f, 96.0f).withCentre (badgeColumn.toFloat().getCentre());
        // The badge fades in from 0.1 to 0.3 seconds.
        const float opacity = (float) std::clamp ((t - 0.1) * 5.0, 0.0, 1.0);
        // The badge starts at 1.7 times its size and settles to its normal size between 0.15 and
        // 0.5 seconds.
        const float zoom = (float) (1.0 + 0.7 * (1.0 - easeOutCubic ((t - 0.15) / 0.35)));
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (zoom, zoom, badge.getCentreX(), badge.getCentreY()));
        // The layer fades plate and letter as one picture. Drawn separately at part opacity, the
        // plate would show through the letter.
        g.beginTransparencyLayer (opacity);
        g.setGradientFill (juce::ColourGradient (colours.light, badge.getTopLeft(), colours.deep, badge.getBottomRight(), false));
        g.fillRoundedRectangle (badge, 16.0f);
        g.setColour (colours.text);
        g.setFont (bold (grade == 5 ? 40.0f : 52.0f));
        g.drawText (gradeName (grade), badge, juce::Justification::centred, false);
        g.endTransparencyLayer();
    }
    Column text { header };
    {
        auto title = result.song;
        if (result.nameOnImage.isNotEmpty())
            title << juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) << result.nameOnImage;
        g.setColour (p.textMuted);
        g.setFont (bold (12.0f));
        g.drawText (title, text.take (18), juce::Justification::centredLeft, true);
    }
    {
        auto line = text.take (46);
        // The number counts up over 0.9 seconds, fast at first: a total of 80 shows 70 at 0.45
        // seconds. Its box is measured from the number now shown, so "/ 100" moves right as digits
        // are added.
        const auto total = juce::String (juce::roundToInt (easeOutCubic (t / 0.9) * result.score.total));
        const auto totalBox = takeLeft (line, textWidth (total, bold (40.0f)) + 6);
        g.setColour (p.textPrimary);
        g.setFont (bold (40.0f));
        g.drawText (total, totalBox, juce::Justification::centredLeft, false);
        g.setColour (p.textMuted);
        g.setFont (bold (15.0f));
        g.drawText ("/ 100", line.withTrimmedTop (14), juce::Justification::centredLeft, true);
    }
    {
        text.gap (4);
        const auto tags = scoreResultTags (result);
        juce::StringArray labels;
        for (const auto& tag : tags)
            labels.add (tag.label);
        const auto chips = layoutChips (labels, bold (12.0f), text.area.getWidth(), 24);
        const juce::Colour tones[] = { p.accentGreen, p.textSecondary, p.accentAmber };
        for (size_t i = 0; i < chips.size(); ++i)
        {
            const auto chip = chips[i].translated (text.area.getX(), text.area.getY());
            // At full height the tags start 68 pixels into the 96 pixel header, so a first line
            // ends at 92 and fits. A second would end at 122, past the limit of 100, and is left
            // out.
            if (chip.getBottom() > header.getBottom() + 4)
                break;
            const auto colour = tones[tags[i].tone];
            g.setColour (colour.withAlpha (0.12f));
            g.fillRoundedRectangle (chip.toFloat(), 7.0f);
            g.setColour (colour.withAlpha (0.5f));
            g.drawRoundedRectangle (chip.toFloat().reduced (0.5f), 7.0f, 1.0f);
            g.setColour (colour);
            g.setFont (bold (12.0f));
            g.drawText (tags[i].label, chip, juce::Justification::centred, true);
        }
    }

    // The remark.
    column.gap (14);
    {
        juce::AttributedString s;
        s.append (remark, bold (16.0f), p.textPrimary);
        s.setLineSpacing (3.0f);
        s.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout (s, (float) std::max (1, inner.getWidth() - 28));
        const auto box = column.take ((int) std::ceil (layout.getHeight()) + 28);
        g.setColour (p.cardBgTop);
        g.fillRoundedRectangle (box.toFloat(), 12.0f);
        g.setColour (p.cardBorder);
        g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 12.0f, 1.0f);
        juce::Graphics::ScopedSaveState state (g);
        // In a low window the box may be shorter than the text, which would otherwise run over the
        // rows below.
        g.reduceClipRegion (box);
        layout.draw (g, box.toFloat().withTrimmedLeft (14.0f).withTrimmedTop (14.0f).withWidth (std::max (0.0f, (float) box.getWidth() - 28.0f)));
    }

    // Metric rows, two columns.
    column.gap (14);
    {
        const auto rows = scoreMetricRows (result.score);
        const int gridRows = ((int) rows.size() + 1) / 2;
        // Rows are 30 apart but 22 high, so the 8 under the last one is not taken. Five metrics
        // need three rows, 3 * 30 - 8 = 82.
        const auto grid = column.take (gridRows * 30 - 8);
        const int colWidth = (inner.getWidth() - 20) / 2;
        const float grow = (float) easeOutCubic (t / 0.8);
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (grid);
        for (size_t i = 0; i < rows.size(); ++i)
        {
            // Fills from left to right, then down: index 3 is the right column of the second row.
            auto cell = juce::Rectangle<int> (grid.getX() + (int) (i % 2) * (colWidth + 20), grid.getY() + (int) (i / 2) * 30, colWidth, 22);
            const auto label = takeLeft (cell, 82);
            g.setColour (p.textSecondary);
            g.setFont (regular (12.5f));
            g.drawText (rows[i].first, label, juce::Justification::centredLeft, true);
            const auto value = takeRight (cell, 30);
            g.setColour (p.textPrimary);
            g.setFont (bold (12.5f));
            g.drawText (juce::String (juce::roundToInt (rows[i].second)), value, juce::Justification::centredRight, false);
            const auto bar = juce::Rectangle<float> ((float) cell.getX() + 6.0f, (float) cell.getY() + 8.0f,
                                                     (float) std::max (0, cell.getWidth() - 12), 6.0f);
            g.setColour (p.cardBorder);
            g.fillRoundedRectangle (bar, 3.0f);
            g.setColour (p.accentCyan);
            // The bars grow over 0.8 seconds while the numbers beside them show the final values
            // at once. The clamp keeps a value outside 0 to 100 within the track.
            g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * std::clamp (rows[i].second / 100.0f * grow, 0.0f, 1.0f)), 3.0f);
        }
    }

    // Highlights.
    column.gap (12);
    {
        const auto font = bold (12.0f);
        const auto samples = layoutChips (highlightSamples, font, inner.getWidth(), 28);
        // The height comes from the samples, as in contentHeight. Real labels may wrap
        // differently, and chips that fall below this row are left out.
        const auto row = column.take (samples.back().getBottom());
        juce::StringArray labels;
        const auto& s = result.score;
        if (s.highestInTunePitch > 0.0f)
            labels.add (TRANS ("Highest note") + " " + midiNoteName (s.highestInTunePitch));
        if (s.longestPhrase > 0.0f)
            labels.add (TRANS ("Longest note") + " " + juce::String (s.longestPhrase, 1) + " s");
        if (s.vibratoPhrases > 0)
            labels.add (TRANS ("Vibrato notes") + " x" + juce::String (s.vibratoPhrases));
        // The share is a fraction, so 0.88 reads as 88 %. This chip is always added, while the
        // others need a value above 0.
        labels.add (juce::String (juce::roundToInt (s.inTuneShare * 100.0f)) + " % " + TRANS ("of notes in key"));
        const auto chips = layoutChips (labels, font, inner.getWidth(), 28);
        for (int i = 0; i < labels.size(); ++i)
        {
            const auto chip = chips[(size_t) i].translated (row.getX(), row.getY());
            if (chip.getBottom() > row.getBottom())
                break;
            g.setColour (p.cardBgTop);
            g.fillRoundedRectangle (chip.toFloat(), 8.0f);
            g.setColour (p.cardBorder);
            g.drawRoundedRectangle (chip.toFloat().reduced (0.5f), 8.0f, 1.0f);
            g.setColour (p.textSecondary);
            g.setFont (font);
            g.drawText (labels[i], chip, juce::Justification::centred, true);
        }
    }

    // The song's moments.
    if (! thumbnails.empty())
    {
        column.gap (12);
        g.setColour (p.textMuted);
        g.setFont (bold (11.0f));
        g.drawText (TRANS ("Moments from this song, click one to share it"), column.take (18), juce::Justification::centredLeft, true);
        auto row = column.take (88);
        // A row cut short by a small window is left out rather than drawn as squeezed slivers.
        for (size_t i = 0; row.getHeight() == 88 && i < moments.size() && i < thumbnails.size(); ++i)
        {
            if (i > 0)
                takeLeft (row, 8);
            const auto box = takeLeft (row, 70).withHeight (row.getHeight());
            if (box.isEmpty())
                break;
            g.setOpacity (1.0f);
            g.drawImage (thumbnails[i], box.toFloat(), juce::RectanglePlacement::stretchToFit);
            const bool over = hovered (box);
            g.setColour (over ? p.accentCyan : p.comboBorder);
            g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 6.0f, over ? 2.0f : 1.0f);
            // The click action carries its own copy of the moment, not an index or a reference to
            // a loop variable.
            const auto moment = moments[i];
            addRegion (box, [this, moment] { openShare (moment); }, "moment " + juce::String ((int) i));
        }
    }

    // Buttons.
    column.gap (16);
    {
        auto row = column.take (38);
        const auto measure = [] (const juce::String& s) { return textWidth (s, bold (13.0f)); };
        const auto singAgain = TRANS ("Sing again");
        drawButton (g, takeLeft (row, measure (singAgain) + 28), singAgain, plain, [this] { closeThen (onSingAgain); }, 0.0f);
        takeLeft (row, 8);
        const auto another = TRANS ("Another remark");
        drawButton (g, takeLeft (row, measure (another) + 28), another, plain,
                    [this] {
                        // A remark of another length changes contentHeight, so the next paint may
                        // resize the card. The owner is told through onRemarkChanged, and
                        // shareResult uses the new text.
                        remark = liveScorer.remarks.resultRemark (result.remarkStyle, result.score, { result.singer, result.song });
                        if (onRemarkChanged)
                            onRemarkChanged (remark);
                        repaint();
                    },
                    0.0f);
        takeLeft (row, 8);
        const auto share = TRANS ("Share");
        drawButton (g, takeLeft (row, measure (share) + 28), share, plain, [this] { shareResult(); }, 0.0f);
        if (result.hasNextSong)
        {
            const bool counting = ! result.waitForClose;
            auto label = TRANS ("Next song");
            const auto name = label;
            // Seconds are rounded up, so 6.2 left reads "7 s" and 0 does not appear while time
            // remains.
            if (counting)
                label << "  " << (held || mouseOverCard() ? TRANS ("paused") : juce::String ((int) std::ceil (countDown)) + " s");
            drawButton (g, takeRight (row, measure (label) + 38), label, primary, [this] { closeThen (onNextSong); },
                        counting ? (float) (1.0 - countDown / countDownSeconds) : 0.0f);
            // The region keeps the plain name, so its label does not change with the seconds.
            regions.back().label = name;
            if (counting)
            {
                takeRight (row, 8);
                const auto holdLabel = held ? TRANS ("Count on") : TRANS ("Hold");
                drawButton (g, takeRight (row, measure (holdLabel) + 28), holdLabel, hold,
                            [this] {
                                held = ! held;
                                repaint();
                            },
                            0.0f);
                // The same label whether the button now reads as hold or count on.
                regions.back().label = "Hold";
            }
        }
        else
        {
            const auto close = TRANS ("Close the score");
            drawButton (g, takeRight (row, measure (close) + 38), close, primary, [this] { closeThen (onClose); }, 0.0f);
        }
    }

    column.gap (12);
    {
        const auto note = result.hasNextSong ? (result.waitForClose ? TRANS ("The next song waits until you close the score.")
                                                                    : TRANS ("The mouse over the score stops the count down."))
                                             : TRANS ("Your score is saved with the song.");
        g.setColour (p.textMuted);
        g.setFont (regular (12.0f));
        g.drawText (note, column.take (16), juce::Justification::centredLeft, true);
    }
}

void ScoreResultView::paintShare (juce::Graphics& g, juce::Rectangle<int> inner)
{
    const auto& p = lookAndFeel.palette;
    Column column { inner };

    auto header = column.take (34);
    {
        const auto label = result.shareOnly ? TRANS ("Close") : TRANS ("Back to the score");
        const auto button = takeLeft (header, textWidth (label, bold (13.0f)) + 46);
        if (result.shareOnly)
            drawButton (g, button, {}, plain, [this] { closeThen (onClose); }, 0.0f);
        else
            drawButton (g, button, {}, plain,
                        [this] {
                            // Goes back without closing. The count down then goes on from where it
                            // stood, since it does not run on this page.
                            shareOpen = 0;
                            repaint();
                        },
                        0.0f);
        regions.back().label = label;
        auto rest = button;
        const auto iconBox = takeLeft (rest, 30);
        StudioIcons::drawIcon (g, result.shareOnly ? 7 : 74,
                               juce::Rectangle<float> (15.0f, 15.0f).withCentre (iconBox.toFloat().getCentre()).translated (6.0f, 0.0f),
                               p.textPrimary, 2.0f);
        g.setColour (p.textPrimary);
        g.setFont (bold (13.0f));
        g.drawText (label, rest, juce::Justification::centredLeft, true);
        takeLeft (header, 14);
        const auto title = shareCard.kind == 0   ? TRANS ("Share the score card")
                           : shareCard.kind == 1 ? TRANS ("Moment: combo") + " x" + juce::String (shareCard.combo)
                                                 : TRANS ("Moment: high note");
        g.setFont (bold (17.0f));
        g.drawText (title, header, juce::Justification::centredLeft, true);
    }

    column.gap (14);
    auto body = column.area;
    // The options take 250 pixels on the right and 18 stay free, so the preview gets what is left:
    // 816 - 268 = 548 on a card of the full 860 width.
    Column options { takeRight (body, 250) };
    takeRight (body, 18);
    const auto panel = body;

    g.setColour (p.textMuted);
    g.setFont (bold (11.0f));
    g.drawText (TRANS ("Image size"), options.take (16), juce::Justification::centredLeft, true);
    options.gap (6);
    {
        const juce::StringArray sizes { TRANS ("Portrait 4:5"), TRANS ("Square 1:1"), TRANS ("Story 9:16") };
        const auto chips = layoutChips (sizes, bold (11.5f), options.area.getWidth(), 26);
        const auto area = options.take (chips.back().getBottom() + 14);
        // The position in the list is the size index itself, handed on to renderScoreCard and
        // scoreCardHeight, so the order of the labels must match theirs.
        for (int i = 0; i < 3; ++i)
        {
            const auto chip = chips[(size_t) i].translated (area.getX(), area.getY());
            if (chip.getBottom() > area.getBottom())
                break;
            drawChoiceChip (g, chip, sizes[i], sizeIndex == i, [this, i] { chooseImageSize (i); });
        }
    }
    {
        const auto row = options.take (24);
        const bool on = result.showName;
        const auto box = juce::Rectangle<float> ((float) row.getX() + 1.0f, (float) row.getCentreY() - 9.0f, 18.0f, 18.0f);
        g.setColour (on ? p.accentCyan : p.comboBg);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (on ? p.accentCyan : p.comboBorder);
        g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, 17.0f, 17.0f, 4.0f, 1.0f);
        if (on)
            StudioIcons::drawIcon (g, 46, { box.getX() + 3.0f, box.getY() + 3.0f, 12.0f, 12.0f }, p.onAccent, 2.4f);
        g.setColour (p.textSecondary);
        g.setFont (regular (12.5f));
        g.drawText (TRANS ("Show the singer's name"), row.withTrimmedLeft (28), juce::Justification::centredLeft, true);
        // The whole row toggles the setting, text included, not just the box.
        addRegion (row, [this] { toggleSingerName(); }, "singer name");
    }
    options.gap (16);
    const struct
    {
        juce::String label;
        int style, icon;
        std::function<void()> action;
    } actions[] = {
        { TRANS ("Copy image"), primary, 55, [this] { copyShareImage(); } },
        { TRANS ("Save image"), plain, 61, [this] { saveShareImage(); } },
        { TRANS ("Show in folder"), plain, 2, [this] { showShareImageInFolder(); } },
    };
    for (const auto& a : actions)
    {
        const auto button = options.take (40);
        // In a low window a button without room is left out together with its click region.
        if (! button.isEmpty())
            drawIconButton (g, button, a.label, a.style, a.icon, a.action);
        options.gap (8);
    }
    auto note = options.area;
    // The bottom note takes its space first, so a status message gets what remains above it and
    // cannot cover it.
    const auto noteBox = note.removeFromBottom (std::min (32, note.getHeight()));
    if (status.isNotEmpty())
    {
        g.setColour (p.accentGreen);
        g.setFont (bold (12.5f));
        g.drawFittedText (status, note.removeFromTop (std::min (40, note.getHeight())), juce::Justification::topLeft, 3, 1.0f);
    }
    g.setColour (p.textMuted);
    g.setFont (regular (11.5f));
    g.drawFittedText (TRANS ("Every picture carries the %1 mark in its corner.")
                          .replace ("%1", juce::String (productWebDomain).toUpperCase()),
                      noteBox, juce::Justification::bottomLeft, 2, 1.0f);

    g.setColour (p.cardBgTop);
    g.fillRoundedRectangle (panel.toFloat(), 12.0f);
    if (preview.isValid())
    {
        const auto room = panel.reduced (std::min (12, panel.getWidth() / 2), std::min (12, panel.getHeight() / 2)).toFloat();
        // Fits the card's proportions into the room without distortion: a square card in a room of
        // 524 by 444 is drawn 444 by 444. The proportions come from the chosen size, so stretching
        // the preview into this rectangle keeps its shape.
        const auto fitted = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                .appliedTo (juce::Rectangle<float> (1080.0f, (float) scoreCardHeight (sizeIndex)), room);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillRoundedRectangle (fitted.translated (0.0f, 6.0f), 10.0f);
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (fitted, 10.0f);
        // Rounds the corners of the preview on screen. The picture that is copied or saved is not
        // touched.
        g.reduceClipRegion (clip);
        g.setOpacity (1.0f);
        g.drawImage (preview, fitted, juce::RectanglePlacement::stretchToFit);
    }
}
} // namespace karaokescore
