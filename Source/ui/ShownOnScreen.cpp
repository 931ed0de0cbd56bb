#include "ui/ShownOnScreen.h"

bool isShownOnScreen (const juce::Component& component)
{
    const juce::Component* top = &component;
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
        bool minimised = false;
    };
    static Answer last;
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (last.window != peer->getNativeHandle() || now - last.askedMs >= 100.0 || now < last.askedMs)
        last = { peer->getNativeHandle(), now, peer->isMinimised() };
    return ! last.minimised;
}
