#pragma once

// Sung songs for the song score: reference melodies, phrases that sing them back, and a long song
// filled the way the tracker fills itself.
#include "dsp/SungNoteTracker.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace mireltest
{
inline SungNote sungPhrase (float start, float duration, float pitch, int keyMask = -1)
{
    SungNote n;
    n.start = start;
    n.duration = duration;
    n.pitch = pitch;
    n.targetPitch = pitch;
    n.keyMask = keyMask;
    return n;
}

// A random melody from 1 s on for about `seconds`; its notes start and end 10 ms into a 50 ms cell.
inline std::vector<MelodyNote> randomMelody (juce::Random& random, double seconds)
{
    std::vector<MelodyNote> melody;
    double t = 1.01;
    while (t < 1.0 + seconds)
    {
        const double length = 0.05 * (4 + random.nextInt (16));
        melody.push_back ({ (float) t, (float) length, (float) (55 + random.nextInt (20)) });
        t += length;
        if (random.nextBool())
            t += 0.05 * (1 + random.nextInt (6)); // a rest
    }
    return melody;
}

// The tracker's phrases become the melody sung back `cells` late and `semitones` up.
inline void singBack (SungNoteTracker& t, const std::vector<MelodyNote>& melody, int cells, float semitones)
{
    t.notes.clear();
    for (const auto& m : melody)
    {
        auto n = sungPhrase (m.start, m.duration, m.pitch + semitones);
        n.songStart = m.start + 0.05f * (float) cells;
        n.songPitch = m.pitch + semitones;
        t.notes.push_back (n);
    }
}

// A 20-minute song (24,000 melody cells) with `phrases` phrases sung a little off, timed, with
// vibrato and levels, in C major.
inline SungNoteTracker longSong (int phrases, unsigned seed = 5)
{
    juce::Random random ((juce::int64) seed);
    SungNoteTracker t;
    t.keyMask = 0x0AB5;
    t.beatPeriod = 0.5;
    t.setReferenceMelody (randomMelody (random, 1195.0));
    t.songTimeFirst = 0.0;
    t.songTimeLast = 1200.0;
    const double step = 1195.0 / phrases;
    for (int i = 0; i < phrases; ++i)
    {
        auto n = sungPhrase ((float) (i * step), (float) (step * 0.8), 55.0f + (float) random.nextInt (20) + 0.3f * (random.nextFloat() - 0.5f),
                             t.keyMask);
        n.targetPitch = std::round (n.pitch);
        n.spreadCents = 20.0f * random.nextFloat();
        n.targetSpreadCents = 5.0f;
        n.vibrato = random.nextBool();
        n.beatPhase = random.nextFloat();
        n.songStart = n.start + 1.0f;
        n.songPitch = n.pitch;
        t.notes.push_back (n);
        t.phraseLevels.push_back (-20.0f + 6.0f * random.nextFloat());
    }
    t.voicedSeconds = (float) (phrases * step * 0.8);
    t.musicSeconds = 1200.0f;
    return t;
}
} // namespace mireltest
