#include "ui/StudioToast.h"

#include "I18n.h"
#include "ui/Icons.h"
#include "ui/KitText.h"
#include "ui/Theme.h"

#include <atomic>
#include <cmath>

namespace
{
double defaultClock() { return juce::Time::getMillisecondCounterHiRes(); }

std::atomic<StudioToast::Clock> clockFunction { &defaultClock };

int normalisedKind (int kind) { return kind >= 1 && kind <= 3 ? kind : 0; }

int iconOf (int kind)
{
    switch (normalisedKind (kind))
    {
        case 1: return 63;
        case 2: return 56;
        case 3: return 25;
        default: return 57;
    }
}

juce::Colour accentOf (int kind, const ThemePalette& p)
{
    switch (normalisedKind (kind))
    {
        case 1: return p.accentGreen;
        case 2: return p.accentAmber;
        case 3: return p.accentRed;
        default: return p.info;
    }
}

juce::Component* topLevelOf (juce::Component* c) { return c != nullptr ? c->getTopLevelComponent() : nullptr; }

// The anchor's top-level window, or null for the owner's window.
juce::Component* windowOfAnchor (const StudioToast::State& s)
{
    auto* anchor = s.current.anchor.get();
    if (anchor == nullptr || ! anchor->isShowing())
        return nullptr;
    auto* window = anchor->getTopLevelComponent();
    auto* owner = s.owner.get();
    if (owner != nullptr && window == owner->getTopLevelComponent())
        return nullptr;
    return window;
}
} // namespace

void StudioToast::setClock (Clock clock) { clockFunction.store (clock != nullptr ? clock : &defaultClock); }

int64_t StudioToast::nowMs() { return (int64_t) std::floor (clockFunction.load()()); }

juce::String StudioToast::kindTitle (int kind)
{
    switch (normalisedKind (kind))
    {
        case 1: return TRANS ("Done");
        case 2: return TRANS ("Heads up");
        case 3: return TRANS ("Couldn't do that");
        default: return TRANS ("Notice");
    }
}

StudioToast::State& StudioToast::state()
{
    static State s;
    return s;
}

bool StudioToast::State::isOver (juce::Component* c) const
{
    auto* window = topLevelOf (c);
    auto* o = owner.get();
    if (window != nullptr && o != nullptr && window == o->getTopLevelComponent())
        window = nullptr;
    return window == windowOfAnchor (*this);
}

juce::Component* StudioToast::State::repaintTarget() const { return windowOfAnchor (*this); }

void StudioToast::show (int kind, const juce::String& title, const juce::String& message, int durationMs,
                        juce::Component* anchor)
{
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    if (anchor != nullptr && ! onMessageThread)
    {
        // A component's weak reference may only be made on the message thread.
        jassertfalse;
        anchor = nullptr;
    }

    Entry entry;
    entry.kind = kind;
    entry.title = title.isEmpty() ? kindTitle (kind) : title;
    entry.message = message;
    entry.startMs = nowMs();
    entry.durationMs = juce::jmax (durationMs, 1200);
    entry.anchor = anchor;

    auto& s = state();
    {
        const juce::ScopedLock sl (s.lock);
        s.current = std::move (entry);
        s.showing = true;
    }
    if (anchor != nullptr)
        s.repainter.startTimer (33);
}

bool StudioToast::isActive()
{
    auto& s = state();
    const juce::ScopedLock sl (s.lock);
    if (! s.showing)
        return false;
    if (nowMs() - s.current.startMs >= s.current.durationMs)
    {
        s.showing = false;
        s.toastBounds = s.closeBounds = {};
        return false;
    }
    return true;
}

void StudioToast::attachTo (juce::Component* owner)
{
    auto& s = state();
    {
        const juce::ScopedLock sl (s.lock);
        s.owner = owner;
    }
    if (owner == nullptr)
        s.repainter.stopTimer();
}

void StudioToast::Repainter::timerCallback()
{
    auto& s = state();
    juce::Component::SafePointer<juce::Component> target;
    {
        const juce::ScopedLock sl (s.lock);
        target = s.repaintTarget();
    }
    if (target != nullptr)
        target->repaint();
    if (! isActive())
    {
        if (target != nullptr)
            target->repaint();
        stopTimer();
    }
}

bool StudioToast::handleClick (juce::Point<int> p, juce::Component* c)
{
    auto& s = state();
    const juce::ScopedLock sl (s.lock);
    if (! s.showing || ! s.isOver (c))
        return false;
    if (! s.toastBounds.contains (p))
        return false;
    s.current.durationMs = (int) juce::jmin ((int64_t) s.current.durationMs, nowMs() - s.current.startMs + 200);
    s.toastBounds = s.closeBounds = {};
    return true;
}

void StudioToast::paint (juce::Graphics& g, juce::Rectangle<int> area, juce::Component* c)
{
    auto& s = state();
    Entry entry;
    int64_t now = 0;
    {
        const juce::ScopedLock sl (s.lock);
        if (! s.showing || ! s.isOver (c))
            return;
        now = nowMs();
        if (now - s.current.startMs >= s.current.durationMs)
        {
            s.showing = false;
            s.toastBounds = s.closeBounds = {};
            return;
        }
        entry = s.current;
    }

    const double elapsed = (double) juce::jmax ((int64_t) 0, now - entry.startMs);
    const double duration = (double) juce::jmax (1, entry.durationMs);
    const double t = juce::jlimit (0.0, 1.0, elapsed / 220.0);
    const double enter = 1.0 - std::pow (1.0 - t, 3.0);
    const double x3 = juce::jlimit (0.0, 1.0, 1.0 - (duration - elapsed) / 200.0);
    const double exit = x3 * x3 * x3;
    const float opacity = (float) ((1.0 - exit) * enter);
    const float offset = (float) ((1.0 - enter) * -10.0 - exit * 8.0);
    if (opacity <= 0.001f)
        return;

    const auto& palette = theme::presetById (theme::darkVariantOf (theme::instance().current.load())).palette;
    const auto accent = accentOf (entry.kind, palette);

    const juce::Font titleFont (14.0f, juce::Font::bold);
    const juce::Font messageFont (12.5f, juce::Font::plain);
    const bool hasMessage = entry.message.isNotEmpty();

    int natural = (int) std::ceil (titleFont.getStringWidthFloat (entry.title));
    if (hasMessage)
        // Measured as laid out: the kit sets an arrow as a dash-wide stand-in.
        natural = juce::jmax (natural, (int) std::ceil (messageFont.getStringWidthFloat (
                                           entry.message.replaceCharacter (0x2192, 0x2014))));
    natural += 97;
    const int width = natural < 280 ? 280 : juce::jmin (natural, juce::jmax (280, juce::jmin (area.getWidth() - 32, 580)));

    const auto messageColour = palette.textPrimary.interpolatedWith (palette.textSecondary, 0.28f).withMultipliedAlpha (opacity);
    juce::TextLayout layout;
    int textH = 0;
    if (hasMessage)
    {
        layout = mrlive::kit::makeTextLayout (entry.message, messageFont, (float) juce::jmax (40, width - 95),
                                              juce::Justification::left, messageColour);
        textH = juce::jmax (18, (int) std::ceil (layout.getHeight()));
    }
    const int height = hasMessage ? textH + 42 : 46;

    const int x = area.getX() + (area.getWidth() - width) / 2;
    const int y = area.getY() + 14;
    const float top = (float) y + offset;
    {
        const juce::ScopedLock sl (s.lock);
        if (exit > 0.0)
            s.toastBounds = s.closeBounds = {};
        else
        {
            s.toastBounds = { x, y, width, height };
            s.closeBounds = { x + width - 30, y + (height - 20) / 2, 20, 20 };
        }
    }

    const auto fx = (float) x, fw = (float) width, fh = (float) height;
    for (int n = 3; n >= 1; --n)
    {
        const float sp = 2.5f * (float) n;
        g.setColour (juce::Colours::black.withAlpha (0.12f * opacity));
        g.fillRoundedRectangle ({ fx - sp, top - sp + 1.5f * (float) n, juce::jmax (0.0f, fw + 2 * sp), juce::jmax (0.0f, fh + 2 * sp) },
                                11.0f + sp);
    }
    for (int n = 8; n >= 1; --n)
    {
        const float sp = 1.25f * (float) n;
        g.setColour (accent.withAlpha ((1.0f - (float) n / 9.0f) * 0.022f * opacity));
        g.fillRoundedRectangle ({ fx - sp, top - sp, fw + 2 * sp, fh + 2 * sp }, 11.0f + sp);
    }
    const juce::Rectangle<float> body (fx, top, fw, fh);
    g.setColour (palette.toastBg.interpolatedWith (accent, 0.22f).withAlpha (0.97f * opacity));
    g.fillRoundedRectangle (body, 11.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.07f * opacity), 0.0f, top,
                                             juce::Colours::white.withAlpha (0.0f), 0.0f, top + 0.6f * fh, false));
    g.fillRoundedRectangle (body, 11.0f);
    g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.55f * opacity), 0.0f, top, accent.withAlpha (0.18f * opacity),
                                             0.0f, top + fh, false));
    g.drawRoundedRectangle ({ fx + 0.5f, top + 0.5f, fw - 1.0f, fh - 1.0f }, 11.0f, 1.0f);

    g.setColour (accent.withAlpha (0.24f * opacity));
    g.fillEllipse (fx + 14.0f, top + fh / 2.0f - 15.0f, 30.0f, 30.0f);
    const auto raise = [] (juce::uint8 c) { return (juce::uint8) (int) (255.0 - (255.0 - (double) c) * 0.8); };
    const auto iconColour = juce::Colour (raise (accent.getRed()), raise (accent.getGreen()), raise (accent.getBlue()), opacity);
    StudioIcons::drawIcon (g, iconOf (entry.kind), { fx + 21.0f, top + fh / 2.0f - 8.0f, 16.0f, 16.0f }, iconColour, 2.0f);

    const int x0 = x + 55, w0 = width - 95;
    const auto titleColour = palette.onAccent.withAlpha (opacity);
    const juce::Rectangle<int> titleBox = hasMessage ? juce::Rectangle<int> (x0, (int) top + 10, w0, 19)
                                                     : juce::Rectangle<int> (x0, (int) top, w0, height);
    if (titleFont.getStringWidthFloat (entry.title) <= (float) w0)
        mrlive::kit::drawText (g, entry.title, titleFont, titleColour, titleBox.toFloat(), juce::Justification::centredLeft);
    else
    {
        g.setColour (titleColour);
        g.setFont (titleFont);
        g.drawFittedText (entry.title, titleBox, juce::Justification::centredLeft, 1, 1.0f);
    }
    if (hasMessage)
    {
        const float lh = layout.getHeight();
        const float d = textH == 18 ? (18.0f - lh) / 2.0f : 0.0f;
        mrlive::kit::drawTextLayout (g, layout, { (float) x0, (float) (int) top + 30.0f + d, (float) w0, (float) textH },
                                     juce::Justification::left);
    }

    const juce::Rectangle<float> close ((float) (x + width - 30) + 5.0f, (float) (y + (height - 20) / 2) + offset + 5.0f,
                                        10.0f, 10.0f);
    StudioIcons::drawIcon (g, 7, close, palette.textSecondary.interpolatedWith (palette.textPrimary, 0.6f).withAlpha (0.8f * opacity),
                           1.7f);
}

void showKindToast (int kind, const juce::String& message, int durationMs, juce::Component* anchor)
{
    StudioToast::show (kind, StudioToast::kindTitle (kind), message, durationMs, anchor);
}
