// The Audio Routing panel: geometry, text measuring and drawing.
#include "audio/ui/AudioRoutingPanel.h"

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "I18n.h"
#include "ui/Icons.h"

namespace
{
juce::Font plain (float height) { return juce::Font (height); }
juce::Font bold (float height) { return juce::Font (height, juce::Font::bold); }

// Cuts rows from the top of a column.
struct Column
{
    int x, width, y;
    juce::Rectangle<int> take (int height, int w = -1)
    {
        juce::Rectangle<int> r (x, y, w < 0 ? width : w, height);
        y += height;
        return r;
    }
    void gap (int g) { y += g; }

    // A label of at most 150 px and its slider to the right; then a gap and the meter under them.
    void sliderWithMeter (juce::Rectangle<int>& label, juce::Slider& slider, juce::Rectangle<int>& meter)
    {
        label = juce::Rectangle<int> (x, y, juce::jmin (width, 150), 24);
        slider.setBounds (take (24).withTrimmedLeft (label.getWidth()));
        gap (6);
        meter = take (6);
    }
};

// Three buttons in one row: equal thirds 6 px apart, the last taking the rest.
void placeThree (juce::TextButton* buttons, juce::Rectangle<int> row)
{
    const int w = (row.getWidth() - 12) / 3;
    buttons[0].setBounds (row.getX(), row.getY(), w, row.getHeight());
    buttons[1].setBounds (row.getX() + w + 6, row.getY(), w, row.getHeight());
    const int x3 = row.getX() + 2 * (w + 6);
    buttons[2].setBounds (x3, row.getY(), juce::jmax (0, row.getRight() - x3), row.getHeight());
}

void fitted (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Colour colour, juce::Rectangle<int> r,
             int lines, juce::Justification j = juce::Justification::centredLeft, float minScale = 1.0f)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawFittedText (text, r, j, lines, minScale);
}
} // namespace

int AudioRoutingPanel::countWrappedLines (const juce::String& text, const juce::Font& font, int width)
{
    if (text.isEmpty() || width <= 0)
        return 1;
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, font);
    juce::TextLayout layout;
    layout.createLayout (s, (float) width);
    return juce::jmax (1, layout.getNumLines());
}

void AudioRoutingPanel::resized()
{
    if (inLayout)
        return;
    const juce::ScopedValueSetter<bool> guard (inLayout, true);

    const int W = getWidth();
    const int half = (W - 16) / 2;
    const int L = juce::jmax (0, half - 32);
    const int R = juce::jmax (0, W - half - 48);

    int level = 0;
    const auto status = describeMusicSource (processor, level);

    Column left { 16, L, 46 };
    area.micLabel = left.take (20);
    micCombo.setBounds (left.take (32));
    left.gap (8);
    placeThree (channelButtons, left.take (28));
    left.gap (8);
    left.sliderWithMeter (area.micVolumeLabel, micSlider, area.micMeter);
    left.gap (20);
    area.musicLabel = left.take (20);
    musicCombo.setBounds (left.take (32));
    left.gap (6);
    const int statusLines = countWrappedLines (status, level == 2 ? bold (11.5f) : plain (11.5f), L);
    area.statusText = left.take (juce::jmin (9728, juce::jmax (30, 15 * statusLines + 2)));
    left.gap (6);
    left.sliderWithMeter (area.musicVolumeLabel, musicSlider, area.musicMeter);

    const int rx = half + 32;
    Column right { rx, R, 46 };
    area.monitorLabel = right.take (20);
    monitorCombo.setBounds (right.take (32));
    right.gap (6);
    area.monitorText = right.take (juce::jmin (9880, juce::jmax (18, 15 * countWrappedLines (describeMonitorMusic(), plain (11.5f), R) + 3)));
    right.gap (6);
    const auto question = TRANS ("Play the music in the headphones through Mirel?");
    area.question = right.take (juce::jmax (18, 16 * countWrappedLines (question, plain (12.0f), R) + 2));
    right.gap (4);
    placeThree (monitorButtons, right.take (28));
    right.gap (8);
    right.sliderWithMeter (area.monitorLevelLabel, monitorSlider, area.monitorMeter);
    right.gap (20);
    area.livestreamLabel = right.take (20);
    livestreamCombo.setBounds (right.take (32));
    right.gap (6);
    area.livestreamHint = right.take (juce::jmax (18, 15 * countWrappedLines (describeLivestreamHint(), plain (11.5f), R) + 3));
    right.gap (4);
    const auto mixOut = mixOutName();
    const int n = mixOut.isNotEmpty() ? countWrappedLines (sideName, bold (13.5f), R - 136) : 1;
    const auto nameRow = right.take (juce::jmax (32, 18 * n + 12));
    copyButton.setBounds (juce::Rectangle<int> (84, 30).withCentre (nameRow.getCentre()).withX (nameRow.getRight() - 84));
    area.nameBox = nameRow.withWidth (juce::jmax (0, R - 92));
    right.gap (6);
    area.livestreamMeter = right.take (6);

    const int B = juce::jmax (left.y, right.y);
    area.leftCard = { 0, 0, half, B + 16 };
    area.rightCard = { half + 16, 0, W - half - 16, B + 16 };

    const auto advice = buildAdvice();
    area.adviceBox = { 0, B + 28, W, juce::jmax (40, 17 * countWrappedLines (advice.text, bold (12.5f), W - 56) + 20) };
    layoutSignature = buildLayoutSignature();
    area.latencyLine = { 6, area.adviceBox.getBottom() + 6, W - 12, 18 };
    area.advancedRow = { 0, area.latencyLine.getBottom() + 8, W, 38 };

    int H = area.advancedRow.getBottom();
    if (advancedOpen && advanced != nullptr)
    {
        advanced->setBounds (0, H + 12, W, juce::jmax (1, advanced->getHeight()));
        H = advanced->getBottom();
    }
    if (H != getHeight())
        setBounds (getX(), getY(), W, H);
}

//==============================================================================
void AudioRoutingPanel::drawRowLabel (juce::Graphics& g, juce::Rectangle<int> r, int icon, const juce::String& text) const
{
    auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), 18)).toFloat();
    StudioIcons::drawIcon (g, icon, juce::Rectangle<float> (16.0f, 16.0f).withCentre (iconArea.getCentre()),
                           lf.palette.accentBlue, 1.7f);
    r.removeFromLeft (8);
    fitted (g, text, bold (13.0f), lf.palette.textPrimary, r, 1, juce::Justification::centredLeft, 0.7f);
}

void AudioRoutingPanel::drawLevelMeter (juce::Graphics& g, juce::Rectangle<int> r, float level) const
{
    const auto f = r.toFloat();
    const float corner = f.getHeight() * 0.5f;
    g.setColour (lf.palette.meterOff);
    g.fillRoundedRectangle (f, corner);
    if (level < 0.0f)
        return;
    const float v = juce::jmin (level, 1.0f);
    if (v <= 0.002f)
        return;
    g.setColour (v > 0.85f ? lf.palette.accentAmber : lf.palette.accentGreen);
    g.fillRoundedRectangle (f.withWidth (juce::jmax (v * f.getWidth(), f.getHeight())), corner);
}

void AudioRoutingPanel::paint (juce::Graphics& g)
{
    const auto& pal = lf.palette;

    // Cards with their titles.
    const std::pair<juce::Rectangle<int>, const char*> cards[] = { { area.leftCard, NEEDS_TRANS ("Inputs") },
                                                                   { area.rightCard, NEEDS_TRANS ("Outputs") } };
    for (auto& [card, title] : cards)
    {
        const auto f = card.toFloat();
        g.setColour (pal.cardBgTop);
        g.fillRoundedRectangle (f, 12.0f);
        g.setColour (pal.cardBorder);
        g.drawRoundedRectangle (f.reduced (0.5f), 12.0f, 1.0f);
        g.setColour (pal.textMuted);
        g.setFont (bold (11.0f));
        g.drawText (toUpperCaseVi (TRANS (title)),
                    juce::Rectangle<int> (card.getX() + 16, card.getY() + 16, card.getWidth() - 32,
                                          juce::jmin (card.getHeight() - 32, 24)),
                    juce::Justification::centredLeft, true);
    }

    drawRowLabel (g, area.micLabel, 12, TRANS ("Microphone"));
    drawRowLabel (g, area.musicLabel, 11, TRANS ("Background music"));
    drawRowLabel (g, area.monitorLabel, 38, TRANS ("Headphones / speakers (monitor)"));
    drawRowLabel (g, area.livestreamLabel, 42, TRANS ("Livestream (OBS, TikTok, Facebook, YouTube...)"));

    auto sliderLabel = [&] (juce::Rectangle<int> r, const juce::String& name, juce::Slider& s) {
        g.setColour (pal.textSecondary);
        g.setFont (plain (12.0f));
        g.drawText (name + "  " + juce::String (juce::roundToInt (s.getValue())) + "%", r, juce::Justification::centredLeft, true);
    };
    sliderLabel (area.micVolumeLabel, TRANS ("Mic volume"), micSlider);
    sliderLabel (area.musicVolumeLabel, musicSliderName(), musicSlider);
    sliderLabel (area.monitorLevelLabel, TRANS ("Monitor level"), monitorSlider);

    int level = 0;
    const auto status = describeMusicSource (processor, level);
    fitted (g, status, level == 2 ? bold (11.5f) : plain (11.5f),
            level == 2 ? pal.accentRed : (level == 1 ? pal.accentAmber : pal.textMuted), area.statusText, 20);
    fitted (g, describeMonitorMusic(), plain (11.5f), pal.textMuted, area.monitorText, 20);
    fitted (g, TRANS ("Play the music in the headphones through Mirel?"), plain (12.0f), pal.textSecondary, area.question, 4);
    fitted (g, describeLivestreamHint(), plain (11.5f), pal.textSecondary, area.livestreamHint, 20);

    // Name box: the recording side, the install link, or an empty frame.
    const auto mixOut = mixOutName();
    const auto box = area.nameBox.toFloat();
    auto boxContent = [&] (int icon, juce::Colour colour, const juce::String& text, juce::Font font, int lines) {
        auto inner = area.nameBox.reduced (10, 0);
        auto iconArea = inner.removeFromLeft (16).toFloat();
        StudioIcons::drawIcon (g, icon, juce::Rectangle<float> (15.0f, 15.0f).withCentre (iconArea.getCentre()), colour, 1.8f);
        inner.removeFromLeft (8);
        fitted (g, text, font, pal.textPrimary, inner, lines);
    };
    if (mixOut.isNotEmpty())
    {
        g.setColour (pal.accentBlue.withAlpha (pal.isDark ? 0.22f : 0.12f));
        g.fillRoundedRectangle (box, 7.0f);
        g.setColour (pal.accentBlue.withAlpha (0.8f));
        g.drawRoundedRectangle (box, 7.0f, 1.2f);
        boxContent (12, pal.accentBlue, sideName, bold (13.5f), 20);
    }
    else if (noVirtualCable)
    {
        g.setColour (pal.accentAmber.withAlpha (pal.isDark ? 0.16f : 0.10f));
        g.fillRoundedRectangle (box, 7.0f);
        g.setColour (pal.accentAmber.withAlpha (0.75f));
        g.drawRoundedRectangle (box, 7.0f, 1.2f);
        boxContent (57, pal.accentAmber, TRANS ("How to install %name%").replace ("%name%", nullSinkDisplayName()) + "  >",
                    bold (12.5f), 1);
    }
    else
    {
        g.setColour (pal.cardBorder);
        g.drawRoundedRectangle (box, 7.0f, 1.0f);
    }

    // Meters.
    const auto& m = processor.meters;
    drawLevelMeter (g, area.micMeter, m.micMeter.load());
    drawLevelMeter (g, area.musicMeter, juce::jmax (m.musicMeterLeft.load(), m.musicMeterRight.load()));
    drawLevelMeter (g, area.monitorMeter, juce::jmax (m.outputMeterLeft.load(), m.outputMeterRight.load()));
    drawLevelMeter (g, area.livestreamMeter, processor.isMixOutRunning() ? m.streamMeter.load() : 0.0f);

    // Advice.
    const auto advice = buildAdvice();
    const auto adviceBox = area.adviceBox.toFloat();
    g.setColour (advice.colour.withAlpha ((juce::uint8) 0x1F));
    g.fillRoundedRectangle (adviceBox, 10.0f);
    g.setColour (advice.colour.withAlpha ((juce::uint8) 0x73));
    g.drawRoundedRectangle (adviceBox.reduced (0.5f), 10.0f, 1.0f);
    {
        auto inner = area.adviceBox.reduced (14, 0);
        auto iconArea = inner.removeFromLeft (18).toFloat();
        StudioIcons::drawIcon (g, advice.icon, juce::Rectangle<float> (17.0f, 17.0f).withCentre (iconArea.getCentre()),
                               advice.colour, 1.8f);
        inner.removeFromLeft (10);
        fitted (g, advice.text, bold (12.5f), pal.textPrimary, inner, 20);
    }

    bool late = false;
    const auto latency = latencyText (late);
    fitted (g, latency, late ? bold (11.5f) : plain (11.5f), late ? pal.accentAmber : pal.textMuted, area.latencyLine, 1);

    // Advanced row.
    const auto row = area.advancedRow.toFloat();
    g.setColour (hoverAdvanced ? pal.controlHover : pal.cardBgTop);
    g.fillRoundedRectangle (row, 10.0f);
    g.setColour (pal.cardBorder);
    g.drawRoundedRectangle (row.reduced (0.5f), 10.0f, 1.0f);
    auto inner = area.advancedRow.reduced (14, 0);
    auto first = inner.removeFromLeft (18).toFloat();
    auto last = inner.removeFromRight (18).toFloat();
    StudioIcons::drawIcon (g, 36, juce::Rectangle<float> (16.0f, 16.0f).withCentre (first.getCentre()), pal.textSecondary, 1.7f);
    StudioIcons::drawIcon (g, advancedOpen ? 9 : 8, juce::Rectangle<float> (16.0f, 16.0f).withCentre (last.getCentre()),
                           pal.textSecondary, 1.7f);
    inner.removeFromLeft (10);
    fitted (g, TRANS ("Advanced: driver, devices, channels, sample rate and buffer"), bold (12.5f), pal.textPrimary, inner, 1,
            juce::Justification::centredLeft, 0.7f);
}
