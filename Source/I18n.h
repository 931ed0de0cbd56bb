#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>

// Interface language: Vietnamese (the default) or English. Texts are written in English and
// passed through TRANS when shown; %placeholder% tokens are filled after translation.
namespace i18n
{
class Listener
{
public:
    virtual ~Listener() = default;
    virtual void languageChanged() = 0;
};

struct State
{
    std::atomic<bool> english { false };
    std::atomic<bool> loaded { false };
    juce::ListenerList<Listener> listeners;
};

State& instance();
State& ensureLoaded();
void setLanguage (bool english);
void addListener (Listener* listener);
void removeListener (Listener* listener);

// Installs the translation of a language: none for English, the embedded "vi.txt" for Vietnamese.
void applyTranslation (bool english);

// Installs the given translation text (the framework's file format) as the current one.
void installTranslation (const juce::String& translationText);

// The embedded Vietnamese translation text.
juce::String embeddedTranslationText();

// The English source text among `sources` that `text` is, in English or in Vietnamese; `text`
// itself when it is none of them. For names made in one language and stored or shown in another.
juce::String sourceTextOf (const juce::String& text, std::initializer_list<const char*> sources);

// Same result as juce::translate for the translation installed above, but a hashed look-up
// instead of the framework's linear one. Safe from any thread. A char* text is read as UTF-8.
juce::String translate (const juce::String& text);
juce::String translate (const char* text);
juce::String translate (juce::CharPointer_UTF8 text);
} // namespace i18n

// Code that includes this header translates through the hashed look-up.
#undef TRANS
#define TRANS(stringLiteral) ::i18n::translate (stringLiteral)
