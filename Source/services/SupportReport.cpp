/*
 * Turns the collected facts and the user's answers into one JSON report, takes private data out of
 * it and cuts its text to size. buildReport copies the blocks it is given, so the later steps can
 * change the report in place without touching the caller's values. Scrubbing has to come before
 * serialiseReport, because the returned text holds whatever the report holds at that moment.
 * Scrubbing and trimming both walk the value tree recursively, through objects and arrays alike.
 * The Linux platform facts are built separately and enter the report as one of its blocks.
 */
#include "services/SupportReport.h"
#include "services/JsonWriter.h"
#include <cstring>
#include <sys/utsname.h>
#include <time.h>

namespace support
{
const std::vector<Choice>& problemKinds()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Choice> kinds {
        { "audio_glitch", NEEDS_TRANS ("Crackling, pops or sound cutting out") },
        { "latency", NEEDS_TRANS ("Delay (voice late in the headphones)") },
        { "music", NEEDS_TRANS ("Background music") },
        { "stream", NEEDS_TRANS ("Livestream, OBS or Mix Out") },
        { "tuning", NEEDS_TRANS ("Pitch correction or voice effects") },
        { "other", NEEDS_TRANS ("Something else") },
    };
    return kinds;
}

const std::vector<Choice>& whereHeard()
{
    static const std::vector<Choice> places {
        { "headphones", NEEDS_TRANS ("In the headphones") },
        { "stream", NEEDS_TRANS ("On the stream") },
        { "recording", NEEDS_TRANS ("In the recorded file") },
    };
    return places;
}

namespace
{
juce::var emptyObject() { return juce::var (new juce::DynamicObject()); }
juce::var emptyArray() { return juce::var (juce::Array<juce::var>()); }

// Returns a deep copy, so the report never shares a nested object or array with its source. The
// fallback covers both a value that is not an object and an object without the key.
juce::var memberOr (const juce::var& object, const char* key, juce::var fallback)
{
    if (auto* o = object.getDynamicObject(); o != nullptr && o->hasProperty (key))
        return o->getProperty (key).clone();
    return fallback;
}

// Names are compared whole and without regard to case: "EMAIL" matches, "emailCount" does not. A
// matching member goes with everything below it.
const char* const privateKeys[] = { "email",    "displayName", "display_name",  "name_user", "apiKey",
                                    "api_key",  "key_secret",  "signature",     "sig",       "signedPayload",
                                    "password", "token",       "lyrics",        "chat",      "messages" };

bool isPrivateKey (const juce::String& key)
{
    for (auto* k : privateKeys)
        if (key.equalsIgnoreCase (k))
            return true;
    return false;
}

// The underscore counts as part of a word, so the user name "ann" is left alone in "ann_2".
bool isWordChar (juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_'; }

// Searches the original text only and builds the result beside it, so inserted text is never
// searched again. With "ann" replaced by "[user]" as a whole word, "ann met Ann" has hits at 0 and
// 8 and gives "[user] met [user]".
juce::String replaceIgnoringCase (const juce::String& text, const juce::String& what, const juce::String& with,
                                  bool wholeWord)
{
    juce::String out;
    int from = 0;
    for (;;)
    {
        // A hit rejected as part of a longer word moves the search on by one character only, so an
        // overlapping hit is still found. A hit at the very end reads the string's terminator,
        // which is no word character.
        int at = text.indexOfIgnoreCase (from, what);
        // A user name counts only where it stands alone (not inside a longer word).
        while (at >= 0 && wholeWord
               && ((at > 0 && isWordChar (text[at - 1])) || isWordChar (text[at + what.length()])))
            at = text.indexOfIgnoreCase (at + 1, what);
        if (at < 0)
            break;
        out << text.substring (from, at) << with;
        from = at + what.length();
    }
    // from is still 0 only when nothing was replaced; the text then goes back unchanged.
    return from == 0 ? text : out + text.substring (from);
}

// Six hex pairs joined by one separator (":" "-" "_"), not inside a longer run of letters or digits.
juce::String redactHardwareAddresses (const juce::String& text)
{
    // 17 characters are six pairs (12) and five separators. Shorter texts can't hold an address.
    const int n = text.length();
    if (n < 17)
        return text;
    juce::String out;
    int copied = 0;
    for (int i = 0; i + 17 <= n; ++i)
    {
        // Only a letter or digit in front rules a match out; a separator there does not. So
        // "dev_00_11_22_33_44_55" becomes "dev_XX_XX_XX_XX_XX_XX".
        if (i > 0 && juce::CharacterFunctions::isLetterOrDigit (text[i - 1]))
            continue;
        const auto sep = text[i + 2];
        if (sep != ':' && sep != '-' && sep != '_')
            continue;
        bool match = true;
        // Positions 2, 5, 8, 11 and 14 must repeat the first separator, the others must be hex
        // digits. An address that mixes ":" and "-" is not a match.
        for (int k = 0; k < 17 && match; ++k)
            match = (k % 3 == 2) ? text[i + k] == sep : juce::CharacterFunctions::getHexDigitValue (text[i + k]) >= 0;
        if (! match || (i + 17 < n && juce::CharacterFunctions::isLetterOrDigit (text[i + 17])))
            continue;
        out << text.substring (copied, i) << juce::String ("XX") + sep + "XX" + sep + "XX" + sep + "XX" + sep + "XX" + sep + "XX";
        copied = i + 17;
        // Together with the loop's own step this continues right behind the address, in line with
        // copied.
        i += 16;
    }
    return copied == 0 ? text : out + text.substring (copied);
}

struct Scrub
{
    juce::String home, user;
};

// The home folder goes first because it usually contains the user name. In the other order
// "/home/ann/x" would turn into "/home/[user]/x" and the home path would no longer be found; this
// way it becomes "~/x". Names of fewer than two characters are skipped, since a single letter
// would hit ordinary text.
juce::String scrubText (juce::String text, const Scrub& s)
{
    if (s.home.length() >= 2)
        text = replaceIgnoringCase (text, s.home, "~", false);
    if (s.user.length() >= 2)
        text = replaceIgnoringCase (text, s.user, "[user]", true);
    return redactHardwareAddresses (text);
}

// Changes the tree in place: private members are removed before the walk goes deeper, and every
// remaining string is rewritten. Numbers, booleans and void stay as they are.
void scrubValue (juce::var& value, const Scrub& s)
{
    if (auto* object = value.getDynamicObject())
    {
        auto& props = object->getProperties();
        // Runs backwards, as each removal shifts the members behind it down by one.
        for (int i = props.size(); --i >= 0;)
            if (isPrivateKey (props.getName (i).toString()))
                props.remove (props.getName (i));
        for (int i = 0; i < props.size(); ++i)
            scrubValue (*props.getVarPointerAt (i), s);
    }
    else if (auto* array = value.getArray())
    {
        for (auto& element : *array)
            scrubValue (element, s);
    }
    else if (value.isString())
    {
        value = scrubText (value.toString(), s);
    }
}

// Bytes of a text held as UTF-8 (the string class keeps it so).
size_t utf8Length (const juce::String& text) { return std::strlen (text.toRawUTF8()); }
size_t utf8Bytes (const juce::var& value) { return utf8Length (writeJson (value, JsonLayout::oneLine)); }

// Bytes the one-line text loses when these elements of an array of `size` go: each element and
// one ", " per element, but one separator less when nothing stays.
size_t bytesOfElements (const juce::Array<juce::var>& array, int from, int count)
{
    size_t bytes = 0;
    for (int i = from; i < from + count; ++i)
        bytes += utf8Bytes (array.getReference (i)) + 2;
    // For [1, 2, 3], written in 9 bytes, removing two elements takes 2 * (1 + 2) = 6 and leaves
    // "[1]". Removing all three takes 9 - 2 = 7 and leaves "[]".
    return count == array.size() && count > 0 ? bytes - 2 : bytes;
}

// Finds the key at any depth and returns the number of elements removed. removedBytes may be null;
// otherwise the size of the cut is added to what it already holds.
int trimIn (juce::var& value, const juce::Identifier& key, int limit, bool keepLast, size_t* removedBytes)
{
    int removed = 0;
    if (auto* object = value.getDynamicObject())
    {
        auto& props = object->getProperties();
        for (int i = 0; i < props.size(); ++i)
        {
            auto& member = *props.getVarPointerAt (i);
            if (props.getName (i) == key)
                if (auto* array = member.getArray(); array != nullptr && array->size() > limit)
                {
                    // With 60 elements and a limit of 50, extra is 10: keepLast removes indexes 0
                    // to 9, otherwise 50 to 59 go. The size has to be measured before removeRange,
                    // while the elements still exist.
                    const int extra = array->size() - limit;
                    if (removedBytes != nullptr)
                        *removedBytes += bytesOfElements (*array, keepLast ? 0 : limit, extra);
                    array->removeRange (keepLast ? 0 : limit, extra);
                    removed += extra;
                }
            // Goes on into the member after its own cut, so removed elements are not visited and
            // their bytes are not counted twice.
            removed += trimIn (member, key, limit, keepLast, removedBytes);
        }
    }
    else if (auto* array = value.getArray())
    {
        for (auto& element : *array)
            removed += trimIn (element, key, limit, keepLast, removedBytes);
    }
    return removed;
}

// A missing file and one above 65536 bytes both give an empty text, which readOsRelease turns into
// an object without members.
juce::String readSmallTextFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > 65536)
        return {};
    return file.loadFileAsString();
}
} // namespace

juce::var buildReport (const UserInput& input, const ReportParts& parts)
{
    // report owns the object from the next line on; root is only a shortcut to it and is valid as
    // long as report lives. The same pattern is used for the other objects here.
    auto* root = new juce::DynamicObject();
    juce::var report (root);
    root->setProperty ("schema", reportSchema);
    // "schema", "meta" and "user" are always set, and first. The size count in serialiseReport
    // relies on this: a block it removes always has a separator in front.
    root->setProperty ("meta", parts.meta.isObject() ? parts.meta.clone() : emptyObject());

    auto* user = new juce::DynamicObject();
    user->setProperty ("category", input.category);
    juce::Array<juce::var> heard;
    for (const auto& h : input.heardWhere)
        heard.add (h);
    user->setProperty ("heardWhere", heard);
    // Blanks are trimmed before the cut, so leading ones don't use up the 2000 characters.
    user->setProperty ("description", input.description.trim().substring (0, maxDescriptionLength));
    root->setProperty ("user", juce::var (user));

    const std::pair<const char*, const juce::var*> blocks[] = {
        { "audioDevice", &parts.audioDevice }, { "audioHealth", &parts.audioHealth },
        { "music", &parts.music },             { "headphones", &parts.headphones },
        { "mixOut", &parts.mixOut },           { "latency", &parts.latency },
        { "balance", &parts.balance },         { "calibration", &parts.calibration },
        { "preset", &parts.preset },           { "params", &parts.params },
        { "feedback", &parts.feedback },       { "platform", &parts.platform },
        { "lastTake", &parts.lastTake },       { "sample", &parts.sample },
    };
    for (const auto& [key, value] : blocks)
        if (value->isObject())
            root->setProperty (key, value->clone());

    // The monitor value does not become a block of its own. Its events go to the top level, and
    // its xrun list goes into "audioHealth" if that block was given; the list is added to the
    // report's copy, not to parts.
    if (parts.monitor.isObject())
    {
        root->setProperty ("events", memberOr (parts.monitor, "events", emptyArray()));
        if (auto* health = root->getProperty ("audioHealth").getDynamicObject())
            health->setProperty ("xrunsPerMinute", memberOr (parts.monitor, "xrunsPerMinute", emptyArray()));
    }
    return report;
}

void scrubPrivateFields (juce::var& value, const juce::String& homePath, const juce::String& userName)
{
    Scrub s;
    s.home = homePath;
    // A trailing slash would leave nothing behind the last "/" for the user name below.
    // "/home/ann/" becomes "/home/ann", which gives "ann".
    while (s.home.endsWithChar ('/') || s.home.endsWithChar ('\\'))
        s.home = s.home.dropLastCharacters (1);
    s.user = userName.isNotEmpty() ? userName : s.home.fromLastOccurrenceOf ("/", false, false);
    scrubValue (value, s);
}

int trimArrays (juce::var& document, const juce::Identifier& key, int limit, bool keepLast)
{
    // A negative limit counts as 0 and empties the arrays.
    return trimIn (document, key, juce::jmax (0, limit), keepLast, nullptr);
}

juce::String serialiseReport (juce::var& report)
{
    // The text is written once, then its length is followed through each cut (what a removed
    // member or element took), and written again only when something was cut.
    juce::StringArray noted;
    const auto note = [&noted] (const char* what) { noted.addIfNotAlreadyThere (what); };
    auto* root = report.getDynamicObject();
    size_t bytes = 0;
    const auto tooLong = [&bytes] { return bytes > (size_t) maxReportBytes; };
    // Returns false for a block that isn't there, so serialiseReport notes only what was really
    // taken out.
    const auto removeBlock = [root, &bytes] (const char* key) {
        if (root == nullptr || ! root->hasProperty (key))
            return false;
        // ", " + quoted key + ": " + value; these blocks never come first.
        bytes -= 2 + juce::String (key).getNumBytesAsUTF8() + 2 + 2 + utf8Bytes (root->getProperty (key));
        root->removeProperty (key);
        return true;
    };
    const auto trim = [&report, &bytes] (const char* key, int limit, bool keepLast) {
        size_t removed = 0;
        const int count = trimIn (report, key, limit, keepLast, &removed);
        bytes -= removed;
        return count;
    };
    const auto trimDevices = [&trim] (int limit) { return trim ("outputs", limit, false) + trim ("inputs", limit, false); };

    // These two cuts are made whatever the size of the report: 32 entries per device list and the
    // last 50 events.
    if (trimDevices (32) > 0)
        note ("deviceLists");
    if (trim ("events", 50, true) > 0)
        note ("events");
    auto text = writeJson (report, JsonLayout::oneLine, 15);
    // The count starts here. What the two cuts above subtracted from it is overwritten, as this
    // text was written after them.
    bytes = utf8Length (text);
    // From here each step runs only while the count is still over the limit, so the order decides
    // what is given up first: the last take, longer device lists, the parameters, older events,
    // then all events.
    if (tooLong() && removeBlock ("lastTake"))
        note ("lastTake");
    if (tooLong() && trimDevices (8) > 0)
        note ("deviceLists");
    if (tooLong() && removeBlock ("params"))
        note ("params");
    if (tooLong() && trim ("events", 20, true) > 0)
        note ("events");
    if (tooLong() && removeBlock ("events"))
        note ("events");
    // Cuts made before the first write also need this second one, because only now does the report
    // name them. A block cut in two steps is listed once.
    if (! noted.isEmpty() && root != nullptr)
    {
        juce::Array<juce::var> list;
        for (const auto& n : noted)
            list.add (n);
        root->setProperty ("trimmed", list);
        text = writeJson (report, JsonLayout::oneLine, 15);
    }
    return text;
}

juce::var readOsRelease (const juce::File& file)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    for (auto line : juce::StringArray::fromLines (readSmallTextFile (file)))
    {
        line = line.trim();
        if (line.isEmpty() || line.startsWithChar ('#') || ! line.containsChar ('='))
            continue;
        // Both parts split at the first "=", so "A=b=c" gives the key A and the value "b=c".
        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();
        // Removes one pair of equal quotes. The length check keeps a lone quote character from
        // being taken for both ends. For "abc" in quotes the length is 5, and substring (1, 4)
        // leaves abc.
        if (value.length() >= 2 && (value[0] == '"' || value[0] == '\'') && value.getLastCharacter() == value[0])
            value = value.substring (1, value.length() - 1);
        // Lines whose key has other characters, or none, are dropped. When a key appears twice the
        // later line wins.
        if (key.isNotEmpty() && key.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"))
            object->setProperty (key, value);
    }
    return result;
}

juce::var linuxPlatformFacts (const juce::var& pluginFacts, const juce::var& winFacts, bool processLoopbackSupported,
                              const juce::String& soundServerName)
{
    auto* root = new juce::DynamicObject();
    juce::var platform (root);
    if (pluginFacts.isObject())
        root->setProperty ("plugin", pluginFacts.clone());

    // The facts are copied before the members below are set, so the caller's object stays
    // unchanged. Members of the same name in winFacts are overwritten.
    auto win = winFacts.isObject() ? winFacts.clone() : emptyObject();
    auto* w = win.getDynamicObject();
    w->setProperty ("windowsBuild", juce::String());
    w->setProperty ("processLoopbackSupported", processLoopbackSupported);
    w->setProperty ("displayVersion", juce::String());
    root->setProperty ("win", win);

    auto* lx = new juce::DynamicObject();
    lx->setProperty ("osRelease", readOsRelease());
    auto* un = new juce::DynamicObject();
    struct utsname names {};
    // If the call fails, "uname" stays in the report as an empty object.
    if (uname (&names) == 0)
    {
        // The node name (the computer's name) stays out: it often holds the user's name.
        un->setProperty ("sysname", juce::String::fromUTF8 (names.sysname));
        un->setProperty ("release", juce::String::fromUTF8 (names.release));
        un->setProperty ("version", juce::String::fromUTF8 (names.version));
        un->setProperty ("machine", juce::String::fromUTF8 (names.machine));
    }
    lx->setProperty ("uname", juce::var (un));
    lx->setProperty ("soundServer", soundServerName);
    struct timespec boot {};
    // CLOCK_BOOTTIME also counts the time the computer was suspended, unlike the monotonic clock.
    // A failed call reports 0.
    const auto uptime = clock_gettime (CLOCK_BOOTTIME, &boot) == 0 ? (juce::int64) boot.tv_sec : (juce::int64) 0;
    lx->setProperty ("uptimeSec", uptime);
    root->setProperty ("linux", juce::var (lx));
    return platform;
}
} // namespace support
