// The pitch displays' copy of the processor's pitch history, across the wrap and beside a writer.
#include "audio/PitchHistoryReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using History = LarimonAudioProcessor::PitchHistory;

// Writes frame number n as the audio thread does: the values, then the index (release).
void writeFrame (History& h, int n)
{
    const int i = h.writeIndex.load (std::memory_order_relaxed);
    h.detected[i].store ((float) n, std::memory_order_relaxed);
    h.corrected[i].store ((float) n + 0.25f, std::memory_order_relaxed);
    h.target[i].store ((float) n + 0.5f, std::memory_order_relaxed);
    h.writeIndex.store ((i + 1) % History::size, std::memory_order_release);
}
} // namespace

TEST (PitchHistoryReader, CopiesTheNewestFramesOldestFirstAcrossTheWrap)
{
    auto history = std::make_unique<History>();
    for (int n = 1; n <= 1500; ++n) // the index wraps once and stops at 476
        writeFrame (*history, n);
    ASSERT_EQ (history->writeIndex.load(), 1500 % History::size);

    struct Case { int count, expectedSize, firstFrame; };
    for (const auto c : { Case { 1024, 1024, 477 }, Case { 600, 600, 901 }, Case { 476, 476, 1025 }, Case { 477, 477, 1024 },
                          Case { 1, 1, 1500 }, Case { 5000, 1024, 477 } })
    {
        std::vector<PitchFrame> out ((size_t) History::size, PitchFrame { -7.0f, -7.0f, -7.0f });
        readPitchHistory (*history, out.data(), c.count);
        for (int i = 0; i < c.expectedSize; ++i)
        {
            const float n = (float) (c.firstFrame + i);
            ASSERT_EQ (out[(size_t) i].voice, n) << "count " << c.count << " frame " << i;
            ASSERT_EQ (out[(size_t) i].corrected, n + 0.25f);
            ASSERT_EQ (out[(size_t) i].target, n + 0.5f);
        }
        if (c.expectedSize < History::size)
        {
            EXPECT_EQ (out[(size_t) c.expectedSize].voice, -7.0f) << "wrote past count " << c.count;
        }
    }

    std::vector<PitchFrame> untouched (4, PitchFrame { -7.0f, -7.0f, -7.0f });
    readPitchHistory (*history, untouched.data(), 0);
    readPitchHistory (*history, untouched.data(), -3);
    EXPECT_EQ (untouched[0].voice, -7.0f);
}

// A writer thread runs while the reader copies; each copy is oldest first and every frame was
// written at some time (a frame may mix neighbouring writes). Under ThreadSanitizer: no race.
TEST (PitchHistoryReader, ReadsBesideTheWriterWithoutARace)
{
    auto history = std::make_unique<History>();
    std::atomic<bool> stop { false };
    std::thread writer ([&] {
        for (int n = 1; ! stop.load(); ++n)
            writeFrame (*history, n % 1000000);
    });

    std::vector<PitchFrame> out ((size_t) History::size);
    for (int round = 0; round < 300; ++round)
    {
        readPitchHistory (*history, out.data(), (int) out.size());
        for (const auto& f : out)
        {
            ASSERT_GE (f.voice, 0.0f);
            ASSERT_EQ (f.voice, std::floor (f.voice));
        }
    }
    stop.store (true);
    writer.join();
}
