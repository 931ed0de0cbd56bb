/*
 * Tells whether a component can really be seen, from its chain of parents and the state of the
 * native window, caching the costly part.
 */
#include "ui/ShownOnScreen.h"

#include "platform/WindowCoverage.h"

bool isShownOnScreen (const juce::Component& component)
{
    const juce::Component* top = &component;
    // One hidden ancestor hides the component; the last one reached owns the native window.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;
        top = c;
    }
    auto* peer = top->getPeer();
    if (peer == nullptr)
        return false;

    struct Answer
    {
        void* window = nullptr;
        double askedMs = 0.0;
        long revision = -1;
        bool minimised = false;
    };
    // One slot serves all callers, so asking about another window replaces it.
    static Answer last;
    auto* window = peer->getNativeHandle();
    const double now = juce::Time::getMillisecondCounterHiRes();
    // A watched window's answer holds until the server reports a change of its state.
    const long revision = mirel::platform::windowStateRevision (window);
    // A negative revision marks an unwatched window, whose answer ages out by time.
    const bool stale = last.window != window || revision != last.revision
                       || (revision < 0 && (now - last.askedMs >= 100.0 || now < last.askedMs));
    if (stale)
        last = { window, now, revision, peer->isMinimised() };
    return ! last.minimised && ! mirel::platform::isWindowFullyCovered (window);
}
