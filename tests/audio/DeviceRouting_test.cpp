/*
 * Checks how audio device names are classified, reduced to hardware keys and tokens, and compared
 * to tell whether two names belong to the same hardware. Most tests walk a table of literal names
 * and expected answers and stream the name on failure, so a broken row identifies itself. The
 * later comparisons build on the earlier rules: the class of a name decides whether its key or
 * tokens may match at all. The speaker-or-headphone guess is tested first with a hand-made device
 * list, then through a fixture whose sound server offers known sinks. Names with Vietnamese
 * letters pass through a UTF-8 helper before they reach the code under test.
 */
#include "audio/DeviceRouting.h"
#include "platform/SystemAudio.h"
#include "support/PrivatePulseSuite.h"

#include <gtest/gtest.h>

using routing::DeviceClass;

namespace
{
// The tables hold raw UTF-8 bytes; building a juce::String straight from a const char* expects
// plain ASCII, so names with Vietnamese letters must be decoded here.
juce::String u8 (const char* s) { return juce::String::fromUTF8 (s); }

// Gives a failed comparison a readable name instead of a bare enum value. One side of the
// comparison is wrapped in std::string, so the texts are compared and not the two pointers.
const char* className (DeviceClass c)
{
    switch (c)
    {
        case DeviceClass::ordinary:     return "ordinary";
        case DeviceClass::virtualCable: return "virtualCable";
        case DeviceClass::loopbackMix:  return "loopbackMix";
        case DeviceClass::appDevice:    return "appDevice";
        case DeviceClass::multiOutput:  return "multiOutput";
    }
    return "?";
}
} // namespace

TEST (DeviceRouting, ClassifiesNamesByFirstMatchingList)
{
    const struct
    {
        const char* name;
        DeviceClass expected;
    } cases[] = {
        { "CABLE Output (VB-Audio Virtual Cable)", DeviceClass::virtualCable },
        { "CABLE Input (VB-Audio Virtual Cable)", DeviceClass::virtualCable },
        { "Microsoft Teams Audio", DeviceClass::appDevice },
        { "Microsoft Teams Virtual Cable", DeviceClass::appDevice }, // app list wins over cable list
        { "Stereo Mix (Realtek(R) Audio)", DeviceClass::loopbackMix },
        { "stereo mix", DeviceClass::loopbackMix },
        { "Speakers (Realtek(R) Audio)", DeviceClass::ordinary },
        { "Thiết bị tổng hợp", DeviceClass::multiOutput },
        { "THIẾT BỊ TỔNG HỢP", DeviceClass::multiOutput }, // Vietnamese capitals fold too
        { "Đa đầu ra (USB)", DeviceClass::multiOutput },
        { "VoiceMeeter Aux Input", DeviceClass::virtualCable },
        { "BlackHole 2ch", DeviceClass::virtualCable },
        { "Aggregate Device", DeviceClass::multiOutput },
        { "NVIDIA Broadcast", DeviceClass::appDevice },
        { "", DeviceClass::ordinary },
        { "   ", DeviceClass::ordinary },
    };
    for (auto& c : cases)
        EXPECT_EQ (className (routing::classifyDevice (u8 (c.name))), std::string (className (c.expected))) << c.name;

    // The cable word comes after 160000 characters of filler, so a classification that looked only
    // at the start of a long name would answer ordinary.
    const auto longName = juce::String::repeatedString ("Realtek ", 20000) + "CABLE Input";
    EXPECT_EQ (routing::classifyDevice (longName), DeviceClass::virtualCable);
}

TEST (DeviceRouting, NameWordTests)
{
    EXPECT_TRUE (routing::nameContainsAny ("My AIRPODS Pro", { "AirPods" }));
    // An empty word counts as no match, although a plain substring search would find it in any
    // name.
    EXPECT_FALSE (routing::nameContainsAny ("Speakers", { "" }));
    EXPECT_FALSE (routing::nameContainsAny ("", { "Speaker" }));
    EXPECT_TRUE (routing::isBluetoothDevice ("Headset (WH-1000XM4 Hands-Free)"));
    EXPECT_TRUE (routing::isBluetoothDevice ("Galaxy Buds2"));
    EXPECT_FALSE (routing::isBluetoothDevice ("Headset Microphone")); // "Headset (" needs the bracket
    EXPECT_FALSE (routing::isBluetoothDevice ("Speakers (Realtek(R) Audio)"));
}

TEST (DeviceRouting, HardwareKeys)
{
    // A bracketed part that follows other text becomes the key, up to the last bracket, so the
    // inner "(R)" survives. In "(Foo) Bar" nothing precedes the bracket and the whole name stays.
    // Without brackets, direction words such as "In" and "Output" drop out, which can leave an
    // empty key.
    const std::pair<const char*, const char*> cases[] = {
        { "Line In", "line" },
        { "Speakers (Realtek(R) Audio)", "realtek(r) audio" },
        { "(Foo) Bar", "(foo) bar" },
        { "CABLE Input", "cable" },
        { "  Out  In   Output ", "" },
        { "Loa (Thiết Bị USB)", "thiết bị usb" },
        { "", "" },
    };
    for (auto& [name, key] : cases)
        EXPECT_EQ (routing::hardwareKey (u8 (name)), u8 (key)) << name;
}

TEST (DeviceRouting, SameHardwareAndEndpoint)
{
    // The hardware match depends on argument order: the first two rows hold the same pair swapped,
    // and only the one with the loopback name first matches. A type containing "asio" in any
    // letter case turns both answers off. Endpoint equality ignores outer spaces and letter case,
    // but two empty names are not equal.
    const struct
    {
        const char *name, *other, *type;
        bool sameHardware, sameEndpoint;
    } cases[] = {
        { "Stereo Mix (Realtek(R) Audio)", "Speakers (Realtek(R) Audio)", "Windows Audio", true, false },
        { "Speakers (Realtek(R) Audio)", "Stereo Mix (Realtek(R) Audio)", "Windows Audio", false, false },
        { "Stereo Mix (Realtek(R) Audio)", "Speakers (Realtek(R) Audio)", "asio", false, false },
        { "Stereo Mix (Realtek(R) Audio)", "Speakers (Realtek(R) Audio)", "Steinberg Asio Driver", false, false },
        { "CABLE Output (VB-Audio Virtual Cable)", "CABLE Input (VB-Audio Virtual Cable)", "ALSA", true, false },
        { "Microphone (USB Mic)", "Microphone (USB Mic)", "ALSA", false, true },
        { "  microphone (usb mic) ", "Microphone (USB Mic)", "ALSA", false, true },
        { "Microphone (USB Mic)", "Microphone (USB Mic)", "ASIO", false, false },
        { "CABLE Output (VB-Audio Virtual Cable)", "cable output (vb-audio virtual cable)", "", true, true },
        // equal keys, but only one side is a cable
        { "CABLE Output (Realtek(R) Audio)", "Speakers (Realtek(R) Audio)", "ALSA", false, false },
        // app devices and aggregates never match by key
        { "Microsoft Teams Audio (Teams)", "Speakers (Teams)", "ALSA", false, false },
        { "Aggregate (Foo)", "Multi-Output (Foo)", "ALSA", false, false },
        { "", "", "ALSA", false, false },
        { "   ", "Stereo Mix", "ALSA", false, false },
    };
    // Both functions run on the same row because their answers are independent: two identical USB
    // microphones are one endpoint but not matching hardware, while a cable's output and input are
    // the reverse.
    for (auto& c : cases)
    {
        EXPECT_EQ (routing::isSameAudioHardware (c.name, c.other, c.type), c.sameHardware)
            << c.name << " / " << c.other << " / " << c.type;
        EXPECT_EQ (routing::isSameEndpointName (c.name, c.other, c.type), c.sameEndpoint)
            << c.name << " / " << c.other << " / " << c.type;
    }
}

TEST (DeviceRouting, SameDeviceTriesExtraTokensButNotTheNamePairTwice)
{
    routing::MatchRules rules;
    // Only names starting with "alias" get a class that can match, so "x#1" and "y#1" cannot match
    // directly and any success has to come from the tokens.
    rules.classify = [] (const juce::String& n)
    {
        return n.startsWith ("alias") ? DeviceClass::loopbackMix : DeviceClass::ordinary;
    };
    // Keeps the text after "#": "x#1" and "y#1" both yield "alias 1", while "y#2" yields "alias 2"
    // and has a different key.
    rules.tokens = [] (const juce::String& n) { return juce::StringArray { "alias " + n.fromFirstOccurrenceOf ("#", false, false) }; };

    EXPECT_TRUE (routing::sameDevice ("x#1", "y#1", rules));  // through the two aliases
    EXPECT_FALSE (routing::sameDevice ("x#1", "y#2", rules));
    EXPECT_FALSE (routing::sameDevice ("", "y#1", rules));

    // The system rules add no tokens: an ordinary name never matches, not even itself.
    EXPECT_FALSE (routing::sameDevice ("Speakers (Realtek(R) Audio)", "Speakers (Realtek(R) Audio)",
                                       routing::systemMatchRules()));
    // The ordinary name comes first here, yet the pair matches, unlike the same order in
    // isSameAudioHardware.
    EXPECT_TRUE (routing::sameDevice ("Speakers (Realtek(R) Audio)", "Stereo Mix (Realtek(R) Audio)",
                                      routing::systemMatchRules()));
}

TEST (DeviceRouting, SignificantTokens)
{
    // Tokens are lower case, in name order, with repeats kept. "scarlett" brings "focusrite" in
    // right behind it, unless the name already contains that word. Length alone does not decide:
    // "loa" stays, while "2i2", "4th" and "gen" go.
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        { "Focusrite USB ASIO", { "focusrite" } },
        { "Scarlett Solo 4th Gen", { "scarlett", "focusrite", "solo" } },
        { "scarlett 2i2 usb", { "scarlett", "focusrite" } },
        { "Focusrite Scarlett", { "focusrite", "scarlett" } },
        { "Scarlett Focusrite Clarett", { "scarlett", "focusrite", "clarett" } },
        { "Yamaha Yamaha AG06", { "yamaha", "yamaha", "ag06" } },
        { "Loa Thiết-bị", { "loa", "thiết" } },  // "bị" is two letters
        { "MOTU M2 (3- M2)", { "motu" } },
        { "", {} },
    };
    for (auto& [name, expected] : cases)
    {
        juce::StringArray want;
        for (auto* w : expected)
            want.add (u8 (w));
        // Joining the lists makes one comparison cover content, order and count, and a failure
        // prints both lists whole.
        EXPECT_EQ (routing::significantTokens (u8 (name)).joinIntoString ("|"), want.joinIntoString ("|")) << name;
    }
}

TEST (DeviceRouting, SameHardwareByTokens)
{
    // The first row matches only through the maker's name that "scarlett" adds to its tokens.
    // Cables and app devices are refused before tokens count: a cable does not even match itself,
    // and "Teams" on both sides is not enough.
    const struct
    {
        const char *a, *b;
        bool expected;
    } cases[] = {
        { "Speakers (Scarlett 2i2 USB)", "Focusrite USB ASIO", true },
        { "Speakers (Realtek(R) Audio)", "Realtek ASIO", true },
        { "Speakers (Realtek(R) Audio)", "Focusrite USB ASIO", false },
        { "Speakers (Behringer UMC)", "UMC ASIO Driver", true },
        { "Headphones (Behri)", "Behringer UMC", true },   // prefix either way
        { "CABLE Input (VB-Audio Virtual Cable)", "CABLE Input (VB-Audio Virtual Cable)", false },
        { "CABLE Input (VB-Audio Virtual Cable)", "Anything", false },
        { "Microsoft Teams Audio (Teams)", "Teams ASIO", false },
        { "Speakers (Scarlett 2i2 USB)", "  ", false },
        { "", "Focusrite", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (routing::sameHardwareByTokens (c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST (DeviceRouting, SpeakersOrHeadphonesByFormFactorThenName)
{
    using mirel::platform::PlaybackDevice;
    auto device = [] (const char* name, const char* formFactor)
    {
        PlaybackDevice d;
        d.name = u8 (name);
        d.formFactor = formFactor;
        return d;
    };
    // "Loa ngoài" is listed twice on purpose: the first entry has no form factor, so the search
    // must go on to the headset entry instead of stopping at the first equal name.
    const std::vector<PlaybackDevice> devices {
        device ("Desk Headphones", "speaker"),  // the form factor beats the name
        device ("Room Speakers", "headphone"),
        device ("Loa ngoài", ""),                // no form factor: the next match or the name decides
        device ("Loa ngoài", "headset"),
        device ("Line Out", "hifi"),
    };
    // True means speakers. Where no form factor settles it, a headphone word beats a speaker word,
    // as in "Speaker Headphone combo", and cable or app names answer false even with "Speaker" in
    // them.
    const struct
    {
        const char* name;
        bool expected;
    } cases[] = {
        { "Desk Headphones", true },
        { "  Desk Headphones ", true },
        { "desk headphones", false },        // exact comparison: falls to the name rule
        { "Room Speakers", false },
        { "Loa ngoài", false },              // the second entry has a form factor
        { "Line Out", false },
        { "Speakers (Realtek(R) Audio)", true },
        { "Tai nghe (Realtek(R) Audio)", false },
        { "Speaker Headphone combo", false },
        { "CABLE Input (VB-Audio Virtual Cable) Speaker", false },
        { "Discord Speaker", false },
        { "LG Monitor", true },
        { "Loa(USB)", true },
        { "", false },
        { "   ", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (routing::guessHeadphonesOrSpeakers (u8 (c.name), devices), c.expected) << c.name;

    // No devices at all: only the name decides.
    EXPECT_TRUE (routing::guessHeadphonesOrSpeakers (u8 ("Loa ngoài"), {}));
    EXPECT_FALSE (routing::guessHeadphonesOrSpeakers (u8 ("Bàn Tai nghe"), {}));
}

//==============================================================================
class DeviceRoutingServer : public mireltest::PrivatePulseSuite<DeviceRoutingServer>
{
public:
    // The base class receives this class as its template argument, so it can reach the list
    // without a virtual call. The last field of an entry is the form factor, and an empty one
    // stands for none.
    static std::vector<mireltest::PrivatePulseServer::Sink> sinks()
    {
        return { { "desk", "Desk Speakers", "speaker" }, { "phones", "Studio Phones", "headphone" },
                 { "plain", "Plain Device", "" } };
    }
};

TEST_F (DeviceRoutingServer, FormFactorOfTheSoundServerDecides)
{
    // Without a device list argument, the guess relies on the devices the sound server reports.
    EXPECT_TRUE (routing::guessHeadphonesOrSpeakers ("Desk Speakers"));
    EXPECT_FALSE (routing::guessHeadphonesOrSpeakers ("Studio Phones"));
    EXPECT_FALSE (routing::guessHeadphonesOrSpeakers ("Plain Device"));  // no form factor, no speaker word
    EXPECT_TRUE (routing::guessHeadphonesOrSpeakers ("Other Speaker"));  // no such device: the name
}
