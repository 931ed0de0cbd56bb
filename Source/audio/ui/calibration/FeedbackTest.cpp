/*
 * Runs a gain ramp as a plain state machine and turns its end state into texts and figures.
 * start() resets and arms it; advance() then moves the clock, passes accepted howl reports to
 * handleHowl() and raises the gain step by step. handleHowl() fills or deepens notch slots and
 * lowers the gain again. Once the state is done, advance() changes nothing more, so
 * feedbackVerdict() reads settled values.
 */
#include "FeedbackTest.h"

#include "audio/ui/calibration/CalibrationDrawing.h"

#include <cmath>

bool sameSemitone (float a, float b)
{
    // The ratio makes the test work alike at any pitch: 440 and 460 Hz are 0.064 octaves apart and
    // match, 440 and 470 Hz are 0.095 apart and don't. The checks for zero come first because the
    // logarithm needs a positive ratio.
    return a > 0.0f && b > 0.0f && std::abs (std::log2 (a / b)) < 1.0f / 12.0f;
}

FeedbackNotches FeedbackTestState::emptySlots()
{
    FeedbackNotches s {};
    for (auto& n : s)
        n = { 0.0f, 0.0f, 0.1f, 0, 0 };
    return s;
}

void FeedbackTestState::start()
{
    *this = FeedbackTestState {};
    state = running;
}

void FeedbackTestState::handleHowl (float f)
{
    ++howlCount;
    lastHowlHz = f;
    lastHowlSec = elapsedSec;
    // NaN stands for "no howl yet", so only the first howl sets this, with the gain before the 3
    // dB drop below.
    if (std::isnan (firstHowlGainDb))
        firstHowlGainDb = gainDb;

    // Sliding window of one second: howls at 5.0, 5.4 and 6.0 s all count, since only entries
    // older than 5.0 are dropped. Three in the window end the test, even when they share one
    // pitch.
    recentHowls.add (elapsedSec);
    while (! recentHowls.isEmpty() && recentHowls.getFirst() < elapsedSec - 1.0)
        recentHowls.remove (0);

    if (recentHowls.size() >= 3)
    {
        state = done;
        endReason = 3;
    }
    else
    {
        FeedbackNotch* same = nullptr;
        FeedbackNotch* freeSlot = nullptr;
        for (auto& s : slots)
        {
            if (s.active && same == nullptr && sameSemitone (f, s.hz))
                same = &s;
            if (! s.active && freeSlot == nullptr)
                freeSlot = &s;
        }
        // A new spot starts at -9 dB and each repeat takes 3 dB more, so -12, -15 and then -18,
        // where it stays. A repeat at -18 still lowers the gain and restarts the hold.
        if (same != nullptr)
            same->depthDb = juce::jmax (same->depthDb - 3.0f, -18.0f);
        else if (freeSlot != nullptr)
            *freeSlot = { f, -9.0f, 0.1f, 1, 1 };
        else
        {
            state = done;
            endReason = 1;
        }
        if (same != nullptr || freeSlot != nullptr)
        {
            // The lowered gain is held for a second, and the next step then needs its full 0.4 s
            // again.
            stepAccSec = 0.0;
            holdSec = 1.0;
        }
    }
    gainDb -= 3.0f;
}

void FeedbackTestState::advance (double dt, bool reported, float f)
{
    if (state != running)
        return;
    elapsedSec += dt;
    // A lasting howl is reported on many ticks. The same pitch counts again only after 0.3 s,
    // while a different pitch counts at once.
    if (reported && f > 0.0f && (elapsedSec - lastHowlSec >= 0.3 || ! sameSemitone (f, lastHowlHz)))
    {
        handleHowl (f);
        if (state == done)
            return;
    }
    if (elapsedSec >= 20.0)
    {
        state = done;
        endReason = 4;
    }
    else if (holdSec > 0.0)
        holdSec -= dt;
    else
    {
        stepAccSec += dt;
        if (stepAccSec >= 0.4)
        {
            stepAccSec = 0.0;
            // A level counts as reached only after 0.4 s without an accepted howl. The value never
            // falls when lower levels are repeated after a howl; NaN needs its own check because
            // comparing with it is false.
            if (std::isnan (maxGainDb) || maxGainDb < gainDb)
                maxGainDb = gainDb;
            if (gainDb >= 12.0f)
            {
                state = done;
                endReason = 2;
            }
            else
                gainDb = juce::jmin (gainDb + 1.0f, 12.0f);
        }
    }
}

void FeedbackTestState::stopByUser()
{
    // An ended test keeps its first end reason.
    if (state == running)
    {
        state = done;
        endReason = 5;
    }
}

int FeedbackTestState::activeSlots() const
{
    int n = 0;
    for (const auto& s : slots)
        n += s.active ? 1 : 0;
    return n;
}

int FeedbackTestState::depthSum() const
{
    int sum = 0;
    for (const auto& s : slots)
        sum += juce::roundToInt (s.depthDb);
    return sum;
}

FeedbackVerdict feedbackVerdict (const FeedbackTestState& t)
{
    using calibration::formatDb;
    FeedbackVerdict v;
    const float g = t.firstHowlGainDb;
    const bool howled = ! std::isnan (g);
    // With no level held, the result is taken as 1 dB below the first howl: a howl at -12 dB gives
    // -13, and the message then asks for 13 dB less.
    const float h = ! std::isnan (t.maxGainDb) ? t.maxGainDb : howled ? g - 1.0f : 0.0f;

    if (howled || t.endReason == 5)
    {
        if (h >= 6.0f)
        {
            v.title = TRANS ("Safe");
            v.message = TRANS ("About %n% dB of room before the speakers howl.");
            v.colour = 0;
        }
        else if (h >= 3.0f)
        {
            v.title = TRANS ("Fine, but at the limit");
            v.message = TRANS ("About %n% dB of room left. Don't turn the speakers up any further.");
            v.colour = 1;
        }
        else if (h >= 0.0f)
        {
            v.title = TRANS ("Close to howling");
            v.message = TRANS ("Turn the speakers down, put them in front of you and point them away from the mic, "
                               "then measure again.");
            v.colour = 2;
        }
        else
        {
            v.title = TRANS ("The speakers are too loud");
            v.message = TRANS ("At today's level they howl. Turn them down by at least %n% dB, put them in front of "
                               "you and point them away from the mic, then measure again.");
            v.colour = 2;
        }
        // The number goes in after translation, so each language can place %n% where it likes.
        v.message = v.message.replace ("%n%", juce::String (juce::roundToInt (h < 0.0f ? -h : h)));
    }
    else
    {
        v.title = TRANS ("No howl at all");
        v.message = TRANS ("Even 12 dB louder the speakers did not howl. The current volume is safe.");
        v.colour = 0;
    }

    v.roomFigure = (! howled && t.endReason == 5) ? juce::String::charToString ((juce::juce_wchar) 0x2014)
                                                  : formatDb (juce::jmin (12.0f, h), 0, true);
    // What the notches gained: a first howl at 5 dB and a later held level of 7 dB give 2. If the
    // ramp never got past the first howl, this is 0.
    const float won = (std::isnan (t.maxGainDb) || ! howled) ? 0.0f : juce::jmax (0.0f, t.maxGainDb - g);
    v.wonFigure = formatDb (won, 0, true);
    v.spotsFigure = juce::String (t.activeSlots()) + " / 4";

    switch (t.endReason)
    {
        case 1: v.note = TRANS ("All 4 spots are used and a new one started to howl: this is as far as blocking goes."); break;
        case 3: v.note = TRANS ("Several spots howled at once: where the speakers and mic stand matters more than blocking spots."); break;
        case 5: v.note = TRANS ("Stopped early: the result covers what was measured so far."); break;
        default: break;
    }
    return v;
}
