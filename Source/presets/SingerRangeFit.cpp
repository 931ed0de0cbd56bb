/*
 * Rates how well a song's note range suits a singer by trying octave placements and keeping the
 * cheapest, and looks up the main singer in the stored profiles.
 */
#include "presets/SingerRangeFit.h"

#include <algorithm>
#include <cmath>

float transpositionCost (const SingerProfile& singer, float songLow, float songHigh, int t, bool looseOctaves,
                         float* overshootOut) noexcept
{
    static constexpr int placements[] = { 0, -12, 12, -24, 24 };
    const int count = looseOctaves ? 5 : 3;
    const float octaveStep = looseOctaves ? 0.1f : 4.0f;
    const float comfortMid = (singer.comfort.low + singer.comfort.high) * 0.5f;

    float best = 0.0f, bestOvershoot = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const int e = placements[i];
        const float s = (float) (t + e);
        const float lo = songLow + s, hi = songHigh + s;
        // Notes beyond the full range count in both parts. With comfort up to 70 and range up to
        // 75, a top note of 77 adds 7 + 2 * 2 = 11.
        const float overshoot = std::max (0.0f, hi - singer.comfort.high) + std::max (0.0f, singer.comfort.low - lo)
                                + 2.0f * (std::max (0.0f, hi - singer.range.high) + std::max (0.0f, singer.range.low - lo));
        const float centring = 0.04f * std::abs ((lo + hi) * 0.5f - comfortMid);
        const float cost = centring + overshoot + (float) (std::abs (e) / 12) * octaveStep;
        // The first placement seeds the minimum. The strict comparison lets the earlier one win a
        // tie, so no octave move is made without a gain.
        if (i == 0 || cost < best)
        {
            best = cost;
            bestOvershoot = overshoot;
        }
    }
    if (overshootOut != nullptr)
        *overshootOut = bestOvershoot;
    return 0.12f * (float) std::abs (t) + best;
}

const SingerProfile* findMainSinger (const VoiceProfiles& profiles) noexcept
{
    for (const auto& singer : profiles.singers)
        if (singer.id == profiles.main)
            return &singer;
    return nullptr;
}
