/*
 * Holds the interface language and translates texts by a hashed look-up. Installing a translation
 * builds an index from the framework's mappings and publishes it through a shared pointer; a
 * translate call copies that pointer under a short spin lock and searches without the lock. With
 * no index, as for English, or when a text is not found, the text comes back unchanged. The saved
 * choice is loaded once, and changing the language goes through that load before it stores,
 * switches and tells the listeners.
 */
#include "I18n.h"

#include "AppSettings.h"
#include "BinaryData.h"

#include <memory>
#include <string_view>
#include <unordered_map>

namespace i18n
{
namespace
{
// Immutable copy of the framework's current mappings, hashed by the UTF-8 bytes of the key.
struct Index
{
    explicit Index (const juce::StringPairArray& mappings)
        : keys (mappings.getAllKeys()), values (mappings.getAllValues())
    {
        positions.reserve ((size_t) keys.size());
        // The views point into the strings of keys, which is const and lives as long as the map,
        // so they stay valid without a copy.
        for (int i = 0; i < keys.size(); ++i)
            positions.emplace (std::string_view (keys[i].toRawUTF8(), keys[i].getNumBytesAsUTF8()), i);
    }

    // The pointer leads into this index, so a caller must hold its snapshot until the text is
    // copied.
    const juce::String* find (std::string_view key) const
    {
        auto it = positions.find (key);
        return it != positions.end() ? &values.getReference (it->second) : nullptr;
    }

    const juce::StringArray keys, values;   // own the bytes the views point into
    std::unordered_map<std::string_view, int> positions;
};

juce::SpinLock indexLock;
std::shared_ptr<const Index> currentIndex;

// The copied pointer keeps a replaced index alive until its last reader has finished.
std::shared_ptr<const Index> indexSnapshot()
{
    const juce::SpinLock::ScopedLockType sl (indexLock);
    return currentIndex;
}

void publishIndex (std::shared_ptr<const Index> index)
{
    const juce::SpinLock::ScopedLockType sl (indexLock);
    // After the swap the parameter holds the old index; it outlives the lock, so the index is not
    // freed while readers spin.
    currentIndex.swap (index);
}
} // namespace

State& instance()
{
    static State state;
    return state;
}

juce::String embeddedTranslationText()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("vi_txt", size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

juce::String sourceTextOf (const juce::String& text, std::initializer_list<const char*> sources)
{
    // Parsed once and kept apart from the current mappings, so Vietnamese names are recognised
    // while the interface is English.
    static const juce::LocalisedStrings vietnamese (embeddedTranslationText(), false);
    for (const char* source : sources)
        if (text == source || text == vietnamese.translate (source))
            return source;
    return text;
}

void installTranslation (const juce::String& translationText)
{
    auto* strings = new juce::LocalisedStrings (translationText, false);
    // The mappings are copied before the framework takes ownership, because a later change of
    // mappings deletes strings.
    auto index = std::make_shared<const Index> (strings->getMappings());
    juce::LocalisedStrings::setCurrentMappings (strings);   // the framework owns and deletes it
    publishIndex (std::move (index));
}

void applyTranslation (bool english)
{
    if (english)
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        publishIndex (nullptr);
    }
    else
    {
        installTranslation (embeddedTranslationText());
    }
}

juce::String translate (const juce::String& text)
{
    if (auto index = indexSnapshot())
        if (auto* found = index->find (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8())))
            return *found;

    return text;
}

juce::String translate (const char* text)
{
    // A string_view made from a null pointer would be undefined behaviour.
    if (text == nullptr)
        return {};

    // Looking up the bytes directly means a hit needs no temporary String for the key.
    if (auto index = indexSnapshot())
        if (auto* found = index->find (std::string_view (text)))
            return *found;

    return juce::String (juce::CharPointer_UTF8 (text));
}

juce::String translate (juce::CharPointer_UTF8 text)
{
    // The raw address selects the char* overload, which reads UTF-8 and handles null.
    return translate (text.getAddress());
}

State& ensureLoaded()
{
    auto& state = instance();

    // The exchange lets only the first caller do the load.
    if (! state.loaded.exchange (true))
    {
        auto file = openSettingsFile();
        juce::String value = "vi";

        if (file != nullptr)
        {
            if (! file->containsKey ("language"))
            {
                file->setValue ("language", "vi");
                file->saveIfNeeded();
                // The program's own copy is written back whole later: it must carry the key too.
                if (auto* global = globalSettings.load())
                    global->setValue ("language", "vi");
            }

            value = file->getValue ("language");
        }

        // Any stored value other than "en" counts as Vietnamese.
        state.english = value == "en";
        applyTranslation (state.english);
    }

    return state;
}

void setLanguage (bool english)
{
    auto& state = ensureLoaded();

    setSettingsValue ("language", english ? "en" : "vi");

    // The choice is stored even when it is already current, but listeners hear only of a real
    // change, after the new mappings are in place for them to use.
    if (state.english.exchange (english) != english)
    {
        applyTranslation (english);
        state.listeners.call ([] (Listener& l) { l.languageChanged(); });
    }
}

void addListener (Listener* listener)
{
    instance().listeners.add (listener);   // ListenerList::add ignores a listener already in it
}

void removeListener (Listener* listener)
{
    instance().listeners.remove (listener);
}
} // namespace i18n
