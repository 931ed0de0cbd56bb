#pragma once

#include "camera/BackgroundPlayer.h"

#include <memory>
#include <mutex>
#include <vector>

namespace mrcam
{
namespace lx
{
class BackgroundPlayerLinux;
}

class PlayerLinux;

// The players a backend has handed out and that still live.
struct PlayerList
{
    std::mutex mutex;
    std::vector<PlayerLinux*> players;
};

// The background player the backend hands out: it forwards to its inner player and remembers the
// file it opened and the speed last set. Frames are CPU frames that hold nothing of the GPU, so a
// GPU reset leaves it as it is (nothing is reopened).
class PlayerLinux : public BackgroundPlayer
{
public:
    explicit PlayerLinux (std::shared_ptr<PlayerList> list = {});
    ~PlayerLinux() override;
    PlayerLinux (const PlayerLinux&) = delete;
    PlayerLinux& operator= (const PlayerLinux&) = delete;

    juce::String open (const juce::String& path) override;
    void setSpeed (float factor) override;
    void close() override;
    bool isOpen() override;
    juce::String path() override;
    FrameRef currentFrame() override;

    juce::String rememberedFile();
    float rememberedSpeedFactor();

private:
    std::shared_ptr<lx::BackgroundPlayerLinux> currentInner();

    std::shared_ptr<PlayerList> players;
    std::mutex mutex;
    std::shared_ptr<lx::BackgroundPlayerLinux> inner;
    juce::String rememberedPath;
    float rememberedSpeed = 1.0f;
};

// The player of a backend without any GL device: it refuses every file.
class NoPlayer : public BackgroundPlayer
{
public:
    juce::String open (const juce::String&) override;
    void setSpeed (float) override {}
    void close() override {}
    bool isOpen() override { return false; }
    juce::String path() override { return {}; }
    FrameRef currentFrame() override { return {}; }
};
} // namespace mrcam
