#include "dsp/Scales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr int cMajor = 0x0AB5;

KeyEstimate key (int tonic, int scale)
{
    KeyEstimate k;
    k.valid = true;
    k.tonic = tonic;
    k.scale = scale;
    return k;
}

// Independent mask from a list of pitch classes.
int maskOf (std::initializer_list<int> classes)
{
    int m = 0;
    for (int c : classes)
        m |= 1 << c;
    return m;
}
} // namespace

TEST (Scales, MaskOfEveryScaleAndKey)
{
    struct Case { int key, scale, custom, expected; };
    const std::vector<Case> cases {
        { 0, 0, 0, cMajor },
        { 9, 1, 0, cMajor },                                   // A minor shares C major's notes
        { -3, 1, 0, cMajor },                                  // key folds like a pitch class
        { 14, 0, 0, maskOf ({ 2, 4, 6, 7, 9, 11, 1 }) },        // D major
        { -1, 0, 0, maskOf ({ 11, 1, 3, 4, 6, 8, 10 }) },       // B major
        { 0, 6, 0, 0x0DAD },                                   // harmonic minor: eight classes
        { 7, 3, 0, maskOf ({ 7, 9, 11, 2, 4 }) },               // G major pentatonic
        { 9, 4, 0, maskOf ({ 9, 0, 2, 4, 7 }) },                // A minor pentatonic
        { 5, 5, 0x0001, 0x0001 },                              // custom is not moved by the key
        { 5, 5, 0, 0x0FFF },                                   // empty custom allows all
        { 0, 5, 0xF000, 0x0FFF },                              // only high bits: empty
        { 0, 5, 0xF00A, 0x000A },                              // high bits dropped
        { 0, 2, 0x0001, 0x0FFF },
        { 0, 7, 0x0001, 0x0FFF },
        { 0, -1, 0x0001, 0x0FFF },
        { 0, 1000, 0, 0x0FFF },
    };
    for (const auto& c : cases)
        EXPECT_EQ (scalePitchClassMask (c.key, c.scale, c.custom), c.expected)
            << "key " << c.key << " scale " << c.scale << " custom " << c.custom;

    // every key of every tonal scale: a rotation of the C mask, never bits above 11
    for (int scale : { 0, 1, 3, 4, 6 })
    {
        const int base = scalePitchClassMask (0, scale, 0);
        for (int k = 0; k < 12; ++k)
        {
            const int rotated = ((base << k) | (base >> (12 - k))) & 0x0FFF;
            EXPECT_EQ (scalePitchClassMask (k, scale, 0), rotated) << "scale " << scale << " key " << k;
            EXPECT_EQ (scalePitchClassMask (k + 12, scale, 0), rotated);
            EXPECT_EQ (scalePitchClassMask (k - 24, scale, 0), rotated);
        }
    }
}

TEST (Scales, SnapToScaleTable)
{
    struct Case { float pitch; int mask; int expected; };
    const std::vector<Case> cases {
        { 60.5f, 0x0FFF, 60 },   // tie between 60 and 61: lower wins
        { 60.49f, 0x0FFF, 60 },
        { 60.51f, 0x0FFF, 61 },
        { 61.0f, cMajor, 60 },   // tie between 60 and 62
        { 61.4f, cMajor, 62 },
        { 60.9f, cMajor, 60 },
        { 63.0f, cMajor, 62 },   // D# between D and E: lower
        { 66.0f, cMajor, 65 },   // F# between F and G: lower
        { 71.6f, cMajor, 72 },   // B to C above
        { -0.6f, 0x0FFF, -1 },   // below zero
        { -0.5f, 0x0FFF, -1 },   // -0.5 rounds to -1, tie with 0 goes to -1
        { -1.0f, cMajor, -1 },   // -1 is B
        { -2.0f, cMajor, -3 },   // A# between A (-3) and B (-1): lower
        { 60.2f, 0x1000, 60 },   // no bit in 0..11: all allowed
        { 60.2f, 0, 60 },
        { 64.0f, 0x0001, 60 },   // only C: 60 is nearer than 72
        { 66.0f, 0x0001, 60 },   // tritone: 60 and 72 are 6 away, lower wins
        { 66.1f, 0x0001, 72 },
        { 69.0f, 1 << 9, 69 },
        { 52.0f, 1 << 9, 57 },   // only A: 57 is 5 away, 45 is 7
    };
    for (const auto& c : cases)
        EXPECT_EQ (snapToScale (c.pitch, c.mask), c.expected) << "pitch " << c.pitch << " mask " << c.mask;
}

TEST (Scales, SnapAlwaysLandsOnAnAllowedNearestNote)
{
    for (int scale : { 0, 1, 3, 4, 6 })
        for (int k = 0; k < 12; ++k)
        {
            const int mask = scalePitchClassMask (k, scale, 0);
            for (float pitch = -30.0f; pitch < 130.0f; pitch += 0.37f)
            {
                const int n = snapToScale (pitch, mask);
                ASSERT_TRUE ((mask >> pitchClassOf (n)) & 1) << pitch;
                // no allowed note is strictly nearer
                for (int m = n - 6; m <= n + 6; ++m)
                    if ((mask >> pitchClassOf (m)) & 1)
                    {
                        ASSERT_GE (std::abs (pitch - (float) m) + 1e-5f, std::abs (pitch - (float) n)) << pitch;
                    }
            }
        }
}

TEST (Scales, SnapKeepsNonFiniteAndHugePitchesInRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float pitch : { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.0e30f, -1.0e30f })
    {
        const int n = snapToScale (pitch, cMajor);
        EXPECT_TRUE ((cMajor >> pitchClassOf (n)) & 1) << pitch;
        EXPECT_LE (std::abs (n), 1000012) << pitch;
    }
}

TEST (Scales, CentsFromScale)
{
    struct Case { float pitch; int mask; float cents; };
    const std::vector<Case> cases {
        { 60.3f, -1, 30.0f },
        { 60.7f, -1, 30.0f },
        { 60.5f, -1, 50.0f },
        { -0.2f, -1, 20.0f },
        { 61.0f, cMajor, 100.0f },
        { 61.4f, cMajor, 60.0f },
        { 62.0f, cMajor, 0.0f },
        { 60.3f, 0x0FFF, 30.0f },
        { 66.0f, 0x0001, 600.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (centsFromScale (c.pitch, c.mask), c.cents, 1e-3f) << "pitch " << c.pitch << " mask " << c.mask;
}

TEST (Scales, RelativeMajorAndKeySignatures)
{
    EXPECT_EQ (relativeMajorPitchClass (key (9, 1)), 0);
    EXPECT_EQ (relativeMajorPitchClass (key (9, 6)), 0);
    EXPECT_EQ (relativeMajorPitchClass (key (10, 1)), 1);
    EXPECT_EQ (relativeMajorPitchClass (key (7, 0)), 7);
    EXPECT_EQ (relativeMajorPitchClass (key (4, 3)), 4);
    EXPECT_EQ (relativeMajorPitchClass (key (-3, 1)), 0);

    struct Case { KeyEstimate a, b; bool same; };
    const std::vector<Case> cases {
        { key (0, 0), key (9, 1), true },
        { key (9, 1), key (9, 6), true },
        { key (0, 0), key (7, 0), false },
        { key (0, 0), key (0, 1), false },
        { key (2, 0), key (11, 6), true },   // D major and B harmonic minor
        { key (0, 3), key (0, 0), true },    // pentatonic counts as major
        { key (0, 2), key (0, 0), true },    // so does chromatic
        { key (4, 1), key (7, 0), true },    // E minor and G major
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (sameKeySignature (c.a, c.b), c.same) << c.a.tonic << "/" << c.a.scale << " vs " << c.b.tonic << "/" << c.b.scale;
        EXPECT_EQ (sameKeySignature (c.b, c.a), c.same);
    }
}
