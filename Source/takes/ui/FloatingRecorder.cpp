#include "takes/ui/FloatingRecorder.h"

#include "PluginProcessor.h"
#include "platform/WindowUtilities.h"
#include "takes/FormatDuration.h"
#include "ui/ToolWindow.h"

namespace
{
juce::var stateProperty (LarimonAudioProcessor& p, const char* name)
{
    return p.parameters.state.getProperty (name);
}
} // namespace

int readFloatingRecorderMode (LarimonAudioProcessor& p)
{
    return juce::jlimit (0, 2, (int) stateProperty (p, "floatingRecorder"));
}

int readFloatingRecorderSize (LarimonAudioProcessor& p)
{
    const auto v = stateProperty (p, "floatingRecorderSize");
    return juce::jlimit (0, 3, v.isVoid() ? 1 : (int) v);
}

bool readFloatingRecorderSnap (LarimonAudioProcessor& p)
{
    const auto v = stateProperty (p, "floatingRecorderSnap");
    return v.isVoid() || (bool) v;
}

double readFloatingRecorderOpacity (LarimonAudioProcessor& p)
{
    const auto v = stateProperty (p, "floatingRecorderOpacity");
    const double d = v.isVoid() ? 0.8 : (double) v;
    return std::isfinite (d) ? juce::jlimit (0.2, 1.0, d) : 0.8;
}

FloatingRecorder::FloatingRecorder (LarimonAudioProcessor& p, ModernLookAndFeel& lf) : processor (p), lookAndFeel (lf)
{
    setName ("Mirel Studio record button");
    setOpaque (false);
    updateLayout();
    startTimer (250);
}

FloatingRecorder::~FloatingRecorder() = default;

float FloatingRecorder::scaleForSize (int sizeStep)
{
    static constexpr float scales[] = { 0.85f, 1.0f, 1.25f, 1.5f };
    return scales[juce::jlimit (0, 3, sizeStep)];
}

void FloatingRecorder::updateLayout()
{
    const int side = juce::roundToInt (56.0f * scaleForSize (readFloatingRecorderSize (processor)));
    setSize (side, side);
    repaint();
}

bool FloatingRecorder::shouldBeVisible() const
{
    const int mode = readFloatingRecorderMode (const_cast<LarimonAudioProcessor&> (processor));
    return ! compactMode && mode != 2 && ! hiddenByUser && ! (mode == 0 && state == idle);
}

void FloatingRecorder::updateVisibility()
{
    const bool show = shouldBeVisible();
    if (show && ! isOnDesktop())
    {
        makeToolWindow (*this, true);
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            setTopLeftPosition (display->userArea.getRight() - getWidth() - 24, display->userArea.getY() + 120);
        styled = true;
    }
    setVisible (show);
    if (show)
        setWaitingOpacity (state == recording ? 1.0f : (float) readFloatingRecorderOpacity (processor));
}

void FloatingRecorder::setWaitingOpacity (float alpha)
{
    if (auto* peer = getPeer())
        mirel::platform::setWindowOpacity (peer->getNativeHandle(), alpha);
}

void FloatingRecorder::timerCallback()
{
    const bool running = processor.recorder.recording.load();
    int next = running ? recording : state;
    if (! running && state == recording)
        next = idle;
    if (state == saved && juce::Time::getMillisecondCounterHiRes() >= savedUntilMs)
        next = idle;
    if (next != state)
    {
        state = next;
        updateVisibility();
    }
    repaint();
}

void FloatingRecorder::paint (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    auto r = getLocalBounds().toFloat().reduced (2.0f);
    g.setColour (pal.popupBg);
    g.fillEllipse (r);
    g.setColour (pal.popupBorder);
    g.drawEllipse (r, 1.5f);
    const auto dot = r.reduced (r.getWidth() * (state == recording ? 0.3f : 0.26f));
    g.setColour (state == saved ? pal.accentGreen : pal.accentRed);
    if (state == recording)
        g.fillRoundedRectangle (dot, dot.getWidth() * 0.18f);
    else
        g.fillEllipse (dot);
    if (state == saved)
    {
        // The length stays inside the disc: smaller type for a longer take.
        const auto text = formatDuration (savedSeconds, false);
        juce::Font font (r.getHeight() * 0.2f, juce::Font::bold);
        const float room = dot.getWidth() * 0.84f, wide = font.getStringWidthFloat (text);
        if (wide > room)
            font.setHeight (font.getHeight() * room / wide);
        g.setColour (pal.onAccent);
        g.setFont (font);
        g.drawText (text, dot, juce::Justification::centred, false);
    }
}

void FloatingRecorder::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        if (onTracksClicked)
            onTracksClicked();
        return;
    }
    if (state == saved && onOpenTake)
        onOpenTake();
    else if (onRecordToggled)
        onRecordToggled();
}
