// Effect markers while the page plays an ad, on the content without a web view: page reports and
// seeks during an ad neither switch a marker's effect on or off nor move the music key; the
// markers take hold again as the ad ends.
#include "karaoke/ui/KaraokeContent.h"
#include "PluginProcessor.h"

#include "support/SongPanelTestBase.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

namespace
{
struct EffectMarkersDuringAds : mireltest::SongPanelTestBase
{
    EffectMarkersDuringAds() : SongPanelTestBase (xserver, "effect-markers-ads") {}

    float musicTranspose() const { return processor->parameters.getRawParameterValue ("MUSIC_TRANSPOSE")->load(); }
};

TEST_F (EffectMarkersDuringAds, NothingSwitchesWhileAnAdPlays)
{
    // +2 from 30 s, lo-fi over [40, 45).
    currentSong (100.0, { { 30.0, 0, 2.0f }, { 40.0, 2, 5.0f } });
    struct Step
    {
        double t;
        bool ad, seek; // seek: the content seeks there, else the page reports the time
        int transpose;
        bool lofi;
        const char* what;
    };
    const Step steps[] = {
        { 35.0, false, false, 2, false, "the key change holds" },
        { 42.0, true, false, 2, false, "an ad over the lo-fi range: still off" },
        { 10.0, true, true, 2, false, "a seek before the key change during the ad: the key stays" },
        { 42.0, false, false, 2, true, "the ad is over: the lo-fi comes on" },
        { 50.0, true, false, 2, true, "another ad past the range: still on" },
        { 10.0, true, true, 2, true, "and a seek back during it" },
        { 10.0, false, false, 0, false, "after the ad both follow the time" },
    };
    for (const auto& s : steps)
    {
        if (s.seek)
            content->seekTo (s.t);
        else
            content->onPageState (pageReport ("songA", "p1", true, s.ad, s.t));
        content->applySongMix(); // as every tick of the content's timer
        EXPECT_EQ (content->adPlaying, s.ad) << s.what;
        EXPECT_EQ (content->songMix.appliedTranspose, s.transpose) << s.what;
        EXPECT_FLOAT_EQ (musicTranspose(), (float) s.transpose) << s.what;
        EXPECT_EQ (content->songMix.effectOn (1), s.lofi) << s.what; // lo-fi, marker type 2
    }
}
} // namespace
