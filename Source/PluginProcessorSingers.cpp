/*
 * Keeps the list of singers with their vocal ranges and suggests a transposition that brings the
 * current song into the active singer's range. Edits to the list reload the profile file first,
 * change the loaded copy and save it back. The karaoke calls put what is known of a song into
 * keyFit, and updateKeyFit(), called repeatedly with the elapsed time, weighs that against the
 * active singer. A new song or a new active singer drops the standing suggestion, since it was
 * worked out for other ranges.
 */
#include "PluginProcessor.h"
#include "presets/PresetNames.h"
#include "presets/SingerRangeFit.h"

#include <cmath>

namespace
{
constexpr float sungRangeSeconds = 20.0f; // singing that makes the song's range the singer's own
constexpr int maxSuggestedShift = 6;

bool isRange (NoteRange r) noexcept
{
    // The finite checks refuse NaN and infinities, and a range of zero width does not count
    // either.
    return std::isfinite (r.low) && std::isfinite (r.high) && r.high > r.low;
}

juce::String newSingerId()
{
    // Eight characters of a UUID can repeat, so the caller draws again until the id is unused.
    return juce::Uuid().toDashedString().substring (0, 8);
}
} // namespace

bool LarimonAudioProcessor::musicPlays() const
{
    // The louder channel decides, so music on one side alone still counts. Muted music does not.
    const float peak = juce::jmax (meters.musicMeterLeft.load(), meters.musicMeterRight.load());
    return peak > 0.02f && ! controls.musicMuted.load();
}

juce::String LarimonAudioProcessor::saveSingerRange (const juce::String& singerId, const juce::String& name,
                                                     NoteRange range, NoteRange comfort)
{
    const auto cleaned = sanitisePresetName (name);
    if (cleaned.isEmpty() || ! isRange (range) || ! isRange (comfort))
        return {};

    singers = loadVoiceProfiles (voiceProfilesFile());
    auto found = std::find_if (singers.singers.begin(), singers.singers.end(),
                               [&] (const SingerProfile& s) { return s.id == singerId; });
    // An empty or unknown id adds a new singer; a known one is overwritten in place. The iterator
    // is taken again after push_back because growing the vector may invalidate it.
    if (singerId.isEmpty() || found == singers.singers.end())
    {
        SingerProfile fresh;
        do
            fresh.id = newSingerId();
        while (singers.findById (fresh.id) != nullptr);
        singers.singers.push_back (fresh);
        found = std::prev (singers.singers.end());
    }
    found->name = cleaned;
    found->range = range;
    found->comfort = comfort;
    found->measured = juce::Time::currentTimeMillis();
    const auto id = found->id;
    // If the main id names nobody, as with the first singer saved, this singer becomes the main
    // one.
    if (singers.findById (singers.main) == nullptr)
        singers.main = id;

    // The active singer and the suggestion change only once the file has been written; an empty id
    // tells the caller it failed.
    if (! singers.save (voiceProfilesFile()))
        return {};
    singerState.activeSingerId = id;
    publishActiveSinger();
    keyFit.suggestion = {};
    keyFit.suggestionSource = 2;
    keyFit.candidateSeconds = 0.0f;
    ++singerState.singersChangeCount;
    return id;
}

bool LarimonAudioProcessor::renameSinger (const juce::String& singerId, const juce::String& newName)
{
    const auto cleaned = sanitisePresetName (newName);
    singers = loadVoiceProfiles (voiceProfilesFile());
    for (auto& s : singers.singers)
        if (s.id == singerId)
        {
            // An empty or unchanged name returns false without writing the file.
            if (cleaned.isEmpty() || cleaned == s.name)
                return false;
            s.name = cleaned;
            ++singerState.singersChangeCount;
            return singers.save (voiceProfilesFile());
        }
    return false;
}

bool LarimonAudioProcessor::deleteSinger (const juce::String& singerId)
{
    singers = loadVoiceProfiles (voiceProfilesFile());
    auto& list = singers.singers;
    const auto before = list.size();
    list.erase (std::remove_if (list.begin(), list.end(), [&] (const SingerProfile& s) { return s.id == singerId; }),
                list.end());
    if (list.size() == before)
        return false;

    // The main singer is repaired first because the active one falls back to it. With the list
    // empty, both ids end up empty.
    if (singers.findById (singers.main) == nullptr)
        singers.main = list.empty() ? juce::String() : list.front().id;
    if (singers.findById (singerState.activeSingerId) == nullptr)
    {
        singerState.activeSingerId = singers.main;
        publishActiveSinger();
        keyFit.suggestion = {};
        keyFit.suggestionSource = 2;
    }
    ++singerState.singersChangeCount;
    return singers.save (voiceProfilesFile());
}

bool LarimonAudioProcessor::setDefaultSinger (const juce::String& singerId)
{
    singers = loadVoiceProfiles (voiceProfilesFile());
    // Choosing the singer who is already the main one also returns false, as nothing changes.
    if (singers.findById (singerId) == nullptr || singerId == singers.main)
        return false;
    singers.main = singerId;
    ++singerState.singersChangeCount;
    return singers.save (voiceProfilesFile());
}

void LarimonAudioProcessor::startKaraokeSong (const juce::String& songId, float melodyLow, float melodyHigh, int key)
{
    auto& f = keyFit;
    // Starting the same song again keeps the range sung so far and the suggestion; the melody and
    // key are still replaced below.
    if (songId != f.karaokeSongId)
    {
        f.songRangeHistogram.clear();
        f.suggestion = {};
        f.suggestionSource = 2;
        f.candidateSeconds = 0.0f;
    }
    f.karaokeSongId = songId;
    // Both bounds must be finite and lie within the MIDI notes 0 to 127, low below high. Otherwise
    // both are stored as 0, which updateKeyFit() reads as an unknown melody because high is not
    // above low.
    const bool melodyKnown = std::isfinite (melodyLow) && std::isfinite (melodyHigh) && melodyLow >= 0.0f
                             && melodyHigh <= 127.0f && melodyLow < melodyHigh;
    f.songMelodyLow = melodyKnown ? melodyLow : 0.0f;
    f.songMelodyHigh = melodyKnown ? melodyHigh : 0.0f;
    f.songKey = key >= 0 && key <= 11 ? key : -1;
}

void LarimonAudioProcessor::clearKaraokeSong()
{
    auto& f = keyFit;
    // With no song set this does nothing, so a range gathered from unnamed music survives.
    if (f.karaokeSongId.isEmpty())
        return;
    f.karaokeSongId = {};
    f.songMelodyLow = f.songMelodyHigh = 0.0f;
    f.songKey = -1;
    f.songRangeHistogram.clear();
    f.suggestion = {};
    f.suggestionSource = 2;
}

void LarimonAudioProcessor::updateKeyFit (float dt)
{
    auto& f = keyFit;
    const bool songSet = f.karaokeSongId.isNotEmpty();
    if (musicPlays())
    {
        f.quietSeconds = 0.0f;
        f.secondsSinceMusic = 0.0f;
    }
    else
    {
        f.quietSeconds += dt;
        f.secondsSinceMusic += dt;
        // Without a named song, six seconds of quiet are taken as the end of it, and the notes
        // sung so far are dropped so they do not colour the next one. A named song keeps them
        // through pauses.
        if (! songSet && f.quietSeconds >= 6.0f && f.songRangeHistogram.getTotal() > 0.0f)
        {
            f.songRangeHistogram.clear();
            f.candidateSeconds = 0.0f;
        }
    }

    // Clears the candidate as well as the suggestion, so a shift that comes up again has to wait
    // its full time.
    auto noSuggestion = [&f] {
        f.suggestion = {};
        f.candidate = {};
        f.candidateSource = 2;
        f.candidateSeconds = 0.0f;
        f.suggestionSource = 2;
    };

    const int t = (int) paramPointers.musicTransposeParam->load();
    const auto* singer = singers.findById (singerState.activeSingerId);
    // Without a named song, suggestions last until ten seconds after the music was last heard.
    if (singer == nullptr || ! (songSet || f.secondsSinceMusic < 10.0f) || ! blockStatus.transposeApplies.load())
        return noSuggestion();

    // The song's range, from the best picture there is.
    float low = 0.0f, high = 0.0f;
    int source = 2;
    // What was really sung comes first, then the known melody, then a guess from the key. Taking
    // the 10% and 95% points keeps a few stray low or high notes from stretching the range.
    if (f.songRangeHistogram.getTotal() >= sungRangeSeconds)
    {
        low = f.songRangeHistogram.noteAtFraction (0.1f);
        high = f.songRangeHistogram.noteAtFraction (0.95f);
        source = 0;
    }
    else if (f.songMelodyHigh > f.songMelodyLow)
    {
        low = f.songMelodyLow;
        high = f.songMelodyHigh;
        source = 1;
    }
    else
    {
        // The detected key and the KEY parameter are taken as already shifted, so the followed
        // amount is subtracted to get the key at no transposition: 5 with a shift of 2 gives 3.
        // The song's own key needs no such correction.
        const int followed = stateFollow.followedTranspose.load();
        const int scale = (int) parameters.getRawParameterValue (ParamIDs::SCALE)->load();
        const bool aiKeyOff = parameters.getRawParameterValue (ParamIDs::AI_KEY)->load() < 0.5f;
        const bool keyScale = scale == ScaleIndex::major || scale == ScaleIndex::minor || scale == ScaleIndex::harmonicMinor;
        int k = 0;
        if (f.songKey >= 0)
            k = f.songKey;
        else if (keyAnalysis.keyStatus.load() == 2)
            k = keyAnalysis.detectedKey.load() - followed;
        else if (aiKeyOff && keyScale)
            k = (int) parameters.getRawParameterValue (ParamIDs::KEY)->load() - followed;
        else
            return noSuggestion();
        // A guessed range of ten semitones around the tonic: pitch class 0 gives notes 45 to 55,
        // and 9 gives 54 to 64.
        const int c = pitchClassOf (k);
        low = (float) (48 + c - 3);
        high = (float) (48 + c + 7);
    }
    if (! (high > low))
        return noSuggestion();

    if (! isRange (singer->range) || ! isRange (singer->comfort))
        return noSuggestion();
    const bool looseOctaves = source != 0;
    // Tries the 13 shifts from -6 to 6. The strict comparison keeps the lower shift when two cost
    // the same.
    int best = -maxSuggestedShift;
    float bestCost = transpositionCost (*singer, low, high, best, looseOctaves);
    for (int s = -maxSuggestedShift + 1; s <= maxSuggestedShift; ++s)
        if (const float c = transpositionCost (*singer, low, high, s, looseOctaves); c < bestCost)
        {
            best = s;
            bestCost = c;
        }
    const float now = transpositionCost (*singer, low, high, t, looseOctaves);
    // A range guessed from the key has to promise twice the gain. If the current shift costs 3.0
    // and the best 1.5, the gain of 1.5 is enough for a sung or melody range but not for a guessed
    // one.
    const float neededGain = source == 2 ? 2.0f : 1.0f;
    if (best == t || now - bestCost < neededGain)
        return noSuggestion();

    // The standing suggestion is still the best, so time gathered by a rival is discarded.
    if (f.suggestion.on && f.suggestion.semitones == best)
    {
        f.candidateSeconds = 0.0f;
        f.suggestionSource = source;
        return;
    }
    if (! (f.candidate.on && f.candidate.semitones == best))
    {
        f.candidate = { true, best };
        f.candidateSource = source;
        f.candidateSeconds = 0.0f;
    }
    f.candidateSeconds += dt;
    // A first suggestion appears after its shift has stayed best for two seconds; replacing one
    // takes four, so the display does not flicker between close shifts.
    const float needed = f.suggestion.on ? 4.0f : 2.0f;
    if (f.candidateSeconds >= needed)
    {
        f.suggestion = f.candidate;
        f.candidateSeconds = 0.0f;
        f.suggestionSource = source;
    }
}
