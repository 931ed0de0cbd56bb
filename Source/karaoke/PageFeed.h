#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

class LarimonAudioProcessor;

namespace karaoke
{
// The karaoke page's song audio into the processor's music input: "mirelPcm" packets decoded and
// written while the page shows, the feed flag with its 1.5 s timeout, the packet-gap statistic,
// the tap method from the page reports, and the route status that says where the music comes from.
// Message thread only, but for onSinkAudio and the two flags it reads. The destructor ends a
// running feed.
class PageFeed
{
public:
    // nowMs: a clock in milliseconds (the high-resolution counter unless a test gives its own).
    explicit PageFeed (LarimonAudioProcessor& processor, std::function<double()> nowMs = {});
    ~PageFeed();

    // A "mirelPcm" payload {"rate", "d"}. showing: the content can be heard (on the desktop and
    // not hidden; a minimised window still counts). Other packets are dropped.
    void onPcmPacket (const juce::var& payload, bool showing);
    // A block recorded from the page's own sink (PageSink's thread): fed as a packet is while
    // sinkAudible is set, as silence while sinkMuted is set (an ad). The sink carries silence when
    // nothing plays: silence starts no feed, and keeps none going while sinkIdle is set (no song page).
    void onSinkAudio (float* left, float* right, int frames, double rate);
    std::atomic<bool> sinkAudible { false }, sinkMuted { false }, sinkIdle { false };

    // The content timer's tick: ends the feed 1.5 s after the last packet.
    void tick();
    // Ends the feed at once (the page stops or the window goes).
    void stop();
    // A "mirelState" report: its "tap", "tapMethod" and "ad".
    void onPageState (const juce::var& report);

    enum class RouteColour { amber, muted, green };
    struct RouteStatus
    {
        juce::String label, detail; // translated
        RouteColour colour = RouteColour::muted;
    };
    RouteStatus routeStatus() const;

    bool adPlaying() const { return adShown; }
    const juce::String& tapState() const { return pageTap; }

    static constexpr double feedTimeoutMs = 1500.0;

private:
    void feedBlock (const float* left, const float* right, int frames, double rate);

    LarimonAudioProcessor& processor;
    std::function<double()> clock;
    std::vector<float> pcmLeft, pcmRight;
    std::atomic<double> lastPacketMs { 0.0 };
    juce::String pageTap;
    bool adShown = false;
};
} // namespace karaoke
