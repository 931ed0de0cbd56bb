/*
 * Shows four music tools as cards, with a page that hosts them and a small chip that counts the
 * ones switched on. The parameters hold the state: clicks and sliders write to them, and painting
 * reads them back, so host automation shows up without extra bookkeeping. MusicToolsPanel::resized
 * computes the rectangles that paint and the mouse handlers share, so it must run before either is
 * useful. Live status comes from meters in the processor, which send no notice here;
 * MusicToolsPage therefore repaints the panel on a timer, and ToolsChip polls the switches on its
 * own timer.
 */
#include "ui/pages/MusicTools.h"

#include "ModernLookAndFeel.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "platform/Process.h"
#include "services/ServiceAddress.h"
#include "ui/HelpFooter.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/KitText.h"

#include <cmath>

namespace
{
// One row per card. The row index is the card number used in statusText, cardHeight, the origins
// and the sliderCards tables, so reordering rows means changing those too. Texts are stored
// untranslated and pass through TRANS when measured or drawn, so both use the same language.
struct Tool
{
    const char* title;
    juce::uint32 accent;
    int icon;
    const char* onId;
    const char* explanation;
};

const Tool tools[4] = {
    { NEEDS_TRANS ("Auto music balance"), 0xFFF59E0B, 132, ParamIDs::MUSIC_SPACE_ON,
      NEEDS_TRANS ("While you sing, the music eases back around 1-4 kHz so the words come through; when you stop, it "
                   "returns in full") },
    { NEEDS_TRANS ("Song leveller"), 0xFF10B981, 59, ParamIDs::MUSIC_LEVEL_ON,
      NEEDS_TRANS ("Loud and quiet songs play at one loudness, so you don't reach for the volume between songs; within a "
                   "song, quiet and loud parts keep their difference") },
    { NEEDS_TRANS ("Reduce the original vocal"), 0xFF8B5CF6, 13, ParamIDs::MUSIC_VOX_ON,
      NEEDS_TRANS ("For a backing that still has the singer: lowers what sits in the centre between 150 Hz and 6 kHz; "
                   "bass, hi-hat and wide parts stay. Not AI separation: a centred snare goes down too, and a mono song "
                   "is left as it is") },
    { NEEDS_TRANS ("Small speakers & width"), 0xFF38BDF8, 41, ParamIDs::MUSIC_SPK_ON,
      NEEDS_TRANS ("Virtual bass lets a laptop, mini Bluetooth or desk speaker suggest the low notes it can't play; width "
                   "opens or narrows the stereo image, 0 % plays mono for a single speaker") },
};

// Index k is shared with sliderLabels, sliderDefaults and sliderValueText. The sliderCards tables
// place slider 0 on card 0, slider 1 on card 2, and sliders 2 and 3 on card 3.
const char* const sliderIds[4] = { ParamIDs::MUSIC_SPACE_DB, ParamIDs::MUSIC_VOX_AMOUNT, ParamIDs::MUSIC_SPK_BASS,
                                   ParamIDs::MUSIC_SPK_WIDTH };
const char* const sliderLabels[4] = { NEEDS_TRANS ("How much room"), NEEDS_TRANS ("How much to take"),
                                      NEEDS_TRANS ("Virtual bass"), NEEDS_TRANS ("Stereo width") };
const double sliderDefaults[4] = { 3.0, 70.0, 50.0, 100.0 };
const char* const targetNames[3] = { NEEDS_TRANS ("Soft"), NEEDS_TRANS ("Medium"), NEEDS_TRANS ("Loud") };
const juce::juce_wchar minusSign = 0x2212;

const juce::Font titleFont() { return juce::Font (13.0f, juce::Font::bold); }
const juce::Font bodyFont() { return juce::Font (11.5f); }
const juce::Font boldSmall() { return juce::Font (11.5f, juce::Font::bold); }

// Returns the plain value, not the 0 to 1 form hosts use. An unknown id gives 0, which makes a
// switch read as off.
float rawValue (const LarimonAudioProcessor& p, const char* id)
{
    auto* raw = p.parameters.getRawParameterValue (id);
    return raw != nullptr ? raw->load() : 0.0f;
}

// "+1.2 dB", "−0.4 dB", "0.0 dB".
juce::String signedDb (float db)
{
    juce::String s;
    // The 0.05 limits match rounding to one decimal: 0.04 prints as "0.0 dB" with no sign, while
    // -0.4 takes the minus here and its digits from the absolute value.
    if (db > 0.05f)
        s << "+";
    else if (db < -0.05f)
        s << juce::String::charToString (minusSign);
    return s + juce::String (std::abs (db), 1) + " dB";
}

// Height reserved for a title that may wrap once translated. The width w - 102 must equal the one
// paint uses, or the line count would differ; it ends the title 10 px before the switch. With a 13
// px font, one line gives 7 + 11 = 18, raised to the switch height of 22, and two lines give 20 +
// 11 = 31.
int titleHeight (int card, int w)
{
    const auto font = titleFont();
    const int lines = juce::jmax (1, (int) std::round (mrlive::kit::textHeight (TRANS (tools[card].title), font, w - 102)
                                                       / font.getHeight()));
    return juce::jmax (22, (int) std::ceil ((lines - 0.5f) * font.getHeight()) + 11);
}
} // namespace

int countMusicToolsOn (const LarimonAudioProcessor& processor)
{
    int n = 0;
    // Switch values are floats near 0 or 1, so 0.5 separates off from on, as in isToolOn.
    for (const auto& t : tools)
        n += rawValue (processor, t.onId) > 0.5f ? 1 : 0;
    return n;
}

//==============================================================================
MusicToolsPanel::MusicToolsPanel (LarimonAudioProcessor& p, ModernLookAndFeel& l) : processor (p), lf (l)
{
    for (size_t k = 0; k < 4; ++k)
    {
        auto& s = sliders[k];
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Without a matching parameter the slider stays unattached and its value text reads as 0.
        if (auto* param = processor.parameters.getParameter (sliderIds[k]))
            attachments[k] = std::make_unique<juce::SliderParameterAttachment> (*param, s);
        // Must follow the attachment, which installs a double-click value of its own. The modifier
        // makes a single alt-click reset the slider too. Defaults are in plain units, such as 3.0
        // dB or 70 %.
        s.setDoubleClickReturnValue (true, sliderDefaults[k], juce::ModifierKeys::altModifier);
        // The sliders have no text box; the panel draws the numbers, so it has to repaint when one
        // moves.
        s.onValueChange = [this] { repaint(); };
        addAndMakeVisible (s);
    }
}

MusicToolsPanel::~MusicToolsPanel()
{
    // Detaches from the sliders and parameters first, while the sliders surely still exist.
    for (auto& a : attachments)
        a.reset();
}

// Static, so the page can size the panel before the panel has a layout. The 114 adds up the fixed
// parts in resized: 18 above the title, 24 for the status row, 32 down to the controls, 26 for a
// control and 14 below. Card 3 has a second slider 58 px lower, hence 172. Change these numbers
// together with resized.
int MusicToolsPanel::cardHeight (int card, int w)
{
    const int explanation = mrlive::kit::textHeight (TRANS (tools[card].explanation), bodyFont(), w - 28);
    return (card == 3 ? 172 : 114) + explanation + titleHeight (card, w);
}

float MusicToolsPanel::value (const char* id) const { return rawValue (processor, id); }

bool MusicToolsPanel::isToolOn (int card) const { return value (tools[card].onId) > 0.5f; }

// The begin and end calls let the host record the click as one edit. The host expects a normalised
// value, so the plain one is converted first. An unknown id changes nothing.
void MusicToolsPanel::setWithGesture (const char* id, float plain)
{
    if (auto* param = processor.parameters.getParameter (id))
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
        param->endChangeGesture();
    }
}

juce::String MusicToolsPanel::statusText (int card) const
{
    if (! isToolOn (card))
        return TRANS ("Off");
    const auto minus = juce::String::charToString (minusSign);
    switch (card)
    {
        case 0: return givingWayText (processor.vocalSpaceStage.getDuckMeter());
        case 1: return levellerText (processor.songLeveller.getMeasuredLufs(), processor.songLeveller.getMeterGainDb());
        case 2:
            // Asked before isMono, so no verdict about the song is shown until the analysis has
            // one.
            if (! processor.vocalReducer.isAnalysed())
                return TRANS ("Listening to the song");
            if (processor.vocalReducer.isMono())
                return TRANS ("Mono song: music left as it is");
            return TRANS ("Taking %1 % of the centre")
                .replace ("%1", juce::String (juce::roundToInt (processor.vocalReducer.getReductionPercent())));
        default:
        {
            const float width = value (ParamIDs::MUSIC_SPK_WIDTH);
            return TRANS ("Bass %1 %, width %2")
                .replace ("%1", juce::String (juce::roundToInt (value (ParamIDs::MUSIC_SPK_BASS))))
                .replace ("%2", width < 0.5f ? TRANS ("mono") : juce::String (juce::roundToInt (width)) + " %");
        }
    }
}

juce::String MusicToolsPanel::givingWayText (float d)
{
    const auto minus = juce::String::charToString (minusSign);
    // d is the size of the reduction as a positive number: 2.34 shows as −2.3 dB, and 0.05 or less
    // shows as 0.0 with no sign.
    return TRANS ("Giving way now") + "  " + (d > 0.05f ? minus + juce::String (d, 1) : juce::String ("0.0")) + " dB";
}

juce::String MusicToolsPanel::levellerText (float lufs, float gainDb)
{
    // A loudness below -90 is treated as no measurement yet, so no number is shown.
    if (lufs < -90.0f)
        return TRANS ("Measuring the song");
    return TRANS ("Song %1 LUFS, Mirel %2")
        .replace ("%1", juce::String (lufs, 1).replace ("-", juce::String::charToString (minusSign)))
        .replace ("%2", signedDb (gainDb));
}

juce::String MusicToolsPanel::sliderValueText (int k) const
{
    // Reads the parameter rather than the slider, so the text shows the value the processor holds.
    const float v = value (sliderIds[k]);
    switch (k)
    {
        case 0: return juce::String (v, 1) + " dB";
        case 1: return juce::String ((int) std::nearbyint (v)) + " %";
        case 2: return juce::String (juce::roundToInt (v)) + " %";
        default: return v < 0.5f ? TRANS ("Mono") : juce::String (juce::roundToInt (v)) + " %";
    }
}

void MusicToolsPanel::resized()
{
    const int cw = (getWidth() - 12) / 2;
    // Both cards in a row take the height of the taller one, so their bottom edges line up
    // whatever the length of the translation. At a panel width of 860, cw is 424 and the second
    // column starts at 436.
    const int r0 = juce::jmax (cardHeight (0, cw), cardHeight (1, cw));
    const int r1 = juce::jmax (cardHeight (2, cw), cardHeight (3, cw));
    const juce::Point<int> origins[] = { { 0, 0 }, { cw + 12, 0 }, { 0, r0 + 12 }, { cw + 12, r0 + 12 } };
    for (int c = 0; c < 4; ++c)
    {
        auto& L = cards[(size_t) c];
        const int x = origins[c].x, y = origins[c].y;
        L.bounds = { x, y, cw, c < 2 ? r0 : r1 };
        L.titleHeight = titleHeight (c, cw);
        L.contentX = x + 14;
        L.contentWidth = cw - 28;
        L.toggle = { x + cw - 54, y + 14, 40, 22 };
        L.status = { x + 14, y + 18 + L.titleHeight, cw - 28, 16 };
        L.explanationTop = y + 18 + L.titleHeight + 24;
        L.explanationHeight = mrlive::kit::textHeight (TRANS (tools[c].explanation), bodyFont(), cw - 28);
        // The 32 px leave room for the 18 px label that paint draws 22 px above each control.
        L.controlsTop = L.explanationTop + L.explanationHeight + 32;
    }
    const int sliderCards[] = { 0, 2, 3, 3 };
    for (int k = 0; k < 4; ++k)
    {
        const auto& L = cards[(size_t) sliderCards[k]];
        // The width stops 8 px short of the 48 px value text at the right edge. The 58 px offset
        // for slider 3 is 26 for the slider above, a 10 px gap and 22 for its own label.
        sliders[(size_t) k].setBounds (L.contentX - 4, L.controlsTop + (k == 3 ? 58 : 0), L.contentWidth - 52, 26);
    }
    const auto& level = cards[1];
    // Three equal columns with a 4 px gap: a content width of 396 gives buttons 128 wide, 132
    // apart.
    for (int k = 0; k < 3; ++k)
        targets[(size_t) k] = { level.contentX + k * (level.contentWidth / 3), level.controlsTop, level.contentWidth / 3 - 4, 26 };
    // Measured because the translated text varies in length. It sits on card 0's status row, so it
    // has to come after the loop that sets that row.
    const int lw = (int) std::ceil (boldSmall().getStringWidthFloat (TRANS ("How it works"))) + 20;
    link = { cards[0].status.getRight() - lw, cards[0].status.getY() - 1, lw, 18 };
}

void MusicToolsPanel::paint (juce::Graphics& g)
{
    const auto& p = lf.palette;
    for (int c = 0; c < 4; ++c)
    {
        const auto& L = cards[(size_t) c];
        const bool on = isToolOn (c);
        const juce::Colour accent (tools[c].accent);
        g.setColour (p.comboBg);
        g.fillRoundedRectangle (L.bounds.toFloat(), 10.0f);
        g.setColour (on ? accent.withAlpha ((juce::uint8) 0x8C) : p.comboBorder);
        g.drawRoundedRectangle (L.bounds.toFloat().reduced (0.5f), 10.0f, 1.0f);
        StudioIcons::drawIcon (g, tools[c].icon, { (float) L.contentX, (float) L.bounds.getY() + 17.0f, 16.0f, 16.0f },
                               on ? accent : p.textMuted, 1.85f);
        mrlive::kit::drawText (g, TRANS (tools[c].title), titleFont(), p.textPrimary,
                               { (float) L.contentX + 24.0f, (float) L.bounds.getY() + 14.0f,
                                 (float) L.bounds.getWidth() - 102.0f, (float) L.titleHeight },
                               juce::Justification::topLeft);
        const auto t = L.toggle.toFloat();
        g.setColour (on ? accent : p.comboBorder);
        g.fillRoundedRectangle (t, 11.0f);
        g.setColour (juce::Colours::white);
        // Keeps a 3 px margin on both sides of the 40 px switch: the 16 px knob spans 3 to 19 when
        // off and 21 to 37 when on.
        g.fillEllipse (t.getX() + (on ? 21.0f : 3.0f), t.getCentreY() - 8.0f, 16.0f, 16.0f);

        g.setColour (on ? p.textSecondary : p.textMuted);
        g.setFont (boldSmall());
        // On card 0 the status text gives up the link's width, since both share that row.
        g.drawText (statusText (c), L.status.withTrimmedRight (c == 0 ? link.getWidth() : 0), juce::Justification::centredLeft, true);
        mrlive::kit::drawText (g, TRANS (tools[c].explanation), bodyFont(), p.textSecondary,
                               { (float) L.contentX, (float) L.explanationTop, (float) L.contentWidth, (float) L.explanationHeight },
                               juce::Justification::topLeft);
    }

    const int sliderCards[] = { 0, 2, 3, 3 };
    for (int k = 0; k < 4; ++k)
    {
        const auto& L = cards[(size_t) sliderCards[k]];
        const auto b = sliders[(size_t) k].getBounds();
        g.setColour (p.textSecondary);
        g.setFont (boldSmall());
        g.drawText (TRANS (sliderLabels[k]), L.contentX, b.getY() - 22, L.contentWidth, 18, juce::Justification::centredLeft, true);
        g.setColour (p.textPrimary);
        g.drawText (sliderValueText (k), L.contentX + L.contentWidth - 48, b.getY(), 48, 26, juce::Justification::centredRight, true);
    }

    const auto& level = cards[1];
    g.setColour (p.textSecondary);
    g.setFont (boldSmall());
    g.drawText (TRANS ("Target loudness"), level.contentX, level.controlsTop - 22, level.contentWidth, 18,
                juce::Justification::centredLeft, true);
    // The parameter holds an index, not a loudness: 0, 1 and 2 stand for the −20, −18 and −16
    // buttons. mouseDown writes the same index, so targetNames, levels and targets must keep one
    // order.
    const int chosen = juce::roundToInt (value (ParamIDs::MUSIC_LEVEL_TARGET));
    const juce::Colour levelAccent (tools[1].accent);
    const char* const levels[] = { "20", "18", "16" };
    for (int k = 0; k < 3; ++k)
    {
        const auto r = targets[(size_t) k].toFloat();
        if (k == chosen)
        {
            g.setColour (levelAccent.withAlpha (0.2f));
            g.fillRoundedRectangle (r, 7.0f);
            g.setColour (levelAccent);
            g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);
        }
        else
        {
            g.setColour (k == hoveredTarget ? p.cardBgBottom : p.cardBgTop);
            g.fillRoundedRectangle (r, 7.0f);
        }
        g.setColour (p.textPrimary);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawFittedText (TRANS (targetNames[k]) + " " + juce::String::charToString (minusSign) + levels[k] + " LUFS",
                          targets[(size_t) k].reduced (3, 0), juce::Justification::centred, 1);
    }

    g.setColour (linkHovered ? p.accentCyan.brighter (0.2f) : p.accentCyan);
    g.setFont (boldSmall());
    g.drawText (TRANS ("How it works"), link, juce::Justification::centredRight, true);
}

void MusicToolsPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    int target = -1;
    for (int k = 0; k < 3; ++k)
        if (targets[(size_t) k].contains (pos))
            target = k;
    const bool overLink = link.contains (pos);
    bool overSwitch = false;
    // The switches have no hover drawing, so they affect the cursor but not the repaint test
    // below.
    for (const auto& L : cards)
        overSwitch = overSwitch || L.toggle.contains (pos);
    setMouseCursor (target >= 0 || overLink || overSwitch ? juce::MouseCursor::PointingHandCursor
                                                           : juce::MouseCursor::NormalCursor);
    // Repaints only when a highlight changes, not on every pixel of movement.
    if (target != hoveredTarget || overLink != linkHovered)
    {
        hoveredTarget = target;
        linkHovered = overLink;
        repaint();
    }
}

void MusicToolsPanel::mouseExit (const juce::MouseEvent&)
{
    hoveredTarget = -1;
    linkHovered = false;
    repaint();
}

void MusicToolsPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    for (int c = 0; c < 4; ++c)
        if (cards[(size_t) c].toggle.contains (pos))
        {
            // Writes the opposite of the current parameter value, so a change made by the host
            // since the last paint is respected.
            setWithGesture (tools[c].onId, isToolOn (c) ? 0.0f : 1.0f);
            repaint();
            return;
        }
    for (int k = 0; k < 3; ++k)
        if (targets[(size_t) k].contains (pos))
        {
            setWithGesture (ParamIDs::MUSIC_LEVEL_TARGET, (float) k);
            repaint();
            return;
        }
    if (link.contains (pos))
    {
        const auto url = guideUrl ("auto-music-balance");
        // With no guide address the click does nothing.
        if (! url.isEmpty())
            mirel::platform::openWithDefaultApp (url.toString (false));
    }
}

//==============================================================================
MusicToolsPage::MusicToolsPage (LarimonAudioProcessor& p, ModernLookAndFeel& l) : processor (p), lf (l)
{
    panel = std::make_unique<MusicToolsPanel> (processor, lf);
    footer = std::make_unique<HelpFooter> (
        &lf,
        NEEDS_TRANS ("These tools shape the music only, in this order: Reduce the original vocal, Song leveller, Small "
                     "speakers & width, the Music EQ, Auto music balance."),
        std::vector<HelpFooter::Link> { { NEEDS_TRANS ("Music EQ guide"), "music-eq" } }, true, 20);
    addAndMakeVisible (*panel);
    addAndMakeVisible (*footer);
    // About 15 repaints a second, enough to make the status meters look live.
    startTimer (66);
}

// Stops the ticks before the members go, since timerCallback uses the panel.
MusicToolsPage::~MusicToolsPage() { stopTimer(); }

void MusicToolsPage::resized()
{
    const int F = 36;
    footer->setBounds (0, getHeight() - F, getWidth(), F);
    const int cw = (getWidth() - 12) / 2;
    // Repeats the row heights and 12 px gap of MusicToolsPanel::resized, so the two must change
    // together.
    const int h = juce::jmax (MusicToolsPanel::cardHeight (0, cw), MusicToolsPanel::cardHeight (1, cw))
                  + juce::jmax (MusicToolsPanel::cardHeight (2, cw), MusicToolsPanel::cardHeight (3, cw)) + 12;
    // The panel is no taller than its cards need, and is capped so it stays 8 px above the footer:
    // on a 562 px page the cap is 518.
    panel->setBounds (0, 0, getWidth(), juce::jmin (getHeight() - F - 8, h));
}

void MusicToolsPage::timerCallback() { panel->repaint(); }

//==============================================================================
ToolsChip::ToolsChip (LarimonAudioProcessor& p, ModernLookAndFeel& l) : processor (p), lf (l)
{
    // Counted before the timer starts, so the text is right from the first paint.
    count = countMusicToolsOn (processor);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    startTimer (250);
}

ToolsChip::~ToolsChip() { stopTimer(); }

juce::String ToolsChip::getText() const
{
    return count == 0 ? TRANS ("Music tools") : TRANS ("Music tools: %1 on").replace ("%1", juce::String (count));
}

void ToolsChip::timerCallback()
{
    const int now = countMusicToolsOn (processor);
    if (now == count)
        return;
    // Stored before the parent's layout runs, so getText already returns the new text if the
    // parent measures it.
    count = now;
    // The text length changes with the count, so the parent gets a chance to lay the chip out
    // again. Its own size is unchanged, so the call has to be made directly. A chip without a
    // parent just repaints.
    if (auto* parent = getParentComponent())
        parent->resized();
    repaint();
}

void ToolsChip::paint (juce::Graphics& g)
{
    const auto& p = lf.palette;
    const juce::Colour amber (0xFFF59E0B);
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (p.cardBgTop.withAlpha ((juce::uint8) 0xF0));
    g.fillRoundedRectangle (r, 13.0f);
    g.setColour (count > 0 ? amber.withAlpha (hovered ? 0.95f : 0.6f)
                           : (hovered ? p.accentBlue.withAlpha ((juce::uint8) 0x99) : p.cardBorder));
    g.drawRoundedRectangle (r, 13.0f, 1.0f);
    const float h = (float) getHeight(), w = (float) getWidth();
    StudioIcons::drawIcon (g, 132, { 9.5f, h * 0.5f - 7.0f, 14.0f, 14.0f }, count > 0 ? amber : p.textMuted, 1.6f);
    g.setColour (p.textPrimary);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    // The text starts after the icon and ends 20.5 px before the right edge to keep clear of the
    // chevron. The lower limit of 0 avoids a negative width on a chip narrower than 50 px.
    g.drawText (getText(), juce::Rectangle<float> (29.5f, 0.0f, juce::jmax (0.0f, w - 50.0f), h),
                juce::Justification::centredLeft, true);
    juce::Path chevron;
    chevron.startNewSubPath (w - 14.0f, h * 0.5f - 4.0f);
    chevron.lineTo (w - 12.0f, h * 0.5f);
    chevron.lineTo (w - 14.0f, h * 0.5f + 4.0f);
    g.setColour (p.textSecondary);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void ToolsChip::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ToolsChip::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ToolsChip::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag is not a click, so it is dropped.
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    if (onClick)
        onClick();
}
