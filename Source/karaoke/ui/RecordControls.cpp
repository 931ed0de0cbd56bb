// The karaoke window's recording control: record/stop with the take's time, the tracks-per-take
// cell and its menu, the video cell and the recordings cell.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/SongPanelDrawing.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "takes/FormatDuration.h"
#include "ui/Icons.h"
#include "ui/TextFunctions.h"

#include <cmath>

using KContent = KaraokeWindow::Content;

namespace
{
// One entry of the tracks menu: its label, its icon number and the set of files it records as a
// bit mask.
struct KaraokeStemChoice
{
    const char* text;
    int icon, mask;
};

// Comparing labels with masks gives the bits: 1 is the mix, 2 the processed vocal, 8 the backing
// and 4 the dry vocal, so the third choice is 1 + 2 + 8 = 11. Position matters: index + 1 serves
// as the menu id, the choice number and the number of files, so reordering or inserting entries
// affects all three.
constexpr KaraokeStemChoice stemChoices[] = {
    { "[1]  Mix only [What the audience hears: voice + music. Enough for most people]", 11, 1 },
    { "[2]  Mix + Vocal (processed) [Adds your effected voice alone, for video editing]", 0, 3 },
    { "[3]  Mix + Vocal (processed) + Backing [Voice and music apart: balance them, silence noise in the voice when you edit the take]", 36, 11 },
    { "[4]  All 4 files: + Vocal (dry) [Everything in [3] plus the raw mic, to re-mix later in a DAW]", 16, 15 },
};

// Calls one of the window's callbacks, picked by a pointer to member. A null parent, a parent of
// another type or an unset callback makes the call do nothing.
void callKaraokeWindow (juce::Component* parent, std::function<void()> KaraokeWindow::* callback)
{
    if (auto* window = dynamic_cast<KaraokeWindow*> (parent); window != nullptr && window->*callback)
        (window->*callback)();
}
} // namespace

// Returns the 1-based menu choice for a mask, or 0 when no choice matches. Masking with 14 drops
// unknown bits and the mix bit is then forced on, so 0 becomes 1 (choice 1), 10 becomes 11 (choice
// 3), and 5 stays 5 and gives 0.
int tracksPerTakeChoice (int stemMask)
{
    const int mask = (stemMask & 14) | 1;
    for (int i = 0; i < 4; ++i)
        if (stemChoices[i].mask == mask)
            return i + 1;
    return 0;
}

// A matching choice number can be returned directly because the masks 1, 3, 11 and 15 have exactly
// 1, 2, 3 and 4 bits set. Other combinations are counted bit by bit: 5 gives 2 and 7 gives 3.
int takeTrackCount (int stemMask)
{
    if (const int choice = tracksPerTakeChoice (stemMask); choice > 0)
        return choice;
    int bits = 0;
    for (int m = (stemMask & 14) | 1; m != 0; m >>= 1)
        bits += m & 1;
    return bits;
}

juce::String KContent::recordButtonText() const
{
    const auto& r = processor.recorder;
    if (! r.recording.load())
        return TRANS ("Audio Rec");
    // The time comes from samples written, not from a clock: 96000 samples at 48000 Hz are 2
    // seconds. A rate of zero shows zero seconds instead of dividing by it.
    const double rate = r.sampleRate.load();
    const double seconds = rate > 0.0 ? (double) r.samplesWritten.load() / rate : 0.0;
    return TRANS ("Stop") + " " + formatDuration (seconds, false);
}

// The 158 px cover the two 36 px cells, the 44 px tracks cell and the 36 px before the label (12
// margin, 16 icon, 8 gap), which makes 152, plus 6 px to spare. The width follows the label, so it
// differs between idle and recording. Change it together with the layout in paintRecordControls.
int KContent::recordControlsWidth() const
{
    return ceilTextWidth (juce::Font (13.0f, juce::Font::bold), recordButtonText()) + 158;
}

void KContent::paintRecordControls (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto& pal = palette();
    const bool rec = processor.recorder.recording.load();
    auto rest = area;
    // The cells are cut from the right, each limited to the width still left, so a narrow area
    // yields smaller or empty cells rather than negative ones.
    const auto cellR = rest.removeFromRight (juce::jmin (rest.getWidth(), 36));
    const auto cellV = rest.removeFromRight (juce::jmin (rest.getWidth(), 36));
    const auto main = rest;
    // The tracks cell is the right end of the main part and is not cut out of it. The label is
    // drawn into the same rectangle, and only the width reserved by recordControlsWidth keeps the
    // two apart.
    const auto cellT = main.withLeft (juce::jmax (main.getX(), main.getRight() - 44));
    const bool hovering = area.contains (mousePos), overT = cellT.contains (mousePos);
    const bool overV = cellV.contains (mousePos), overR = cellR.contains (mousePos);
    const auto af = area.toFloat();

    {
        // The rounded clip keeps the square cell fills inside the corners. It ends with this block
        // because the recording glow below reaches outside the area.
        juce::Graphics::ScopedSaveState save (g);
        juce::Path clip;
        clip.addRoundedRectangle (af, 8.0f);
        g.reduceClipRegion (clip);
        g.setColour (rec ? pal.danger : hovering ? pal.controlHover : pal.comboBg);
        g.fillRect (area);
        if (rec && hovering)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
            g.fillRect (overT ? cellT : area);
        }
        for (const auto& [cell, over] : { std::pair { cellV, overV }, std::pair { cellR, overR } })
        {
            g.setColour (pal.comboBg);
            g.fillRect (cell);
            g.setColour (pal.textPrimary.withAlpha (over ? 0.16f : 0.09f));
            g.fillRect (cell);
            g.setColour (pal.danger.withAlpha (rec ? 0.9f : 0.5f));
            g.fillRect (cell.getX(), cell.getY(), 1, cell.getHeight());
        }
    }
    if (rec)
    {
        // The glow's opacity swings between 0.15 and 0.30, with one cycle taking about 1.57
        // seconds (2 pi / 0.004 ms).
        const double m = juce::Time::getMillisecondCounterHiRes();
        g.setColour (pal.danger.withAlpha ((float) ((std::sin (m * 0.004) * 0.5 + 0.5) * 0.15 + 0.15)));
        g.drawRoundedRectangle (af.expanded (1.5f), 9.5f, 2.0f);
    }
    g.setColour (pal.danger.withAlpha (rec ? 1.0f : hovering ? 0.85f : 0.55f));
    g.drawRoundedRectangle (af.reduced (0.5f), 8.0f, 1.2f);

    const juce::Rectangle<float> icon ((float) area.getX() + 12.0f, (float) area.getCentreY() - 8.0f, 16.0f, 16.0f);
    StudioIcons::drawIcon (g, 34, icon, rec ? pal.onAccent : pal.danger, 2.0f);
    g.setColour (rec ? pal.onAccent : pal.textPrimary);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    const int labelX = (int) icon.getRight() + 8;
    g.drawText (recordButtonText(), main.withLeft (juce::jmin (labelX, main.getRight())), juce::Justification::centredLeft, true);

    // The badge is centred in the left 22 px of the tracks cell and the chevron in the right 22
    // px.
    const auto badge = juce::Rectangle<float> (20.0f, 18.0f).withCentre (cellT.withWidth (juce::jmin (22, cellT.getWidth())).toFloat().getCentre());
    g.setColour (rec ? juce::Colours::white.withAlpha ((juce::uint8) 0x2e) : pal.danger.withAlpha ((juce::uint8) 0x1f));
    g.fillRoundedRectangle (badge, 5.0f);
    g.setColour (rec ? juce::Colours::white : pal.danger.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (badge.reduced (0.5f), 5.0f, 1.0f);
    g.setColour (rec ? pal.onAccent : pal.danger);
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.drawText (juce::String (takeTrackCount (processor.getRecordStems())), badge, juce::Justification::centred, false);
    const auto chevronCell = cellT.withLeft (juce::jmax (cellT.getX(), cellT.getRight() - 22)).toFloat();
    StudioIcons::drawIcon (g, 8, juce::Rectangle<float> (11.0f, 11.0f).withCentre (chevronCell.getCentre().translated (-2.0f, 0.0f)),
                           (rec ? pal.onAccent : pal.textPrimary).withAlpha (overT ? (juce::uint8) 0xff : (juce::uint8) 0xb2), 2.0f);
    StudioIcons::drawIcon (g, 99, juce::Rectangle<float> (16.0f, 16.0f).withCentre (cellV.toFloat().getCentre()),
                           overV ? pal.textPrimary : pal.textSecondary, 1.8f);
    StudioIcons::drawIcon (g, 2, juce::Rectangle<float> (15.0f, 15.0f).withCentre (cellR.toFloat().getCentre()),
                           overR ? pal.textPrimary : pal.textSecondary, 1.9f);

    // The whole control toggles recording. The cells lie inside this area and register their own
    // actions after it, so keep this one first.
    addHotspot (area, [this] {
        callKaraokeWindow (getParentComponent(), &KaraokeWindow::onRecordToggle);
        repaint (songPanelBounds);
    });
    addHotspot (cellT, [this, cellT] { tracksPerTakeMenu (cellT); });
    addHotspot (cellV, [this] { callKaraokeWindow (getParentComponent(), &KaraokeWindow::onMakeVideo); },
                TRANS ("Make a video from the take you just sang"));
    addHotspot (cellR, [this] { callKaraokeWindow (getParentComponent(), &KaraokeWindow::onOpenRecordings); },
                TRANS ("Recordings: listen, edit, make a video"));
}

// During a recording the choices are listed but disabled. A mask that matches no choice gives 0
// here, which leaves them all unticked.
juce::PopupMenu KContent::tracksPerTakeItems()
{
    const bool rec = processor.recorder.recording.load();
    const int current = tracksPerTakeChoice (processor.getRecordStems());
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader (TRANS ("Tracks per take"));
    for (int i = 0; i < 4; ++i)
        StudioIcons::addMenuItem (menu, i + 1, TRANS (stemChoices[i].text), stemChoices[i].icon, ! rec, current == i + 1);
    return menu;
}

void KContent::tracksPerTakeMenu (juce::Rectangle<int> area)
{
    tracksPerTakeItems().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (area)),
                        [safe = juce::Component::SafePointer<Content> (this)] (int choice) {
                            if (safe != nullptr)
                                safe->tracksPerTakeChosen (choice);
                        });
}

void KContent::tracksPerTakeChosen (int choice)
{
    // Dismissing the menu reports 0, which is ignored here. Recording is checked again because it
    // may have started while the menu was open.
    if (choice < 1 || choice > 4 || processor.recorder.recording.load())
        return;
    processor.setRecordStems (stemChoices[choice - 1].mask);
    repaint (songPanelBounds);
}
