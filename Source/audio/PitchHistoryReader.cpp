/*
 * Copies the latest pitch frames out of a circular history that is written elsewhere.
 */
#include "audio/PitchHistoryReader.h"

void readPitchHistory (const LarimonAudioProcessor::PitchHistory& history, PitchFrame* destination, int count) noexcept
{
    constexpr int size = LarimonAudioProcessor::PitchHistory::size;
    count = juce::jmin (count, size);
    if (count <= 0 || destination == nullptr)
        return;
    const int index = history.writeIndex.load (std::memory_order_acquire);
    // The write index is one past the newest frame. The second modulo handles wrapping: index 3
    // and count 10 start at slot size - 7.
    const int start = ((index - count) % size + size) % size;
    for (int i = 0; i < count; ++i)
    {
        const int slot = (start + i) % size;
        destination[i] = { history.detected[slot].load (std::memory_order_relaxed),
                           history.corrected[slot].load (std::memory_order_relaxed),
                           history.target[slot].load (std::memory_order_relaxed) };
    }
}
