/*
 * Wraps an inner background player, keeping the opened path and the requested speed beside it. The
 * object's mutex guards only these fields and the inner pointer; calls into the inner player run
 * after it is released, on a shared_ptr copy that keeps that player alive. Each wrapper is also
 * entered in the backend's list, under the list's own mutex, for as long as it lives.
 */
#include "camera/PlayerLinux.h"

#include "camera/linux/BackgroundPlayerLinux.h"

#include <algorithm>

namespace mrcam
{
PlayerLinux::PlayerLinux (std::shared_ptr<PlayerList> list)
    : players (std::move (list)), inner (std::make_shared<lx::BackgroundPlayerLinux>())
{
    if (players != nullptr)
    {
        std::lock_guard<std::mutex> lock (players->mutex);
        players->players.push_back (this);
    }
}

PlayerLinux::~PlayerLinux()
{
    // The list holds raw pointers, so the entry has to go before this object does.
    if (players != nullptr)
    {
        std::lock_guard<std::mutex> lock (players->mutex);
        auto& list = players->players;
        list.erase (std::remove (list.begin(), list.end(), this), list.end());
    }
}

std::shared_ptr<lx::BackgroundPlayerLinux> PlayerLinux::currentInner()
{
    std::lock_guard<std::mutex> lock (mutex);
    return inner;
}

juce::String PlayerLinux::open (const juce::String& file)
{
    const auto result = currentInner()->open (file);
    std::lock_guard<std::mutex> lock (mutex);
    // An empty result means the file opened; a failed open also forgets the file remembered
    // before.
    rememberedPath = result.isEmpty() ? file : juce::String();
    return result;
}

void PlayerLinux::setSpeed (float factor)
{
    std::shared_ptr<lx::BackgroundPlayerLinux> player;
    {
        std::lock_guard<std::mutex> lock (mutex);
        rememberedSpeed = factor; // the inner player clamps
        player = inner;
    }
    player->setSpeed (factor);
}

void PlayerLinux::close()
{
    std::shared_ptr<lx::BackgroundPlayerLinux> player;
    {
        std::lock_guard<std::mutex> lock (mutex);
        // Only the path is forgotten; the remembered speed outlives a close.
        rememberedPath.clear();
        player = inner;
    }
    player->close();
}

bool PlayerLinux::isOpen() { return currentInner()->isOpen(); }
juce::String PlayerLinux::path() { return currentInner()->path(); }
FrameRef PlayerLinux::currentFrame() { return currentInner()->currentFrame(); }

juce::String PlayerLinux::rememberedFile()
{
    std::lock_guard<std::mutex> lock (mutex);
    return rememberedPath;
}

float PlayerLinux::rememberedSpeedFactor()
{
    std::lock_guard<std::mutex> lock (mutex);
    return rememberedSpeed;
}

juce::String NoPlayer::open (const juce::String&) { return TRANS ("no OpenGL 4.3 device"); }
} // namespace mrcam
