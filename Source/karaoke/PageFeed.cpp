/*
 * Brings the page's song audio into the processor by two routes, decoded packets and blocks from
 * the sink, which both end in feedBlock. That method raises the karaokeActive flag, stamps the
 * time and writes the samples; tick lowers the flag when the stamp grows old, and stop lowers it
 * at once. Page reports supply the ad and tap state, which routeStatus combines with the flag to
 * describe the music's source.
 */
#include "karaoke/PageFeed.h"
#include "karaoke/PcmPacket.h"
#include "PluginProcessor.h"

namespace karaoke
{
PageFeed::PageFeed (LarimonAudioProcessor& p, std::function<double()> nowMs)
    : processor (p), clock (nowMs ? std::move (nowMs) : [] { return juce::Time::getMillisecondCounterHiRes(); })
{
    // Room for common packets up front; a larger one makes the buffers grow.
    pcmLeft.reserve (1024);
    pcmRight.reserve (1024);
}

PageFeed::~PageFeed() { stop(); }

void PageFeed::onPcmPacket (const juce::var& payload, bool showing)
{
    const auto d = payload.getProperty ("d", {});
    const int frames = decodePcmPacket (d.isString() ? d.toString() : juce::String(), pcmLeft, pcmRight);
    const auto rateValue = payload.getProperty ("rate", {});
    // Only a real JSON number is taken; a missing rate or one sent as text falls back to 48000.
    const double rate = rateValue.isDouble() || rateValue.isInt() || rateValue.isInt64() ? (double) rateValue : 48000.0;
    if (frames <= 0 || ! showing)
        return;
    feedBlock (pcmLeft.data(), pcmRight.data(), frames, rate);
}

void PageFeed::onSinkAudio (float* left, float* right, int frames, double rate)
{
    if (frames <= 0 || ! sinkAudible.load())
        return;
    if (sinkMuted.load())
    {
        // Overwrites the caller's buffers and still feeds them, so the feed does not time out
        // during an ad.
        std::fill (left, left + frames, 0.0f);
        std::fill (right, right + frames, 0.0f);
    }
    else if (! processor.controls.karaokeActive.load() || sinkIdle.load())
    {
        // One non-zero sample is enough to start a feed. While a song's feed is running this test
        // is skipped, so a quiet passage longer than the timeout does not end it.
        bool sound = false;
        for (int i = 0; i < frames && ! sound; ++i)
            sound = left[i] != 0.0f || right[i] != 0.0f;
        if (! sound)
            return;
    }
    feedBlock (left, right, frames, rate);
}

void PageFeed::feedBlock (const float* left, const float* right, int frames, double rate)
{
    const double now = clock();
    auto& controls = processor.controls;
    if (controls.karaokeActive.load())
    {
        const double last = lastPacketMs.load();
        const double gap = now - last;
        // Only gaps within a running feed count, and one as long as the timeout is a break, not
        // jitter. Packets at 1000, 1020 and 1100 ms give a maximum of 80.
        if (last > 0.0 && gap < feedTimeoutMs && gap > (double) controls.webPacketMaxGapMs.load())
            controls.webPacketMaxGapMs.store ((float) gap);
    }
    else
    {
        // A new feed starts its statistic from zero.
        controls.webPacketMaxGapMs.store (0.0f);
        controls.karaokeActive.store (true);
    }
    // Stamped after the gap was taken from the old value.
    lastPacketMs = now;
    // Read again because stop or tick may have cleared the flag on another thread since the check
    // above.
    if (controls.karaokeActive.load())
        processor.writeMusicInput (left, right, frames, rate);
}

void PageFeed::tick()
{
    // With the last packet at 10000 ms, the feed still stands at 11500 and ends at the first tick
    // after that.
    if (processor.controls.karaokeActive.load() && clock() - lastPacketMs.load() > feedTimeoutMs)
        processor.controls.karaokeActive.store (false);
}

void PageFeed::stop() { processor.controls.karaokeActive.exchange (false); }

// A field left out reads as empty or false, so a report without "ad" ends the ad state.
void PageFeed::onPageState (const juce::var& report)
{
    const auto method = report.getProperty ("tapMethod", {}).toString();
    processor.controls.webTapKind.store (method == "stream" ? 1 : method == "script" ? 2 : 0);
    pageTap = report.getProperty ("tap", {}).toString();
    adShown = (bool) report.getProperty ("ad", false);
}

PageFeed::RouteStatus PageFeed::routeStatus() const
{
    // Read once so that all the branches judge the same state. Their order matters: an ad outranks
    // the rest, and the final answer is reached only while feeding.
    const bool feeding = processor.controls.karaokeActive.load();
    if (adShown && ! feeding)
        return { TRANS ("Ad"), TRANS ("An ad is playing. The markers wait until the song is back."), RouteColour::amber };
    if (adShown)
        return { TRANS ("Ad - Muted"),
                 TRANS ("An ad is playing. It is kept out of the headphones, the stream and recordings; the markers wait "
                        "until the song is back."),
                 RouteColour::amber };
    if (! feeding && pageTap == "suspended")
        return { TRANS ("Click the video to start the sound"), TRANS ("The page held its sound back until a click in it."),
                 RouteColour::amber };
    if (! feeding && ! processor.blockStatus.transposeApplies.load())
        return { TRANS ("System audio - Direct"),
                 TRANS ("The music plays straight to your headphones, so Mirel cannot change its key. The stream and "
                        "recordings still get it."),
                 RouteColour::muted };
    if (! feeding)
        return { TRANS ("System audio"),
                 TRANS ("Captured from the system with the original silenced, so it plays through Mirel: the key change, "
                        "the stream and recordings get it. Sounds from other apps are mixed in too."),
                 RouteColour::green };
    return { TRANS ("Mirel player"),
             TRANS ("The music comes from this window and plays through Mirel: the key change, the stream and "
                    "recordings all get it. Other apps are not mixed in."),
             RouteColour::green };
}
} // namespace karaoke
