// The take editor's regions: the "Adjust region" chip, the region overlay and the region panel.

#include "takes/editor/ui/TakeEditor.h"

#include "I18n.h"
#include "takes/editor/BackingRenderState.h"
#include "takes/editor/ui/RegionPanel.h"
#include "ui/TextMeasure.h"

#include <cmath>

namespace
{
juce::Font regionFont (float h) { return juce::Font (h, juce::Font::bold); }
} // namespace

juce::Rectangle<int> TakeEditor::regionChipBounds() const
{
    const auto silence = silenceChipBounds();
    if (silence.isEmpty())
        return {};
    const int w = textmeasure::width (TRANS ("Adjust region"), regionFont (12.5f)) + 49;
    juce::Rectangle<int> chip (silence.getRight() + 8, silence.getY(), w, silence.getHeight());
    if (chip.getRight() > layout.content.getRight() - 4)
        chip.setX (silence.getX() - 8 - w);
    return chip;
}

void TakeEditor::paintRegionChip (juce::Graphics& g)
{
    const auto chip = regionChipBounds();
    if (chip.isEmpty())
        return;
    const auto& pal = lookAndFeel.palette;
    g.setColour (pal.accentBlue.withMultipliedAlpha (hoverZone == TakeEditorLayout::regionChip ? 1.0f : 0.9f));
    g.fillRoundedRectangle (chip.toFloat(), 7.0f);
    drawChipLabel (g, chip.withTrimmedLeft (14), 132, pal.onAccent, TRANS ("Adjust region"), pal.onAccent);
}

juce::StringArray TakeEditor::regionLabelLines (const TakeEdit::Region& r, float spanWidth)
{
    juce::StringArray parts;
    if (r.voiceDb != 0.0f)
        parts.add (TRANS ("Voice") + " " + formatDb (r.voiceDb));
    if (r.musicDb != 0.0f)
        parts.add (TRANS ("Music") + " " + formatDb (r.musicDb));
    const auto send = [] (float v) { return juce::String ((int) std::lround (v)) + " %"; };
    if (r.reverbSend > 0.0f)
        parts.add (TRANS ("Reverb") + " " + send (r.reverbSend));
    if (r.echoSend > 0.0f)
        parts.add (TRANS ("Echo") + " " + send (r.echoSend));
    if (parts.isEmpty())
        return {};
    const auto font = regionFont (10.5f);
    const auto joined = parts.joinIntoString (textmeasure::separator());
    if (spanWidth >= (float) textmeasure::width (joined, font) + 10.0f)
        return juce::StringArray (joined);
    int widest = 0;
    for (const auto& p : parts)
        widest = juce::jmax (widest, textmeasure::width (p, font));
    if (spanWidth >= (float) widest + 10.0f)
        return parts;
    return {};
}

void TakeEditor::paintRegions (juce::Graphics& g, float top, float bottom)
{
    const auto& pal = lookAndFeel.palette;
    const auto area = layout.content.toFloat();
    const double v0 = timeView.viewStart(), v1 = v0 + visibleSeconds();
    for (const auto& r : document.edit().regions)
    {
        if (r.end < v0 || r.start > v1)
            continue;
        const auto colour = r.reverbSend > 0.0f || r.echoSend > 0.0f ? pal.accentAmber : pal.accentCyan;
        const float x0 = timeToX (r.start), x1 = juce::jmax (x0 + 1.5f, timeToX (r.end));
        const float a = juce::jmax (area.getX() - 2.0f, x0), b = juce::jmin (area.getRight() + 2.0f, x1);
        if (b <= a)
            continue;
        g.setColour (colour.withAlpha ((juce::uint8) 18));
        g.fillRect (juce::Rectangle<float> (a, top, b - a, bottom - top));
        g.setColour (colour.withAlpha ((juce::uint8) 140));
        g.fillRect (juce::Rectangle<float> (x0, top, 1.0f, bottom - top));
        g.fillRect (juce::Rectangle<float> (x1 - 1.0f, top, 1.0f, bottom - top));

        const auto lines = regionLabelLines (r, b - a);
        const float boxHeight = lines.isEmpty() ? 8.0f : (float) lines.size() * 13.0f + 6.0f;
        const juce::Rectangle<float> box (a, bottom - 22.0f - boxHeight, b - a, boxHeight);
        g.setColour (colour.withAlpha ((juce::uint8) 71));
        g.fillRect (box);
        g.setColour (pal.textPrimary);
        g.setFont (regionFont (10.5f));
        for (int i = 0; i < lines.size(); ++i)
            g.drawText (lines[i], juce::Rectangle<float> (a, box.getY() + 3.0f + 13.0f * (float) i, b - a, 13.0f),
                        juce::Justification::centred, false);
    }
}

RegionPanel* TakeEditor::getRegionPanel() const
{
    auto* box = regionBox.getComponent();
    if (box == nullptr)
        return nullptr;
    for (auto* child : box->getChildren())
        if (auto* panel = dynamic_cast<RegionPanel*> (child))
            return panel;
    return nullptr;
}

void TakeEditor::openRegionPanel()
{
    if (! timeView.hasSelection() || takeAudio == nullptr)
        return;
    TakeEdit::Region region;
    region.start = timeView.selectionStart;
    region.end = timeView.selectionEnd;
    const double middle = 0.5 * (region.start + region.end);
    for (const auto& r : edit().regions)
    {
        if (middle >= r.start && middle < r.end)
        {
            region.voiceDb = r.voiceDb;
            region.musicDb = r.musicDb;
            region.reverbSend = r.reverbSend;
            region.echoSend = r.echoSend;
            break;
        }
    }
    const auto note = hasDryVoice()
                          ? juce::String()
                          : TRANS ("Reverb and Echo need Vocal (dry).wav: takes recorded with Audio Rec [4] (all four files, the default).");
    auto panel = std::make_unique<RegionPanel> (lookAndFeel, region, note);
    auto* shown = panel.get();
    // The editor can close while the box is open: everything below goes through a safe pointer.
    const juce::Component::SafePointer<TakeEditor> self (this);
    panel->onBeforeChange = [self] {
        if (auto* e = self.getComponent())
            e->pushUndo();
    };
    panel->onRegionChanged = [self] (const TakeEdit::Region& changed) {
        if (auto* e = self.getComponent())
        {
            e->edit().setRegion (changed);
            e->editsChanged();
        }
    };
    panel->onClear = [self, shown, start = region.start, end = region.end] {
        if (auto* e = self.getComponent())
        {
            e->pushUndo();
            TakeEdit::Region cleared;
            cleared.start = start;
            cleared.end = end;
            e->edit().setRegion (cleared);
            e->editsChanged();
        }
        if (auto* box = shown->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    };
    if (auto* old = regionBox.getComponent())
        old->dismiss();
    regionBox = &juce::CallOutBox::launchAsynchronously (std::move (panel), localAreaToGlobal (regionChipBounds()), nullptr);
}
