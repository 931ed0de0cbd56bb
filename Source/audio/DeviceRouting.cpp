/*
 * Judges audio devices by name: word lists sort a name into a DeviceClass, and two kinds of
 * comparison decide whether two names point to the same hardware. The strict route runs from
 * isSameAudioHardware through sameDevice to sameHardwareKey, which looks at the class of one name
 * and then compares the keys built by hardwareKey. sameHardwareByTokens is a separate, looser
 * route that accepts one shared word. The shared data are function-local statics, built on first
 * use and not changed afterwards.
 */
#include "audio/DeviceRouting.h"
#include "platform/SystemAudio.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace routing
{
namespace
{
// Case and letter tests that know every Unicode letter, whatever the process locale says
// (device names carry Vietnamese and other non-ASCII letters).
locale_t unicodeLocale()
{
    // Made once and kept for the life of the process. newlocale gives null when the system lacks
    // this locale, so both callers test the result and fall back to the process locale.
    static const locale_t loc = newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) nullptr);
    return loc;
}

juce::juce_wchar lowerChar (juce::juce_wchar c)
{
    if (auto loc = unicodeLocale())
        return (juce::juce_wchar) towlower_l ((wint_t) c, loc);
    return (juce::juce_wchar) std::towlower ((wint_t) c);
}

bool isLetterOrDigit (juce::juce_wchar c)
{
    if (auto loc = unicodeLocale())
        return iswalnum_l ((wint_t) c, loc) != 0;
    return std::iswalnum ((wint_t) c) != 0;
}

juce::String lower (const juce::String& s)
{
    juce::String out;
    out.preallocateBytes (s.getNumBytesAsUTF8() + 8);
    for (auto p = s.getCharPointer(); ! p.isEmpty();)
        out += lowerChar (p.getAndAdvance());
    return out;
}

bool equalsIgnoringCase (const juce::String& a, const juce::String& b)
{
    return lower (a) == lower (b);
}

// The word lists hold Vietnamese text, so every entry is decoded explicitly as UTF-8; the plain
// char pointer constructor of juce::String expects ASCII.
juce::StringArray utf8List (std::initializer_list<const char*> words)
{
    juce::StringArray out;
    for (auto* w : words)
        out.add (juce::String::fromUTF8 (w));
    return out;
}

const juce::StringArray& appDeviceWords()
{
    static const auto words = utf8List ({ "ZoomAudioDevice", "Zoom Audio Device", "Microsoft Teams", "Teams Audio",
                                          "Krisp", "NVIDIA Broadcast", "Discord", "Webex", "Camo" });
    return words;
}

const juce::StringArray& virtualCableWords()
{
    static const auto words = utf8List ({ "BlackHole", "Loopback", "Soundflower", "Existential", "VB-Cable", "VB-Audio",
                                          "CABLE Input", "CABLE Output", "VoiceMeeter", "Virtual Audio",
                                          "Virtual Cable", "ASIOVADPRO" });
    return words;
}

const juce::StringArray& loopbackMixWords()
{
    static const auto words = utf8List ({ "Stereo Mix", "Stereomix", "What U Hear", "Wave Out Mix", "Rec. Playback" });
    return words;
}

const juce::StringArray& multiOutputWords()
{
    static const auto words = utf8List ({ "Multi-Output", "Aggregate", "Đa đầu ra", "Thiết bị tổng hợp",
                                          "Thiết bị nhiều đầu ra" });
    return words;
}

const juce::StringArray& bluetoothWords()
{
    static const auto words = utf8List ({ "Bluetooth", "Hands-Free", "AirPods", "Buds", "Headset (", "BT " });
    return words;
}

const juce::StringArray& headphoneWords()
{
    static const auto words = utf8List ({ "Headphone", "Headset", "Tai nghe", "AirPods", "Buds", "Earphone" });
    return words;
}

// The space or bracket after "Loa" keeps longer words that merely begin with those letters, such
// as "Loading", from matching.
const juce::StringArray& speakerWords()
{
    static const auto words = utf8List ({ "Speaker", "Loa ", "Loa(", "Built-in Output", "Display Audio", "Monitor" });
    return words;
}

bool isFillerWord (const juce::String& w)
{
    return w == "input" || w == "output" || w == "in" || w == "out";
}

// The lookup is case-sensitive and the list is lower case, so the word must already have gone
// through lower().
bool isStopWord (const juce::String& w)
{
    static const auto words = utf8List ({
        "asio", "asio4all", "flexasio", "driver", "drivers", "usb", "audio", "device", "devices", "sound", "card",
        "soundcard", "speaker", "speakers", "headphone", "headphones", "headset", "line", "output", "outputs", "input",
        "inputs", "digital", "analog", "analogue", "interface", "generic", "low", "latency", "multi", "client",
        "multichannel", "channel", "channels", "high", "definition", "bit", "x64", "x86", "wdm", "wasapi", "studio",
        "pro", "series", "gen", "the", "for", "and", "virtual", "cable", "microsoft", "windows", "default", "stereo",
        "monitor", "monitors", "main", "out", "playback", "record", "mix" });
    return words.contains (w);
}

bool isBrandAlias (const juce::String& w)
{
    return w == "scarlett" || w == "clarett" || w == "vocaster" || w == "saffire";
}

bool mentionsAsio (const juce::String& typeName)
{
    return typeName.containsIgnoreCase ("ASIO");
}
} // namespace

// The token function returns nothing, so under these rules sameDevice compares just the two whole
// names.
const MatchRules& systemMatchRules()
{
    static const MatchRules rules { [] (const juce::String& name) { return classifyDevice (name); },
                                    [] (const juce::String&) { return juce::StringArray(); } };
    return rules;
}

bool nameContainsAny (const juce::String& name, const juce::StringArray& words)
{
    const auto haystack = lower (name);
    // Plain substring search, not whole words. Empty entries are skipped because every string
    // contains the empty string, which would make any name match.
    for (auto& w : words)
        if (w.isNotEmpty() && haystack.contains (lower (w)))
            return true;
    return false;
}

// The first matching list wins, so the order matters: "Krisp Virtual Audio" is an appDevice
// although "Virtual Audio" is also a cable word. An empty or unknown name ends as ordinary.
DeviceClass classifyDevice (const juce::String& name)
{
    if (nameContainsAny (name, appDeviceWords()))
        return DeviceClass::appDevice;
    if (nameContainsAny (name, virtualCableWords()))
        return DeviceClass::virtualCable;
    if (nameContainsAny (name, loopbackMixWords()))
        return DeviceClass::loopbackMix;
    if (nameContainsAny (name, multiOutputWords()))
        return DeviceClass::multiOutput;
    return DeviceClass::ordinary;
}

bool isBluetoothDevice (const juce::String& name)
{
    return nameContainsAny (name, bluetoothWords());
}

bool guessHeadphonesOrSpeakers (const juce::String& outputName)
{
    // Returns before the playback devices are listed, so a blank name costs no query.
    if (outputName.trim().isEmpty())
        return false;
    return guessHeadphonesOrSpeakers (outputName, mirel::platform::listPlaybackDevices());
}

bool guessHeadphonesOrSpeakers (const juce::String& outputName,
                                const std::vector<mirel::platform::PlaybackDevice>& devices)
{
    const auto wanted = outputName.trim();
    if (wanted.isEmpty())
        return false;

    // A reported form factor outranks the words in the name, even when it says the device is no
    // speaker. The name must match exactly apart from outer spaces; entries without a form factor
    // are passed over.
    for (auto& d : devices)
        if (d.name.trim() == wanted && d.formFactor.isNotEmpty())
            return d.isSpeaker();

    const auto c = classifyDevice (outputName);
    if (c == DeviceClass::virtualCable || c == DeviceClass::appDevice)
        return false;
    // Headphone words are tested before speaker words, so a name holding both, such as "Headset
    // Monitor", counts as headphones.
    if (nameContainsAny (outputName, headphoneWords()))
        return false;
    return nameContainsAny (outputName, speakerWords());
}

// Reduces a name to the part that endpoints of one device share. With a closing bracket at the
// end, that is the text after the first opening bracket: "Speakers (X Audio)" gives "x audio".
// Otherwise the filler words go, so "CABLE Input" and "CABLE Output" both give "cable". The key
// can be empty, for example for "Input".
juce::String hardwareKey (const juce::String& name)
{
    const auto s = lower (name.trim());
    const int open = s.indexOfChar ('(');
    if (open >= 0 && s.endsWithChar (')'))
        return s.substring (open + 1, s.length() - 1).trim();

    juce::StringArray pieces;
    pieces.addTokens (s, " ", "");
    pieces.removeEmptyStrings();
    juce::StringArray kept;
    for (auto& p : pieces)
        if (! isFillerWord (p))
            kept.add (p);
    return kept.joinIntoString (" ");
}

// Not symmetric: the class of b decides, and an ordinary b never matches, not even its own name.
// rules.classify must be set, since calling an empty std::function throws.
bool sameHardwareKey (const juce::String& a, const juce::String& b, const MatchRules& rules)
{
    const auto c = rules.classify (b);
    if (c == DeviceClass::ordinary)
        return false;
    if (equalsIgnoringCase (a.trim(), b.trim()))
        return true;
    const auto kb = hardwareKey (b);
    if (kb.isEmpty() || hardwareKey (a) != kb)
        return false;
    // A loopback mix pairs with anything that has its key, such as "Stereo Mix (X)" with "Speakers
    // (X)". A cable needs a cable on the other side. The remaining classes match on the full name
    // alone, which was tested above.
    switch (c)
    {
        case DeviceClass::loopbackMix:  return true;
        case DeviceClass::virtualCable: return rules.classify (a) == DeviceClass::virtualCable;
        default:                        return false;
    }
}

bool sameDevice (const juce::String& a, const juce::String& b, const MatchRules& rules)
{
    if (a.trim().isEmpty() || b.trim().isEmpty())
        return false;
    if (sameHardwareKey (a, b, rules))
        return true;

    juce::StringArray listA { a }, listB { b };
    // The token function is optional, unlike classify. Index 0 in both lists stays the whole name.
    if (rules.tokens)
    {
        listA.addArray (rules.tokens (a));
        listB.addArray (rules.tokens (b));
    }
    // The pair 0, 0 is left out because the whole names were compared before the lists were built.
    for (int i = 0; i < listA.size(); ++i)
        for (int j = 0; j < listB.size(); ++j)
            if ((i != 0 || j != 0) && sameHardwareKey (listA[i], listB[j], rules))
                return true;
    return false;
}

bool isSameAudioHardware (const juce::String& name, const juce::String& other, const juce::String& typeName)
{
    if (mentionsAsio (typeName))
        return false;
    // The arguments are swapped on purpose of the class test: name becomes b, so its class
    // decides. "Stereo Mix (X)" as name matches other "Speakers (X)", but the reverse call gives
    // false.
    return sameDevice (other, name, systemMatchRules());
}

// Compares the full names without any class test, so ordinary devices can match here, unlike in
// isSameAudioHardware.
bool isSameEndpointName (const juce::String& name, const juce::String& other, const juce::String& typeName)
{
    const auto a = name.trim(), b = other.trim();
    if (a.isEmpty() || b.isEmpty() || mentionsAsio (typeName))
        return false;
    return equalsIgnoringCase (a, b);
}

// Splits at everything that is not a letter or digit and keeps words of three or more characters
// that do not start with a digit and are not stop words. "USB Mixer 4x" leaves just "mixer".
juce::StringArray significantTokens (const juce::String& name)
{
    juce::StringArray result;
    auto finishWord = [&result] (juce::String& word)
    {
        if (word.length() >= 3 && ! juce::CharacterFunctions::isDigit (word[0]) && ! isStopWord (word))
        {
            // A brand alias adds the brand as an extra token, so this keeps the brand from
            // appearing twice when the name also spells it out. Other repeated words stay
            // repeated.
            if (word != "focusrite" || ! result.contains ("focusrite"))
                result.add (word);
            if (isBrandAlias (word) && ! result.contains ("focusrite"))
                result.add ("focusrite");
        }
        word.clear();
    };

    juce::String word;
    const auto s = lower (name);
    for (auto p = s.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isLetterOrDigit (c))
            word += c;
        else
            finishWord (word);
    }
    // The last word has no separator after it, so it has to be finished here or it would be lost.
    finishWord (word);
    return result;
}

// One shared token is enough, and a prefix counts: "Speakers (Mixer)" matches "MixerPro Driver"
// because "mixerpro" starts with "mixer". Tokens have at least three characters, so an empty one
// cannot match everything. Only the class of a is checked.
bool sameHardwareByTokens (const juce::String& a, const juce::String& b)
{
    if (a.trim().isEmpty() || b.trim().isEmpty())
        return false;
    const auto c = classifyDevice (a);
    if (c == DeviceClass::virtualCable || c == DeviceClass::appDevice)
        return false;

    const auto ta = significantTokens (hardwareKey (a));
    const auto tb = significantTokens (b);
    for (auto& x : ta)
        for (auto& y : tb)
            if (x == y || x.startsWith (y) || y.startsWith (x))
                return true;
    return false;
}
} // namespace routing
