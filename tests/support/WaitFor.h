#pragma once

#include <chrono>
#include <thread>

namespace mireltest
{
// Polls a condition every 2 ms until it holds or ms have passed; its last answer.
template <typename Condition>
bool within (int ms, Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return condition();
}
} // namespace mireltest
