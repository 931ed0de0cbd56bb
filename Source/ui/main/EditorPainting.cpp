// Painting of the main window: the order, the background, the title row and the key row.
#include "ui/main/PluginEditor.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "Resources.h"
#include "ui/TextFunctions.h"
#include "ui/main/EditorPaintKit.h"
#include "ui/main/EffectChoices.h"
#include "ui/main/MainWindowFunctions.h"

using namespace editorpaint;

namespace
{
// Not owned: the image handed to setLogoForTesting must stay alive until the pointer is replaced
// or set back to null.
const juce::Image* logoOverride = nullptr;

// getRawParameterValue gives null for an unknown id, which yields the fallback. The value is an
// atomic, so the painting code can read it while the audio thread is running.
float paramValue (LarimonAudioProcessor& processor, const char* id, float fallback)
{
    auto* v = processor.parameters.getRawParameterValue (id);
    return v != nullptr ? v->load() : fallback;
}
} // namespace

void editorpaint::sectionCard (juce::Graphics& g, const ThemePalette& p, juce::Rectangle<int> r)
{
    // The shadow is the card's own shape moved down by 2 px and drawn first, so with an opaque
    // sectionBg just a thin strip under the lower edge remains visible.
    if (! p.isDark)
        fill (g, r.toFloat().translated (0.0f, 2.0f), p.ink.withAlpha ((juce::uint8) 0x10), 10.0f);
    box (g, r, p.sectionBg, p.sectionBorder, 10.0f);
}

void editorpaint::legendPill (juce::Graphics& g, const ThemePalette& p, juce::Rectangle<int> cell,
                              const juce::String& label, int iconNumber, juce::Colour iconColour)
{
    // The 31 px hold a 7 px inset, the 10 px icon, a 5 px gap before the text at 22, and 9 px on
    // the right. A label 60 px wide gives a pill of 91.
    const int w = width (label, 10.5f) + 31;
    // Half of the pill's 14 px height lies above the cell, so callers must include that strip in
    // their clip tests; paintKeyRow widens its test by 8 px for this.
    const juce::Rectangle<int> pill (cell.getCentreX() - w / 2, cell.getY() - 7, w, 14);
    box (g, pill, p.sectionBg, p.sectionBorder, 7.0f);
    icon (g, iconNumber, { (float) pill.getX() + 7.0f, (float) pill.getY() + 2.0f, 10.0f, 10.0f }, iconColour, 1.8f);
    text (g, label, pill.withTrimmedLeft (22), 10.5f, p.textSecondary);
}

//==================================================================== logo
juce::Image LarimonAudioProcessorEditor::decodeLogo (const void* data, size_t size)
{
    // Empty data gives an invalid image rather than an error; paintTitleRow tests isValid and
    // draws a plain square instead.
    if (data == nullptr || size == 0)
        return {};
    return juce::ImageFileFormat::loadFrom (data, size);
}

const juce::Image& LarimonAudioProcessorEditor::productLogo()
{
    // Tested on every call and ahead of the static, so setting or clearing the override shows at
    // the next paint while the built-in image is decoded just once.
    if (logoOverride != nullptr)
        return *logoOverride;
    static const juce::Image image = [] {
        int size = 0;
        const char* data = mirel::getNamedResource ("mirel_dial_logo_png", size);
        // A negative size would turn into a huge size_t in the cast, so it is raised to 0 first,
        // which decodeLogo treats as no data.
        return decodeLogo (data, (size_t) juce::jmax (0, size));
    }();
    return image;
}

void LarimonAudioProcessorEditor::setLogoForTesting (const juce::Image* image) { logoOverride = image; }

//==================================================================== paint
void LarimonAudioProcessorEditor::paint (juce::Graphics& g)
{
    ++counts.paints;
    const auto& p = lookAndFeel->palette;
    // The gradient covers the whole component, so everything painted earlier would be lost; it has
    // to stay ahead of the paint calls below.
    g.setGradientFill (juce::ColourGradient (p.windowBgTop, 0.0f, 0.0f, p.windowBgBottom, 0.0f, (float) getHeight(),
                                             false));
    g.fillAll();

    // Must come before the button and tab painting: it fills the backgrounds of both headerBar and
    // tabBar, and would cover whatever was drawn on them already.
    paintTitleRow (g);
    paintHeaderButtons (g);
    paintTabRow (g);
    paintWindowButtons (g);
    paintPrompt (g);
    paintKeyRow (g);
    paintKeyStrip (g);
    paintKnobCard (g);
    paintVoiceRow (g);
    paintToolRow (g);
    paintStatusLine (g);
}

juce::String LarimonAudioProcessorEditor::versionChipText() const
{
    // The version compiled into the program is the answer when there is no update manager;
    // otherwise the manager's release info replaces it.
    juce::String version = JUCE_APPLICATION_VERSION_STRING;
    if (auto* updates = mainwindow::updateManager (processor))
        version = updates->getReleaseInfo().currentVersion;
    return "v" + version;
}

void LarimonAudioProcessorEditor::paintTitleRow (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& L = layout;
    const bool dark = p.isDark;
    if (visible (g, L.headerBar))
    {
        g.setColour (p.sidebarBg);
        g.fillRect (L.headerBar);
        g.setColour (p.sectionBorder);
        // The line takes the last pixel row inside the bar, so the bar's height does not grow by
        // it.
        g.fillRect (0, L.headerBar.getBottom() - 1, getWidth(), 1);
    }
    if (visible (g, L.tabBar))
    {
        g.setColour (p.sidebarBg.interpolatedWith (p.windowBgTop, 0.5f));
        g.fillRect (L.tabBar);
        g.setColour (p.sectionBorder);
        g.fillRect (0, L.tabBar.getBottom() - 1, getWidth(), 1);
    }
    const int rowH = L.headerBar.getHeight();
    // Centred vertically in the row: a 40 px row puts the 26 px logo at y = 7. It ends at x = 37,
    // 6 px before the product name.
    const juce::Rectangle<float> logoBox (11.0f, (float) (rowH - 26) / 2.0f, 26.0f, 26.0f);
    if (g.clipRegionIntersects (logoBox.getSmallestIntegerContainer()))
    {
        const auto& logo = productLogo();
        if (logo.isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (logo, logoBox);
        }
        else
        {
            fill (g, logoBox, p.accentCyan, 6.0f);
        }
    }
    const int mirelW = width ("Mirel", 15.0f);
    text (g, "Mirel", { 43, 0, mirelW + 2, rowH }, 15.0f, p.textPrimary);
    // The second word starts after the first one and a measured space: with widths 40 and 4 it
    // begins at 43 + 40 + 4 = 87. The 2 px added to each box leave slack, because text() shortens
    // a line that does not fit with an ellipsis.
    text (g, "Studio", { 43 + mirelW + width (" ", 15.0f), 0, width ("Studio", 15.0f) + 2, rowH }, 15.0f, p.accentCyan);

    const auto chip = L.versionChip;
    // The divider drawn at the end of this block lies 7 px right of the chip, so the clip test is
    // widened to 9 px; with the bare chip, a repaint of the divider alone would be skipped.
    if (visible (g, chip.withWidth (chip.getWidth() + 9)))
    {
        const bool hovered = hoverTarget == 0;
        if (hovered || paintState.updatePopoverShown)
            fill (g, chip.toFloat(), p.controlHover, 6.0f);
        auto area = chip.reduced (5, 0);
        auto colour = hovered ? p.textPrimary : p.textMuted;
        // An available update overrides the hover colour. The icon's 12 px are cut from the right
        // of the area before the text is drawn, so the version cannot run under the icon.
        if (updateAvailable)
        {
            auto c = updateRequired ? p.rose : (dark ? p.amber : p.cautionDeep);
            // The colour is moved away from the background: lighter on dark palettes, darker on
            // light ones.
            c = dark ? c.brighter (0.15f) : c.darker (0.3f);
            colour = c;
            auto iconArea = area.removeFromRight (12);
            icon (g, 86, centred (iconArea, 12.0f), c, 2.4f);
        }
        text (g, versionChipText(), area, 11.0f, colour);
        g.setColour (p.sectionBorder);
        // Leaves 11 px free above and below; the jmax avoids a negative height in a row lower than
        // 22 px.
        g.fillRect (chip.getRight() + 7, 11, 1, juce::jmax (0, rowH - 22));
    }
}

void LarimonAudioProcessorEditor::paintHeaderButtons (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& L = layout;
    // One style wins, in the order active, accentStyle, hovered. An active button therefore looks
    // the same under the pointer, while an accentStyle button becomes stronger. The colour choice
    // further down repeats this order and has to be kept in step with it.
    auto headerButton = [&] (juce::Rectangle<int> r, int iconNumber, const juce::String& label, juce::Colour accent,
                             bool active, bool hovered, bool accentStyle, bool withLabel) {
        if (! visible (g, r))
            return;
        const auto rf = r.toFloat();
        if (active)
        {
            fill (g, rf, accent.withAlpha (0.22f), 7.0f);
            outline (g, rf, accent, 7.0f, 1.3f);
        }
        else if (accentStyle)
        {
            fill (g, rf, accent.withAlpha (hovered ? 0.2f : 0.12f), 7.0f);
            outline (g, rf, accent.withAlpha (hovered ? 0.8f : 0.5f), 7.0f);
        }
        else if (hovered)
        {
            fill (g, rf, p.controlHover, 7.0f);
        }
        juce::Colour iconColour = p.textSecondary, labelColour = p.textSecondary;
        if (active)
            iconColour = labelColour = accent.interpolatedWith (juce::Colours::white, 0.2f);
        else if (accentStyle)
            iconColour = accent, labelColour = p.textPrimary;
        else if (hovered)
            iconColour = accent, labelColour = p.textPrimary;
        const int tw = withLabel ? width (label, 11.5f) : 0;
        // Icon (13), gap (6) and label are centred as one group. With a label of 51 px and the
        // centre at 100, the icon starts at 65 and the text at 84, ending at 135. Without a label,
        // half the icon's width is subtracted instead.
        const float ix = withLabel ? (float) r.getCentreX() - (float) (tw + 19) / 2.0f : (float) r.getCentreX() - 6.5f;
        icon (g, iconNumber, { ix, (float) r.getCentreY() - 6.5f, 13.0f, 13.0f }, iconColour, 1.9f);
        if (withLabel)
            text (g, label, { juce::roundToInt (ix) + 19, r.getY(), tw + 6, r.getHeight() }, 11.5f, labelColour);
    };
    headerButton (L.fileButton, 2, TRANS ("File"), p.accentCyan, false, hoverTarget == 2, false, true);
    // Below 29 px of width the label is dropped and the icon stands alone in the middle; the File
    // button keeps its label at any width.
    headerButton (L.audioButton, 38, TRANS ("Audio"), p.accentCyan, false, hoverTarget == 16, false,
                  L.audioButton.getWidth() >= 29);
    headerButton (L.assistantButton, 1, TRANS ("AI Assistant"), p.catViolet, inputs.assistantVisible,
                  hoverTarget == 25, true, L.assistantButton.getWidth() >= 29);

    auto iconColour = [&] (bool hovered) { return hovered ? p.textPrimary : p.textSecondary; };
    if (visible (g, L.themeButton))
    {
        const bool hovered = hoverTarget == 8;
        if (hovered)
            fill (g, L.themeButton.toFloat(), p.controlHover, 7.0f);
        const auto inner = L.themeButton.toFloat().reduced (6.0f, 6.5f);
        // The first icon is a square as high as the inner area and sits at its left; the second,
        // 10 px wide, ends at the inner area's right edge.
        icon (g, 84, inner.withWidth (inner.getHeight()), iconColour (hovered), 1.9f);
        icon (g, 8, juce::Rectangle<float> (10.0f, 10.0f).withCentre ({ inner.getRight() - 5.0f, inner.getCentreY() }),
              iconColour (hovered), 1.9f);
    }
    // The badge reaches 5 px above and to the right of the button, so the test uses a larger
    // rectangle; otherwise a repaint of just that rim would leave the badge undrawn.
    if (visible (g, L.notificationsButton.expanded (6)))
    {
        const auto r = L.notificationsButton;
        const bool hovered = hoverTarget == 15;
        auto c = iconColour (hovered);
        // The shown state comes before hover, so the button keeps its sky tint while the pointer
        // is on it.
        if (paintState.notificationsShown)
        {
            fill (g, r.toFloat(), p.sky.withAlpha (0.16f), 7.0f);
            c = p.sky.brighter (0.3f);
        }
        else if (hovered)
        {
            fill (g, r.toFloat(), p.controlHover, 7.0f);
        }
        icon (g, 142, centred (r, 14.0f), c, 1.9f);
        const int unread = paintState.unreadNotifications;
        if (unread > 0)
        {
            const juce::String count = unread >= 10 ? juce::String ("9+") : juce::String (unread);
            // At least as wide as it is high, so with a radius of 8 a single digit sits in a
            // circle. The right edge is fixed 5 px past the button, so a wider count such as "9+"
            // grows to the left.
            const int bw = juce::jmax (16, width (count, 10.0f) + 8);
            const juce::Rectangle<int> badge (r.getRight() + 5 - bw, r.getY() - 5, bw, 16);
            fill (g, badge.toFloat(), juce::Colour (0xFFEF4444), 8.0f);
            text (g, count, badge, 10.0f, juce::Colours::white, juce::Justification::centred);
        }
    }
    if (visible (g, L.settingsButton))
    {
        const bool hovered = hoverTarget == 3;
        if (hovered)
            fill (g, L.settingsButton.toFloat(), p.controlHover, 7.0f);
        icon (g, 3, L.settingsButton.toFloat().reduced (6.5f), iconColour (hovered), 1.9f);
    }
}

void LarimonAudioProcessorEditor::paintWindowButtons (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& L = layout;
    const int rowH = L.headerBar.getHeight();
    const int clusterX = L.pinButton.getX();
    // Drawn midway between the two buttons: a right edge at 800 and a left edge at 812 give x =
    // 806. An empty rectangle on either side would make that middle meaningless, hence both tests.
    if (! L.notificationsButton.isEmpty() && ! L.pinButton.isEmpty())
    {
        g.setColour (p.sectionBorder);
        g.fillRect ((L.notificationsButton.getRight() + clusterX) / 2, 10, 1, juce::jmax (0, rowH - 20));
    }
    auto plain = [&] (juce::Rectangle<int> r, int iconNumber, float inset, bool hovered) {
        if (! visible (g, r))
            return;
        if (hovered)
            fill (g, r.toFloat(), p.controlHover, 7.0f);
        icon (g, iconNumber, r.toFloat().reduced (inset), hovered ? p.textPrimary : p.textSecondary, 1.9f);
    };
    if (visible (g, L.pinButton))
    {
        const bool hovered = hoverTarget == 26;
        // Pinned, the button gets a solid red box whose hover is a lighter red; unpinned, it
        // shares the look of its neighbours through plain.
        if (alwaysOnTop)
        {
            const auto f = hovered ? p.accentRed.brighter (0.12f) : p.accentRed;
            box (g, L.pinButton, f, f.brighter (0.25f), 7.0f);
            icon (g, 89, L.pinButton.toFloat().reduced (7.0f), p.onAccent, 1.9f);
        }
        else
        {
            plain (L.pinButton, 89, 7.0f, hovered);
        }
    }
    plain (L.compactModeButton, 152, 6.5f, hoverTarget == 27);
    plain (L.minimiseButton, 5, 7.5f, hoverTarget == 6);
    if (visible (g, L.closeButton))
    {
        const bool hovered = hoverTarget == 7;
        if (hovered)
            fill (g, L.closeButton.toFloat(), p.accentRed.withAlpha (0.88f), 7.0f);
        // The icon changes colour together with the fill, so it stays readable on the red hover
        // background.
        icon (g, 7, L.closeButton.toFloat().reduced (7.5f), hovered ? p.onAccent : p.textSecondary, 1.9f);
    }
}

//==================================================================== key row
void LarimonAudioProcessorEditor::paintKeyRow (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& L = layout;
    // The legends stick out 7 px above the cells, so the test is 8 px taller on both sides than
    // the row.
    if (! visible (g, L.keyRow.expanded (0, 8)))
        return;
    const bool dark = p.isDark;
    const bool singer = mainwindow::findActiveSinger (processor) != nullptr;
    // Skips empty cells but does no clip test of its own; the row's test above is enough to avoid
    // needless work.
    auto cell = [&] (juce::Rectangle<int> r, const juce::String& legend, int iconNumber, juce::Colour c, bool withLegend) {
        if (r.isEmpty())
            return;
        sectionCard (g, p, r);
        if (withLegend)
            legendPill (g, p, r, legend, iconNumber, c);
    };
    cell (L.presetCell, TRANS ("Preset"), 36, p.accentCyan, true);
    cell (L.keyCell, TRANS ("Key for Tune"), 11, p.accentGreen, true);
    // With an active singer the card is still drawn, but without its legend.
    cell (L.musicKeyCell, TRANS ("Change music key"), 11, p.caution, ! singer);

    // The preset cell's own button comes with the preset part; until then the current preset's name.
    if (L.presetButton.isEmpty() && ! L.presetCell.isEmpty() && presetCombo.getBounds().isEmpty())
        if (auto* preset = processor.parameters.getRawParameterValue (ParamIDs::STUDIO_PRESET))
        {
            const auto inner = L.presetCell.reduced (14, 10);
            box (g, inner, p.comboBg, p.comboBorder, 7.0f);
            text (g, mainwindow::builtInPresetName ((int) preset->load()), inner.reduced (10, 0), 11.5f, p.textPrimary);
        }

    if (visible (g, L.saveButton))
    {
        const auto r = L.saveButton.toFloat().reduced (0.5f);
        // The radius follows the height so that low buttons do not turn into pills: a 22 px button
        // leaves 21 px after the inset, giving 0.32 * 20 = 6.4, under the cap of 8.
        const float radius = juce::jmin (8.0f, 0.32f * (r.getHeight() - 1.0f));
        const auto f = hoverTarget == 17 ? p.accentBlue.brighter (0.15f) : p.accentBlue;
        fill (g, r, f, radius);
        g.setColour (f.brighter (0.25f));
        g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
        // Up to 32 px there is no room for the label, which starts 23 px in, so the icon is
        // centred alone.
        if (L.saveButton.getWidth() <= 32)
        {
            icon (g, 100, centred (L.saveButton, 13.0f), p.onAccent, 1.8f);
        }
        else
        {
            icon (g, 100, { r.getX() + 7.0f, r.getCentreY() - 6.0f, 12.0f, 12.0f }, p.onAccent, 1.8f);
            text (g, TRANS ("Save"), L.saveButton.withTrimmedLeft (23).withTrimmedRight (6), 10.5f, p.onAccent);
        }
    }

    if (visible (g, L.detectedKeyChip))
    {
        // Read once into a local, so that the box, icon and text agree within one paint even if
        // the meter changes meanwhile.
        const bool voiced = processor.meters.pitchHz.load() > 75.0f;
        const auto r = L.detectedKeyChip;
        if (voiced)
            box (g, r, p.accentGreen.withAlpha (0.14f), p.accentGreen.withAlpha (0.55f), 7.0f);
        else
            box (g, r, p.comboBg, p.comboBorder, 7.0f);
        icon (g, 11, { (float) r.getX() + 8.0f, (float) r.getCentreY() - 6.5f, 13.0f, 13.0f },
              voiced ? p.accentGreen : p.textMuted, 1.9f);
        text (g, "--", r.withTrimmedLeft (24).withTrimmedRight (6), 11.5f, voiced ? p.accentGreen : p.textSecondary);
    }

    if (visible (g, L.aiKeyButton))
    {
        const auto r = L.aiKeyButton;
        const bool hovered = hoverTarget == 1;
        // Active and hovered combine here: hover raises the active fill from 0.26 to 0.34, while
        // the outline of an active button does not react to hover.
        const auto f = aiKeyActive ? p.emerald.withAlpha (hovered ? 0.34f : 0.26f)
                                   : (hovered ? p.controlHover : p.sectionBg);
        const auto o = aiKeyActive ? p.mint.withAlpha (0.85f) : (hovered ? p.emerald.withAlpha (0.6f) : p.comboBorder);
        box (g, r, f, o, 5.5f);
        const auto ic = aiKeyActive || hovered ? p.mint : p.textSecondary;
        const auto tc = aiKeyActive ? p.okText : (hovered ? p.mint : p.textSecondary);
        icon (g, 1, { (float) r.getX() + 7.0f, (float) r.getCentreY() - 6.0f, 12.0f, 12.0f }, ic, 1.8f);
        text (g, TRANS ("AI Key"), r.withTrimmedLeft (23).withTrimmedRight (5), 10.5f, tc);
    }

    // The glow around an active selector extends 3 px beyond it, so the clip test does too.
    if (visible (g, L.keySelector.expanded (3)))
    {
        const auto r = L.keySelector;
        // The glow goes under the box, which then covers all of it but the 3 px rim when the box
        // colour is opaque.
        if (aiKeyActive)
            fill (g, r.toFloat().expanded (3.0f), p.emerald.withAlpha (0.12f), 9.5f);
        const auto f = aiKeyActive ? p.comboBg.interpolatedWith (p.emerald, dark ? 0.28f : 0.18f) : p.comboBg;
        box (g, r, f, aiKeyActive ? p.emerald.withAlpha (0.55f) : p.comboBorder, 7.0f);
        // Combo ids start at 1, so id 1 is index 0. JUCE returns 0 when nothing is selected: the
        // scale is then held at 0, while the key is passed on as -1.
        const auto keyText = effectchoices::keyName (keyCombo.getSelectedId() - 1,
                                                     juce::jmax (0, scaleCombo.getSelectedId() - 1));
        text (g, keyText, r.withTrimmedLeft (10).withTrimmedRight (24), 12.0f, aiKeyActive ? p.okText : p.textPrimary);
        icon (g, 8, { (float) r.getRight() - 20.0f, (float) r.getCentreY() - 6.0f, 12.0f, 12.0f },
              aiKeyActive ? p.mint : p.textSecondary, 1.8f);
    }

    // A label, if given, replaces the icon, so the icon number of the "M/m" button has no effect.
    auto small = [&] (juce::Rectangle<int> r, int iconNumber, const juce::String& label) {
        if (! visible (g, r))
            return;
        box (g, r, p.comboBg, p.comboBorder, 6.0f);
        if (label.isNotEmpty())
            text (g, label, r, 11.0f, p.textPrimary, juce::Justification::centred);
        else
            icon (g, iconNumber, r.toFloat().reduced (6.5f), p.textPrimary, 2.0f);
    };
    small (L.keyDownButton, 5, {});
    small (L.keyUpButton, 6, {});
    small (L.scaleToggleButton, 0, "M/m");
    paintMusicKeyGroup (g);

    if (visible (g, L.tuneShortcutButton))
    {
        const bool hovered = hoverTarget == 20;
        box (g, L.tuneShortcutButton, hovered ? p.controlHover : p.comboBg,
             hovered ? p.accentGreen.withAlpha (0.7f) : p.comboBorder, 6.0f);
        icon (g, 59, centred (L.tuneShortcutButton, 14.0f), hovered ? p.accentGreen : p.textPrimary, 1.9f);
    }
}

void LarimonAudioProcessorEditor::paintMusicKeyGroup (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& L = layout;
    // Only the span from one button to the other is tested, so musicKeyValue has to lie inside it;
    // a value box placed outside would miss its own repaints.
    const auto group = L.musicKeyDownButton.getUnion (L.musicKeyUpButton);
    if (! visible (g, group))
        return;
    const bool through = processor.blockStatus.transposeApplies.load();
    const int t = (int) paramValue (processor, ParamIDs::MUSIC_TRANSPOSE, 0.0f);
    const bool shifted = through && t != 0;
    // The whole group is dimmed through a layer while the transposition does not apply. Each begin
    // needs its matching end at the bottom, so no return may be added in between.
    if (! through)
        g.beginTransparencyLayer (0.45f);
    for (auto [r, n] : { std::pair { L.musicKeyDownButton, 5 }, std::pair { L.musicKeyUpButton, 6 } })
        if (! r.isEmpty())
        {
            box (g, r, p.comboBg, p.comboBorder, 6.0f);
            icon (g, n, r.toFloat().reduced (6.5f), p.textPrimary, 2.0f);
        }
    const auto v = L.musicKeyValue;
    if (! v.isEmpty())
    {
        if (shifted)
            box (g, v, p.caution.withAlpha (0.14f), p.caution.withAlpha (0.75f), 7.0f);
        else
            box (g, v, p.comboBg, p.comboBorder, 7.0f);
        const int scaleId = scaleCombo.getSelectedId();
        juce::String name;
        // For these two scale ids no key name is worked out and a fixed text is shown, whatever
        // the key combo holds.
        if (scaleId == 3 || scaleId == 6)
            name = TRANS ("Original key");
        else
            name = effectchoices::keyName (keyCombo.getSelectedId() - 1 - (through ? t : 0), juce::jmax (0, scaleId - 1));
        const juce::String shift = shifted ? halfStepText (t) : juce::String();
        const auto inner = v.reduced (8, 0);
        const int shiftW = shifted ? width (shift, 12.0f) + 6 : 0;
        // The shift text keeps its full width and the name takes what is left. In 100 px with a
        // shift part of 32, a name of 80 px is cut to 68, and both together still sit centred in
        // the box.
        const int nameW = juce::jmin (width (name, 11.5f), inner.getWidth() - shiftW);
        const int x = inner.getCentreX() - (nameW + shiftW) / 2;
        text (g, name, { x, v.getY(), nameW, v.getHeight() }, 11.5f, p.textPrimary, juce::Justification::centred);
        if (shifted)
            text (g, shift, { x + nameW, v.getY(), shiftW, v.getHeight() }, 12.0f, p.warnText,
                  juce::Justification::centredRight);
    }
    // Uses the same local as the begin above; reading the status again could give another answer
    // and leave the layer unbalanced.
    if (! through)
        g.endTransparencyLayer();
}
