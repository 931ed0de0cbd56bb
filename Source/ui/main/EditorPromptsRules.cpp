// The prompt card's rules: priority, texts, height and the loudspeaker test.
#include "ui/main/EditorPrompts.h"

#include "I18n.h"
#include "ui/main/EditorAudioNames.h"
#include "ui/TextMeasure.h"

#include <cmath>

namespace mainwindow
{
// Tests the facts from the highest kind down and returns at the first one set, which keeps the
// order of the enum values. With deviceLost and welcomePending both true it returns 4; once
// deviceLost clears, the next call returns 1. A new kind needs its test placed by its value.
int decidePromptKind (const PromptFacts& facts)
{
    if (facts.deviceLost)
        return promptDeviceLost;
    if (facts.silentDriver)
        return promptSilentDriver;
    if (facts.speakerGuardShown)
        return promptSpeakerGuard;
    if (facts.welcomePending)
        return promptWelcome;
    return promptNone;
}

PromptTexts promptTextsFor (int kind, const PromptSubjects& s)
{
    PromptTexts t;
    switch (kind)
    {
        case promptWelcome:
            t.message = TRANS ("Welcome to Mirel Studio! Set up your mic and music in about a minute.");
            t.primary = TRANS ("Start audio setup");
            t.second = TRANS ("Later");
            break;
        case promptSpeakerGuard:
            t.message = TRANS ("Sound is playing through speakers, so the mic is paused to stop feedback. Plug in "
                               "headphones, or sing through the speakers with feedback blocking.");
            t.primary = TRANS ("Choose headphones");
            t.second = TRANS ("I'm using headphones");
            t.third = TRANS ("Sing through speakers");
            break;
        case promptSilentDriver:
        {
            const auto driver = s.driver.isNotEmpty() ? s.driver : juce::String ("ASIO");
            t.message = s.otherDriverTypes.isEmpty()
                            ? TRANS ("The %driver% driver is sending Mirel no sound, so your voice is not processed. "
                                     "Choose another driver in audio settings.")
                            : TRANS ("The %driver% driver is sending Mirel no sound, so your voice is not processed. "
                                     "Choose another driver (%types%) in audio settings.");
            // Filled in after translation, so a translated sentence can place the names where its
            // grammar wants them. Without other driver types the chosen sentence has no %types%
            // and the second replace changes nothing.
            t.message = t.message.replace ("%driver%", driver).replace ("%types%", s.otherDriverTypes.joinIntoString (", "));
            t.primary = TRANS ("Audio settings");
            t.second = TRANS ("Ignore");
            break;
        }
        case promptDeviceLost:
            // The computer mic is tested first, so its text wins even when the device was also
            // missing since the start.
            if (s.usingComputerMic)
                t.message = TRANS ("Using the computer mic for now. Plug %device% back in and Mirel switches back by itself.");
            else if (s.missingSinceStart)
                t.message = TRANS ("%device% not found. Plug it in and Mirel connects by itself.");
            else
                t.message = TRANS ("%device% disconnected. Check the cable: plug it back in and Mirel reconnects by itself.");
            t.message = t.message.replace ("%device%", s.lostDevice);
            t.primary = TRANS ("Set up the mic again");
            t.second = TRANS ("Ignore");
            // With the computer mic already in use there is nothing to switch to, so third stays
            // empty and the card has two buttons.
            if (! s.usingComputerMic)
                t.third = TRANS ("Use computer mic");
            break;
        default:
            break;
    }
    return t;
}

juce::TextLayout promptMessageLayout (const juce::String& message, juce::Colour colour, float width)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (message, juce::Font (12.0f, juce::Font::bold), colour);
    juce::TextLayout layout;
    layout.createLayout (text, juce::jmax (1.0f, width));
    return layout;
}

int promptButtonTextWidth (const juce::String& text)
{
    return textmeasure::width (text, juce::Font (11.5f, juce::Font::bold));
}

int promptHeightForWidth (const PromptTexts& texts, int width)
{
    // Button texts 100 and 50 wide give 210; a third of 80 makes it 320.
    int buttons = promptButtonTextWidth (texts.primary) + promptButtonTextWidth (texts.second) + 60;
    if (texts.third.isNotEmpty())
        buttons += promptButtonTextWidth (texts.third) + 30;
    // A width of 600 with 210 of buttons leaves 324 for the message. A width of 300 would leave
    // 24, so the floor of 80 applies.
    const int messageWidth = juce::jmax (width - buttons - 66, 80);
    // The colour has no effect on the measured height, so a default one is passed.
    const int messageHeight = texts.message.isEmpty()
                                  ? 0
                                  : (int) std::ceil (promptMessageLayout (texts.message, {}, (float) messageWidth)
                                                         .getHeight());
    // A message 30 high gives 44; one up to 20 high, or an empty one, gives 34.
    return juce::jmax (messageHeight + 14, 34);
}

bool loudspeakersDetected (const SpeakerCheck& c, const std::function<bool (const juce::String&)>& judge)
{
    // The chain stops at the first false term. An empty output name never counts as loudspeakers,
    // and judge is tested just before its call because calling an empty std::function throws.
    return c.outputName.isNotEmpty() && ! isSingleDriverType (c.typeName) && ! c.overridden && ! c.speakerModeOn
           && ! c.safeOutputs.contains (c.outputName) && judge != nullptr && judge (c.outputName);
}

juce::StringArray splitSafeOutputs (const juce::String& stored)
{
    juce::StringArray names;
    names.addTokens (stored, "\n", {});
    // Blank lines are dropped, but a name made of spaces stays because whitespace is not trimmed.
    names.removeEmptyStrings (false);
    return names;
}

// Undoes splitSafeOutputs as long as no name is empty or holds a line break.
juce::String joinSafeOutputs (const juce::StringArray& names) { return names.joinIntoString ("\n"); }
} // namespace mainwindow
