#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

// The program's one toast: a short notice (kind, title, message) at the top centre of a window
// that stays for a while and fades out; a new one replaces the current one at once. It is not a
// component: windows draw it over their content (paint) and pass it their clicks (handleClick).
// A toast belongs to the top-level window of its anchor; without a living, showing anchor, or
// with one inside the owner's window, it belongs to the owner's window.
class StudioToast
{
public:
    // 0 notice (and any other value), 1 done, 2 heads-up, 3 failure.
    enum Kind
    {
        notice = 0,
        done = 1,
        headsUp = 2,
        failure = 3
    };

    struct Entry
    {
        int kind = notice;
        juce::String title, message;
        int64_t startMs = 0;
        int durationMs = 3600;
        juce::WeakReference<juce::Component> anchor;
    };

    // Repaints the window of a toast anchored outside the owner's window while it shows.
    class Repainter : public juce::Timer
    {
    public:
        void timerCallback() override;
    };

    struct State
    {
        juce::CriticalSection lock;
        Entry current;
        juce::WeakReference<juce::Component> owner;
        Repainter repainter;
        bool showing = false;
        juce::Rectangle<int> toastBounds, closeBounds;

        // Lock held: whether the toast belongs to c's top-level window (null = the owner's).
        bool isOver (juce::Component* c) const;
        // Lock held: the top-level component of a showing anchor outside the owner's window.
        juce::Component* repaintTarget() const;
    };

    // Shows a toast from any thread. An empty title gives the kind's title; the time is at least
    // 1200 ms. The anchor is only taken on the message thread: elsewhere the toast goes to the
    // owner's window (a component's weak reference cannot be made off that thread).
    static void show (int kind, const juce::String& title, const juce::String& message, int durationMs,
                      juce::Component* anchor);

    static juce::String kindTitle (int kind);
    static State& state();
    static bool isActive();
    static void attachTo (juce::Component* owner);
    static bool handleClick (juce::Point<int> p, juce::Component* c);
    static void paint (juce::Graphics& g, juce::Rectangle<int> area, juce::Component* c);

    // Milliseconds of a monotonic clock; the high-resolution millisecond counter unless replaced.
    using Clock = double (*)();
    static void setClock (Clock clock);
    static int64_t nowMs();
};

// The kind's toast with its own title.
void showKindToast (int kind, const juce::String& message, int durationMs, juce::Component* anchor);
