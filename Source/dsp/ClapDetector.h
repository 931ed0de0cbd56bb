#pragma once

#include <array>
#include <atomic>

// Transient detector on the raw microphone input, armed by the camera engine to measure the
// delay between sound and picture. scanBlock() runs on the audio thread; arm() and disarm()
// on the camera engine's thread. The enabled flag is written last when arming and first
// when ending, so the audio thread never scans half-reset state.
class ClapDetector
{
public:
    static constexpr int maxClaps = 32;

    // Clears the record (count 0, envelope 0, not yet armed, no last clap), then enables.
    void arm() noexcept;

    // Disables, then copies up to maxTimes clap times (ms) into times; returns how many.
    int disarm (double* times, int maxTimes) noexcept;

    bool isEnabled() const noexcept { return enabled.load (std::memory_order_acquire); }
    int getCount() const noexcept { return count.load (std::memory_order_acquire); }
    double getClapTimeMs (int i) const noexcept;
    double getLastClapMs() const noexcept { return lastClapMs.load (std::memory_order_relaxed); }

    // Raw input of one block; nowMs is the high-resolution millisecond clock at which the
    // block is processed (its last sample), so the block starts numSamples / rate before it.
    void scanBlock (const float* left, const float* right, int numSamples, double sampleRate, double nowMs) noexcept;

private:
    std::atomic<bool> enabled { false };
    std::atomic<int> count { 0 };
    std::array<std::atomic<double>, maxClaps> times {};
    std::atomic<float> envelope { 0.0f };
    std::atomic<double> lastClapMs { -1.0e9 };
    std::atomic<double> armAfterMs { -1.0 };
};
