#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The rules of the main window's prompt card: which prompt shows, its texts, its height and when
// the output counts as loudspeakers. Plain functions of their inputs.
namespace mainwindow
{
// The prompt on show; a higher value wins over a lower one.
enum PromptKind
{
    promptNone = 0,
    promptWelcome = 1,
    promptSpeakerGuard = 2,
    promptSilentDriver = 3,
    promptDeviceLost = 4
};

// An empty third means two buttons.
struct PromptTexts
{
    juce::String message, primary, second, third;
};

struct PromptFacts
{
    bool welcomePending = false;
    bool speakerGuardShown = false; // loudspeakers detected now and this window paused the mic
    bool silentDriver = false;
    bool deviceLost = false;        // waiting or restoring, not dismissed
};

int decidePromptKind (const PromptFacts& facts);

// What the lost-device and silent-driver texts name.
struct PromptSubjects
{
    juce::String lostDevice;          // the preferred input, else the preferred output
    bool usingComputerMic = false, missingSinceStart = false;
    juce::String driver;              // the current device type; empty reads "ASIO"
    juce::StringArray otherDriverTypes; // the device types offered besides the current one
};

// Translated texts of a kind (all empty for none).
PromptTexts promptTextsFor (int kind, const PromptSubjects& subjects);

// The message as the card sets it: bold 12, wrapped by word at the width, top-left.
juce::TextLayout promptMessageLayout (const juce::String& message, juce::Colour colour, float width);

// Widths of the button texts in the bold font of 11.5, rounded up.
int promptButtonTextWidth (const juce::String& text);

// The card height for a content width: the message wrapped beside the buttons, at least 34.
int promptHeightForWidth (const PromptTexts& texts, int width);

struct SpeakerCheck
{
    juce::String outputName, typeName;
    bool overridden = false, speakerModeOn = false;
    juce::StringArray safeOutputs; // declared headphones, compared exactly
};

// Loudspeakers are detected; `judge` is asked last and only when every other rule lets it.
bool loudspeakersDetected (const SpeakerCheck& check, const std::function<bool (const juce::String&)>& judge);

// "speakerSafeOutputs": one name a line.
juce::StringArray splitSafeOutputs (const juce::String& stored);
juce::String joinSafeOutputs (const juce::StringArray& names);
} // namespace mainwindow
