// The song score on the live scorer's 250 ms period: a running score over 600 phrases with the
// melody cached (limit 1 ms), and a forced melody match over a 20-minute song of 24,000 cells
// (limit 20 ms). The fixtures are the tests' own.
#include "karaoke/SongScore.h"
#include "../tests/support/ScoredSongs.h"

#include <benchmark/benchmark.h>

static void BM_SongScore600Phrases (benchmark::State& state)
{
    auto tracker = mireltest::longSong (600);
    karaokescore::computeSongScore (tracker, false); // fills the melody cache, as the live scorer has
    for (auto _ : state)
        benchmark::DoNotOptimize (karaokescore::computeSongScore (tracker, false));
    state.SetLabel ("limit 1 ms");
}
BENCHMARK (BM_SongScore600Phrases)->Unit (benchmark::kMicrosecond);

static void BM_MelodyMatchForced24000Cells (benchmark::State& state)
{
    auto tracker = mireltest::longSong (600);
    for (auto _ : state)
        benchmark::DoNotOptimize (karaokescore::melodyMatchScore (tracker, true));
    state.SetLabel ("limit 20 ms");
}
BENCHMARK (BM_MelodyMatchForced24000Cells)->Unit (benchmark::kMillisecond);
