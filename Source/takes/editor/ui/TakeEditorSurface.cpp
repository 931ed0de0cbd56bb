// The take editor's layout pass, hit zones, hover and its drawn surface.

#include "takes/editor/ui/TakeEditor.h"
#include "takes/editor/ui/PitchEditorView.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/editor/TakeEditGestures.h"
#include "takes/editor/TakeExport.h"
#include "takes/editor/ui/MasterPanel.h"
#include "takes/editor/ui/TakeVoicePanel.h"
#include "takes/export/ExportFormats.h"
#include "takes/ui/RecordingsBrowser.h"
#include "ui/Icons.h"
#include "ui/OnAirStrip.h"
#include "ui/TextMeasure.h"

namespace
{
const char* const tabLabels[] = { NEEDS_TRANS ("Waveform"), NEEDS_TRANS ("Pitch (fix notes)"), NEEDS_TRANS ("Voice (change preset)"),
                                  NEEDS_TRANS ("Song colour & music") };

juce::Font editorBold (float h) { return juce::Font (h, juce::Font::bold); }
// The target button's text: 12 from its left, the chevron's 30 at its right.
constexpr int targetTextInset = 12 + 30 + 4;
} // namespace

const char* TakeEditor::tabLabel (int m)
{
    return tabLabels[juce::jlimit (0, 3, m)];
}

TakeEditorLayout::Widths TakeEditor::chipWidths() const
{
    const auto w = [] (const char* text) { return RecordingsBrowser::chipWidthFor (TRANS (text)); };
    TakeEditorLayout::Widths c;
    c.recordings = w (NEEDS_TRANS ("Recordings"));
    c.cleanNoise = w (NEEDS_TRANS ("Clean noise"));
    c.autoTidy = w (NEEDS_TRANS ("Auto tidy"));
    c.reset = w (NEEDS_TRANS ("Reset"));
    c.waveformTab = w (tabLabels[0]);
    c.pitchTab = w (tabLabels[1]);
    c.voiceTab = w (tabLabels[2]);
    c.masterTab = w (tabLabels[3]);
    c.makeVideo = w (NEEDS_TRANS ("Make a video"));
    c.exportText = w (NEEDS_TRANS ("Export"));
    c.cancel = w (NEEDS_TRANS ("Cancel"));
    c.loudnessLabel = textmeasure::width (TRANS ("Even out the loudness to"), editorBold (13.0f));
    for (const auto& t : takeexport::loudnessTargets)
        c.loudnessTarget = juce::jmax (c.loudnessTarget, textmeasure::width (takeexport::loudnessTargetText (t.lufs), editorBold (12.5f))
                                                             + targetTextInset);
    return c;
}

void TakeEditor::resized()
{
    layout = TakeEditorLayout::make (getWidth(), getHeight(), mode, lineCount(), chipWidths());
    timeView.setArea (layout.content.getX(), layout.content.getWidth());
    timeView.setTakeLength (takeLength());
    for (int m = pitchMode; m <= masterMode; ++m)
    {
        auto& child = modeChild (m);
        child.setBounds (layout.content);
        child.setVisible (mode == m);
    }
    if (masterPanel != nullptr)
        placeInScroller (panelScrollers[1], *masterPanel, TakeEditorLayout::masterPanelHeight);
    if (takeVoicePanel != nullptr)
        placeInScroller (panelScrollers[0], *takeVoicePanel, TakeEditorLayout::voicePanelHeight);
    for (int i = 0; i < 2; ++i)
    {
        auto& s = lineGainSliders[(size_t) i];
        s.setBounds (layout.lineSliders[i]);
        s.setVisible (mode == waveformMode && i < lineCount() && ! layout.lineSliders[i].isEmpty());
    }
    if (pitchPanel != nullptr)
    {
        pitchPanel->setBounds (modeChild (pitchMode).getLocalBounds());
        // The overview bar spans the roll, so that its marks and clicks meet the notes' times.
        if (mode == pitchMode)
            layout = TakeEditorLayout::make (getWidth(), getHeight(), mode, lineCount(), chipWidths(),
                                             getLocalArea (pitchPanel.get(), pitchPanel->rollArea()));
    }
    voiceStatusLabel.setBounds (modeChild (voiceMode).getLocalBounds().reduced (12));
    previewVolume.setBounds (layout.volumeSlider);
    onAirStrip->setBounds (layout.strip);
}

void TakeEditor::placeInScroller (juce::Viewport& scroller, juce::Component& panel, int panelHeight)
{
    const auto area = scroller.getParentComponent() != nullptr ? scroller.getParentComponent()->getLocalBounds()
                                                                  : juce::Rectangle<int>();
    scroller.setBounds (area);
    const bool scrolls = area.getHeight() < panelHeight;
    panel.setSize (juce::jmax (0, area.getWidth() - (scrolls ? scroller.getScrollBarThickness() : 0)),
                   juce::jmax (area.getHeight(), panelHeight));
}

TakeEditorLayout::Marks TakeEditor::hitMarks() const
{
    TakeEditorLayout::Marks m;
    const double L = takeLength();
    m.takeLength = L;
    m.exporting = exporting;
    const auto& e = currentEdit();
    const double start = juce::jlimit (0.0, L, e.in);
    const double end = e.effectiveOut (L);
    m.inX = timeToX (start);
    m.outX = timeToX (end);
    m.fadeInX = timeToX (start + e.fadeIn);
    m.fadeOutX = timeToX (end - e.fadeOut);
    m.hasSelection = timeView.hasSelection();
    m.selectionStartX = timeToX (timeView.selectionStart);
    m.selectionEndX = timeToX (timeView.selectionEnd);
    m.silenceChip = silenceChipBounds();
    m.regionChip = regionChipBounds();
    m.otherTakesChip = otherTakesChipBounds();
    return m;
}

int TakeEditor::hitTestZone (juce::Point<int> p) const
{
    return layout.hitTestZone (p, hitMarks());
}

void TakeEditor::mouseMove (const juce::MouseEvent& e)
{
    const int zone = hitTestZone (e.getPosition());
    const int x = zone == TakeEditorLayout::wave ? e.x : -1;
    if (zone == hoverZone && x == hoverX)
        return;
    hoverZone = zone;
    hoverX = x;
    using Z = TakeEditorLayout;
    switch (zone)
    {
        case Z::inLine: case Z::outLine: case Z::fadeInHandle: case Z::fadeOutHandle: case Z::selectionStartEdge:
        case Z::selectionEndEdge:
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
            break;
        case Z::wave: setMouseCursor (juce::MouseCursor::IBeamCursor); break;
        case Z::overviewBar: setMouseCursor (juce::MouseCursor::DraggingHandCursor); break;
        case Z::none: setMouseCursor (juce::MouseCursor::NormalCursor); break;
        default: setMouseCursor (juce::MouseCursor::PointingHandCursor); break;
    }
    repaint();
}

void TakeEditor::mouseExit (const juce::MouseEvent&)
{
    hoverX = -1;
    hoverZone = 0;
    repaint();
}

//==============================================================================
void TakeEditor::paintExportBar (juce::Graphics& g, const ThemePalette& pal)
{
    using Z = TakeEditorLayout;
    const auto& e = currentEdit();
    const auto hot = [&] (int zone) { return hoverZone == zone && ! exporting; };
    const auto comboBox = [&] (juce::Rectangle<int> area, bool hovered) {
        g.setColour (hovered ? pal.controlHover : pal.comboBg);
        g.fillRoundedRectangle (area.toFloat(), 7.0f);
        g.setColour (hovered ? pal.accentBlue.withMultipliedAlpha (0.7f) : pal.comboBorder);
        g.drawRoundedRectangle (area.toFloat().reduced (0.5f), 7.0f, 1.0f);
        const auto chevron = juce::Rectangle<int> (area.getRight() - 24, area.getCentreY() - 6, 12, 12);
        if (area.getWidth() > 40)
            StudioIcons::drawIcon (g, 8, chevron.toFloat(), pal.textSecondary, 1.9f);
        return area.withTrimmedRight (juce::jmin (area.getWidth(), 30));
    };

    if (! layout.loudness.isEmpty())
    {
        const auto& sw = layout.loudnessSwitch;
        g.setColour (e.normalize ? pal.accentGreen : pal.knobTrack);
        g.fillRoundedRectangle (sw.toFloat(), 11.0f);
        if (sw.getWidth() >= 22)
        {
            g.setColour (pal.onAccent);
            g.fillEllipse (juce::Rectangle<float> (e.normalize ? (float) sw.getRight() - 19.0f : (float) sw.getX() + 3.0f,
                                                   (float) sw.getCentreY() - 8.0f, 16.0f, 16.0f));
        }
        g.setColour (pal.textPrimary.withAlpha (hot (Z::loudnessRow) ? 1.0f : 0.92f));
        g.setFont (editorBold (13.0f));
        g.drawText (TRANS ("Even out the loudness to"), layout.loudnessLabelArea, juce::Justification::centredLeft, false);
        if (! layout.loudnessTargetButton.isEmpty())
        {
            const auto text = comboBox (layout.loudnessTargetButton, hot (Z::loudnessTarget)).withTrimmedLeft (12);
            g.setColour (e.normalize ? pal.textPrimary : pal.textMuted);
            g.setFont (editorBold (12.5f));
            g.drawText (takeexport::loudnessTargetText (e.targetLufs), text, juce::Justification::centredLeft, true);
        }
        if (takeAudio != nullptr)
        {
            g.setColour (pal.textSecondary);
            g.setFont (juce::Font (12.0f));
            g.drawText (takeexport::fileLoudnessText (takeexport::fileLoudness (e, *takeAudio)), layout.loudnessText,
                        juce::Justification::centredRight, true);
        }
    }

    if (exporting)
    {
        const float done = juce::jlimit (0.0f, 1.0f, progress->load());
        const auto& box = layout.fileType;
        const int right = juce::jmax (box.getX(), layout.cancel.getX() - 14);
        const auto track = juce::Rectangle<int> (box.getX(), box.getCentreY() - 5, right - box.getX(), 10).toFloat();
        g.setColour (pal.knobTrack);
        g.fillRoundedRectangle (track, 5.0f);
        g.setColour (pal.accentGreen);
        g.fillRoundedRectangle (track.withWidth (track.getWidth() * done), 5.0f);
        g.setColour (pal.textSecondary);
        g.setFont (juce::Font (12.0f));
        g.drawText (TRANS ("Exporting... %pct%%").replace ("%pct%", juce::String ((int) (done * 100.0f))),
                    juce::Rectangle<int> ((int) track.getX(), (int) track.getY() - 18, (int) track.getWidth(), 16),
                    juce::Justification::centredLeft, true);
        drawChipButton (g, layout.cancel, 7, TRANS ("Cancel"), pal.accentRed, false, true, hoverZone == Z::cancelButton);
        return;
    }

    if (! layout.fileType.isEmpty())
    {
        auto text = comboBox (layout.fileType, hot (Z::fileTypeBox)).withTrimmedLeft (12);
        StudioIcons::drawIcon (g, 59, text.removeFromLeft (14).withSizeKeepingCentre (14, 14).toFloat(), pal.accentBlue, 1.9f);
        text.removeFromLeft (8);
        g.setColour (pal.textPrimary);
        g.setFont (editorBold (12.5f));
        g.drawText (exportFormatNames (exportFormat), text, juce::Justification::centredLeft, true);
    }
    if (takeAudio != nullptr)
    {
        const auto [seconds, rate] = takeexport::keptLengthAndRate (e, takeAudio.get());
        g.setColour (pal.textSecondary);
        g.setFont (juce::Font (12.5f));
        g.drawText (TRANS ("about %size%, %length%")
                        .replace ("%size%", takeexport::formatByteSize (estimateExportBytes (exportFormat, seconds, rate)))
                        .replace ("%length%", takegestures::formatTakeTime (seconds, false)),
                    layout.sizeText, juce::Justification::centredLeft, true);
    }
    const bool ready = takeAudio != nullptr && ! needsRender();
    drawChipButton (g, layout.video, 64, TRANS ("Make a video"), pal.accentCyan, false, ready, hoverZone == Z::videoButton);
    drawChipButton (g, layout.exportArea, 61, TRANS ("Export"), pal.accentRed, true, ready, hoverZone == Z::exportButton);
}
