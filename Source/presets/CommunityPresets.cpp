/*
 * Converts community presets between their in-memory form, JSON and pasted codes, and supplies the
 * built-in ones. Pasted text enters through parsePresetCode, which unwraps and parses it and hands
 * the object to communityPresetFromJson, where sound values are forced into their ranges and gaps
 * are filled with fallbacks. Built-ins and presets read from JSON start from the same EQ template,
 * so a band that is not described still has usable values. voiceTypeFor stands apart: it is a
 * plain rule over figures that the caller has gathered.
 */
#include "presets/CommunityPresets.h"
#include "ParameterLayout.h"
#include "services/JsonFields.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Returns a pointer into the object's own property set, so it is good only while that object lives
// and is not changed. Null means no object, no such member or a method; a member that is present
// but holds a null value still gives a pointer.
const juce::var* member (const juce::var& object, const juce::Identifier& name)
{
    auto* dynamic = object.getDynamicObject();
    if (dynamic == nullptr)
        return nullptr;
    auto* value = dynamic->getProperties().getVarPointer (name);
    return value != nullptr && ! value->isMethod() ? value : nullptr;
}

// The fallback passes through the limits as well, so the result lies in low..high whatever the
// JSON holds: a freq of 30000 with limits 20 and 20000 becomes 20000.
float readNumber (const juce::var& object, const char* name, float fallback, float low, float high)
{
    return juce::jlimit (low, high, getFloatProperty (object, name, fallback));
}

int readWhole (const juce::var& object, const char* name, int fallback, int low, int high)
{
    return juce::jlimit (low, high, jsonInt (object, name, fallback));
}

// The returned var takes shared ownership of the new object, so nothing here deletes it. The keys
// must match those communityPresetFromJson reads for a band.
juce::var bandToJson (const CommunityEqBand& band)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("on", band.on);
    o->setProperty ("type", band.type);
    o->setProperty ("freq", (double) band.freq);
    o->setProperty ("gain", (double) band.gain);
    o->setProperty ("q", (double) band.q);
    return o;
}

// Each prefix is four characters long, and parsePresetCode cuts off exactly four; a prefix of
// another length would need a change there too. Case is ignored, so "mr1:" is accepted.
bool startsWithLegacyPrefix (const juce::String& text)
{
    for (auto* prefix : { "MR1:", "YR1:", "LU1:" })
        if (text.startsWithIgnoreCase (prefix))
            return true;
    return false;
}

} // namespace

// Copies the type, frequency, gain and Q of the voice EQ's own defaults and switches each band on.
// The array holds six bands, so numVoiceEqBands must not exceed six.
std::array<CommunityEqBand, 6> communityEqTemplate()
{
    std::array<CommunityEqBand, 6> bands;
    for (int i = 0; i < numVoiceEqBands; ++i)
    {
        const auto& d = voiceEqBandDefaults[i];
        bands[(size_t) i] = { d.type, d.frequency, d.gain, d.q, true };
    }
    return bands;
}

// Joins the grouped values of one built-in row into a full preset. userRating starts at 0, which
// lets CommunityLibrary::load add the user's saved rating to the average and the count.
PresetMeta makeBuiltinCommunityPreset (const juce::String& id, const juce::String& name, const juce::String& author,
                                       const juce::String& description, const juce::String& genre,
                                       const juce::String& voiceType, float ratingAvg, int ratingCount, int downloads,
                                       const CommunityTuneValues& tune, float band1Cutoff,
                                       const std::array<float, 5>& gainsOfBands2To6, const CommunityEffectValues& effects)
{
    PresetMeta p;
    p.id = id;
    p.name = name;
    p.author = author;
    p.description = description;
    p.genre = genre;
    p.voiceType = voiceType;
    p.ratingAvg = ratingAvg;
    p.ratingCount = ratingCount;
    p.downloads = downloads;
    p.userRating = 0;
    p.builtIn = true;
    p.tuneAmount = tune.tuneAmount;
    p.tuneMode = tune.tuneMode;
    p.retuneSpeedMs = tune.retuneSpeedMs;
    p.humanize = tune.humanize;
    p.flexTune = tune.flexTune;
    p.vibrato = tune.vibrato;
    p.eqBands = communityEqTemplate();
    // Band 1 gets only a cutoff and bands 2 to 6 only a gain; type, Q and the remaining values
    // stay as in the template.
    p.eqBands[0].freq = band1Cutoff;
    // Shifted by one because band 1 has no gain in the row: the first gain, index 0, lands in
    // eqBands[1], which is band 2.
    for (size_t i = 0; i < gainsOfBands2To6.size(); ++i)
        p.eqBands[i + 1].gain = gainsOfBands2To6[i];
    p.deEss = effects.deEss;
    p.compAmount = effects.compAmount;
    p.compMode = effects.compMode;
    p.reverbAmount = effects.reverbAmount;
    p.reverbMode = effects.reverbMode;
    return p;
}

// The number groups follow the parameter order of makeBuiltinCommunityPreset. In the first row,
// 35, 1, 95, 65, 55, 100 are tune amount, mode, retune speed, humanize, flex tune and vibrato, 75
// is the band 1 cutoff, and 45, 45, 1, 52, 3 are de-esser, compressor amount and mode, reverb
// amount and mode. The id is the key under which CommunityLibrary saves the user's rating, so a
// changed id loses that rating.
std::vector<PresetMeta> builtinCommunityPresets()
{
    return {
        makeBuiltinCommunityPreset ("comm_bolero_sweet", "Sweet Bolero Lounge", "Tuan Bolero",
                                    NEEDS_TRANS ("Lush stereo echo with warm low-mids; preserves natural Vietnamese vibrato and slides"),
                                    "Bolero", "Male Warm", 4.9f, 148, 1420, { 35, 1, 95, 65, 55, 100 }, 75,
                                    { 2.0f, -1.5f, 0.5f, 2.0f, 2.5f }, { 45, 45, 1, 52, 3 }),
        makeBuiltinCommunityPreset ("comm_tiktok_idol", "TikTok Idol Crystal", "Linh Live",
                                    NEEDS_TRANS ("Silky 8.5 kHz air boost and tight vocal leveling that cuts through phone speakers on live streams"),
                                    "Live Stream", "Female Bright", 4.8f, 215, 2310, { 62, 0, 35, 25, 10, 40 }, 110,
                                    { -2.0f, -2.5f, 0.0f, 3.2f, 4.8f }, { 65, 58, 0, 34, 2 }),
        makeBuiltinCommunityPreset ("comm_ballad_tear", "Late Night Acoustic Ballad", "Mai Acoustic",
                                    NEEDS_TRANS ("Intimate hall tail and gentle compression so soft falsetto notes stay upfront without harshness"),
                                    "Ballad", "Light / Airy", 4.9f, 96, 890, { 50, 1, 70, 50, 35, 85 }, 85,
                                    { 0.5f, -2.0f, -0.5f, 2.5f, 3.5f }, { 55, 48, 1, 42, 1 }),
        makeBuiltinCommunityPreset ("comm_vpop_remix", "V-Pop Club & Remix Hook", "DJ Khoa",
                                    NEEDS_TRANS ("Fast pitch snap, punchy compression, and bright presence for Vinahouse / EDM / V-Pop remixes"),
                                    "V-Pop", "All Voices", 4.7f, 112, 1150, { 82, 0, 12, 10, 0, 20 }, 115,
                                    { -2.5f, -3.0f, 0.5f, 4.0f, 5.2f }, { 68, 65, 2, 28, 2 }),
        makeBuiltinCommunityPreset ("comm_male_baritone", "Deep Baritone Warmth", "Huy Tran",
                                    NEEDS_TRANS ("Cleans 350 Hz boxiness on condenser mics while keeping chest resonance rich and commanding"),
                                    "Ballad", "Deep / Bass", 4.8f, 84, 760, { 55, 0, 42, 30, 15, 50 }, 72,
                                    { 1.8f, -3.2f, 0.0f, 2.8f, 3.0f }, { 52, 52, 0, 38, 1 }),
        makeBuiltinCommunityPreset ("comm_melodic_rap", "Melodic Trap & R&B", "Bao Flow",
                                    NEEDS_TRANS ("Zero-retune robotic snap with tight de-essing and short room ambience for modern melodic rap"),
                                    "Rap / Trap", "Husky / Emotional", 4.7f, 73, 640, { 96, 2, 3, 5, 0, 0 }, 120,
                                    { -3.0f, -2.8f, 1.0f, 3.8f, 4.5f }, { 65, 68, 2, 16, 0 }),
    };
}

// Built on first use and then shared. NEEDS_TRANS only marks a text for translation and leaves it
// in English, the form in which presets store their genre.
const juce::StringArray& communityGenres()
{
    static const juce::StringArray list { NEEDS_TRANS ("Live Stream"), NEEDS_TRANS ("Ballad"),
                                          NEEDS_TRANS ("Bolero"),      NEEDS_TRANS ("V-Pop"),
                                          NEEDS_TRANS ("Rap / Trap"),  NEEDS_TRANS ("Acoustic") };
    return list;
}

// voiceTypeFor and the built-in rows use these same texts, so renaming an entry means changing it
// there as well.
const juce::StringArray& communityVoiceTypes()
{
    static const juce::StringArray list { NEEDS_TRANS ("All Voices"),  NEEDS_TRANS ("Male Warm"),
                                          NEEDS_TRANS ("Female Bright"), NEEDS_TRANS ("Deep / Bass"),
                                          NEEDS_TRANS ("Light / Airy"),  NEEDS_TRANS ("Husky / Emotional") };
    return list;
}

// The prefix tells where an id came from: "user_" or "imported_" in front of eight random digits.
// Uniqueness rests on chance alone, as no list is searched here.
juce::String communityPresetId (const juce::String& prefix)
{
    return prefix + juce::Uuid().toString().toLowerCase().substring (0, 8);
}

// The keys are the stored format: renaming one makes existing files fall back to the default for
// that value. builtIn is left out on purpose of reading, since communityPresetFromJson sets it to
// false itself.
juce::var communityPresetToJson (const PresetMeta& p)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("id", p.id);
    o->setProperty ("name", p.name);
    o->setProperty ("author", p.author);
    o->setProperty ("description", p.description);
    o->setProperty ("genre", p.genre);
    o->setProperty ("voiceType", p.voiceType);
    o->setProperty ("ratingAvg", (double) p.ratingAvg);
    o->setProperty ("ratingCount", p.ratingCount);
    o->setProperty ("userRating", p.userRating);
    o->setProperty ("downloads", p.downloads);
    o->setProperty ("tuneAmount", (double) p.tuneAmount);
    o->setProperty ("tuneMode", p.tuneMode);
    o->setProperty ("retuneSpeedMs", (double) p.retuneSpeedMs);
    o->setProperty ("humanize", (double) p.humanize);
    o->setProperty ("flexTune", (double) p.flexTune);
    o->setProperty ("vibrato", (double) p.vibrato);
    juce::Array<juce::var> bands;
    for (const auto& band : p.eqBands)
        bands.add (bandToJson (band));
    o->setProperty ("eqBands", bands);
    o->setProperty ("deEss", (double) p.deEss);
    o->setProperty ("compAmount", (double) p.compAmount);
    o->setProperty ("compMode", p.compMode);
    o->setProperty ("reverbAmount", (double) p.reverbAmount);
    o->setProperty ("reverbMode", p.reverbMode);
    return o;
}

PresetMeta communityPresetFromJson (const juce::var& json)
{
    PresetMeta p;
    // A record without an id gets a random one, so reading the same text twice gives two different
    // presets to a library that matches by id.
    p.id = jsonString (json, "id", communityPresetId ("imported_"));
    p.name = jsonString (json, "name", "Imported Preset");
    p.author = jsonString (json, "author", "Community");
    p.description = jsonString (json, "description", {});
    p.genre = jsonString (json, "genre", "Live Stream");
    p.voiceType = jsonString (json, "voiceType", "All Voices");
    p.ratingAvg = readNumber (json, "ratingAvg", 5.0f, 1.0f, 5.0f);
    // At least one vote, so the average always has a count to weigh it with.
    p.ratingCount = juce::jmax (1, jsonInt (json, "ratingCount", 1));
    p.userRating = readWhole (json, "userRating", 0, 0, 5);
    const int downloads = jsonInt (json, "downloads", 1);
    // A missing figure counts as 1, while zero or a negative one becomes 0.
    p.downloads = downloads < 1 ? 0 : downloads;
    p.tuneAmount = readNumber (json, "tuneAmount", 50.0f, 0.0f, 100.0f);
    p.tuneMode = readWhole (json, "tuneMode", 0, 0, 4);
    p.retuneSpeedMs = readNumber (json, "retuneSpeedMs", 40.0f, 0.0f, 400.0f);
    p.humanize = readNumber (json, "humanize", 20.0f, 0.0f, 100.0f);
    p.flexTune = readNumber (json, "flexTune", 0.0f, 0.0f, 100.0f);
    p.vibrato = readNumber (json, "vibrato", 100.0f, 0.0f, 100.0f);
    p.deEss = readNumber (json, "deEss", 40.0f, 0.0f, 100.0f);
    p.compAmount = readNumber (json, "compAmount", 50.0f, 0.0f, 100.0f);
    p.compMode = readWhole (json, "compMode", 0, 0, 3);
    p.reverbAmount = readNumber (json, "reverbAmount", 35.0f, 0.0f, 100.0f);
    p.reverbMode = readWhole (json, "reverbMode", 1, 0, 3);

    // The template goes in first, so absent bands and absent fields keep its values.
    p.eqBands = communityEqTemplate();
    if (const auto* bands = member (json, "eqBands"); bands != nullptr && bands->isArray())
    {
        // Further entries are ignored, and a shorter array leaves the later bands as they are.
        const int count = juce::jmin (6, bands->size());
        for (int i = 0; i < count; ++i)
        {
            const auto& element = (*bands)[i];
            // A skipped entry still uses up its place: if the second is not an object, the third
            // still describes band 3.
            if (! isJsonObject (element))
                continue;
            auto& band = p.eqBands[(size_t) i];
            band.on = jsonBool (element, "on", band.on);
            band.type = readWhole (element, "type", band.type, 0, 4);
            band.freq = readNumber (element, "freq", band.freq, 20.0f, 20000.0f);
            band.gain = readNumber (element, "gain", band.gain, -18.0f, 18.0f);
            band.q = readNumber (element, "q", band.q, 0.1f, 10.0f);
        }
    }
    p.builtIn = false;
    return p;
}

// Out-of-range numbers are limited while still a double, because narrowing one that a float cannot
// hold is undefined. NaN gives the fallback; an infinity gives the largest or lowest float, which
// readNumber then brings to the end of its own range.
float getFloatProperty (const juce::var& object, const juce::Identifier& name, float fallback)
{
    const auto* value = member (object, name);
    if (value == nullptr)
        return fallback;
    const double d = *value;
    if (! std::isfinite (d))
        return std::isnan (d) ? fallback : (d > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest());
    return (float) juce::jlimit ((double) std::numeric_limits<float>::lowest(), (double) std::numeric_limits<float>::max(), d);
}

// Tries a prefixed code first, then plain JSON, and refuses the rest. error is written only on
// failure, so callers must go by the return value and not by an empty message.
bool parsePresetCode (const juce::String& input, PresetMeta& preset, juce::String& error)
{
    const auto text = input.trim();
    if (text.isEmpty())
    {
        error = "Clipboard or preset code is empty.";
        return false;
    }

    juce::String jsonText;
    if (startsWithLegacyPrefix (text))
    {
        juce::MemoryBlock bytes;
        // The second trim allows blanks between the prefix and the Base64 text. A code that
        // decodes to no bytes is refused here, before any JSON parsing.
        if (! decodeStandardBase64 (text.substring (4).trim(), bytes) || bytes.isEmpty())
        {
            error = "Invalid MR1 preset code format.";
            return false;
        }
        jsonText = textFromUtf8Bytes (bytes.getData(), bytes.getSize());
    }
    else if (text.startsWithChar ('{'))
        jsonText = text;
    else
    {
        error = "Unrecognized preset code. Codes start with MR1: or JSON.";
        return false;
    }

    juce::var parsed;
    if (parseJsonSafely (jsonText, parsed).failed() || ! isJsonObject (parsed))
    {
        error = "Corrupted preset data inside code.";
        return false;
    }
    // Assigned only after the checks have passed, which is what keeps the caller's preset
    // untouched on failure.
    preset = communityPresetFromJson (parsed);
    return true;
}

// The first matching rule wins. Gains of 3.2 and 4.8 dB on bands 5 and 6 add up to 8.0, above 5.5,
// and give "Female Bright" even at 100 Hz; with flat gains the same pitch gives "Deep / Bass". A
// pitch of 0 matches neither pitch test and leaves the choice to the later rules.
juce::String voiceTypeFor (float pitchHz, const std::array<float, 6>& gains, bool hasMicCalibration,
                           float loudnessSpreadDb)
{
    if (pitchHz > 210.0f || gains[4] + gains[5] > 5.5f)
        return "Female Bright";
    if (pitchHz > 75.0f && pitchHz < 145.0f)
        return "Deep / Bass";
    // Without a calibration the spread means nothing, and its default of 0 would otherwise read as
    // "Light / Airy". From 5.5 to 11.5 dB the spread decides nothing and band 2's gain does.
    if (hasMicCalibration)
    {
        if (loudnessSpreadDb > 11.5f)
            return "Husky / Emotional";
        if (loudnessSpreadDb < 5.5f)
            return "Light / Airy";
    }
    return gains[1] >= 0.5f ? "Male Warm" : "All Voices";
}
