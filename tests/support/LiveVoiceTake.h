#pragma once

// A take recorded with the processor's current voice settings, and what the processor makes of a
// voice live, for comparing offline renders with the live voice path.

#include "ProcessorHarness.h"
#include "dsp/VoiceChainParams.h"
#include "services/JsonWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace mireltest
{
// recording.json in the folder: the processor's voice parameters (plain values) as the start
// snapshot, the block size as its latency. False when it cannot be written.
inline bool writeRecordingOfCurrentVoice (LarimonAudioProcessor& processor, const juce::File& folder, int block)
{
    auto* params = new juce::DynamicObject();
    for (const auto& id : voiceParamIds())
    {
        auto* p = processor.parameters.getParameter (id.id);
        EXPECT_NE (p, nullptr) << id.id;
        if (p != nullptr)
            params->setProperty (id.id, p->convertFrom0to1 (p->getValue()));
    }
    auto* start = new juce::DynamicObject();
    start->setProperty ("params", juce::var (params));
    auto* latency = new juce::DynamicObject();
    latency->setProperty ("blockSamples", block);
    start->setProperty ("latency", juce::var (latency));
    auto* recording = new juce::DynamicObject();
    recording->setProperty ("start", juce::var (start));
    return folder.getChildFile ("recording.json").replaceWithText (writeJson (juce::var (recording), JsonLayout::oneLine));
}

struct LiveVoice
{
    std::vector<float> left, right; // the processed stem
    std::vector<float> stream;      // the stream's left channel
};

// The mono voice (a whole number of blocks) through the processor while it records into the
// folder (the processed stem is filled only then); empty when the recording does not start.
inline LiveVoice singLive (ProcessorHarness& live, const std::vector<float>& voice, double rate, int block,
                           const juce::File& takesFolder)
{
    const int n = (int) voice.size();
    live.processor->recorder.freeBytesOverride = [] (const juce::File&) { return (juce::int64) 1 << 40; };
    juce::String error;
    const bool started = live.processor->recorder.start (rate, takesFolder, error, 15);
    EXPECT_TRUE (started) << error;
    if (! started)
        return {};
    LiveVoice out { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    juce::AudioBuffer<float> buffer (2, block);
    for (int at = 0; at < n; at += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, voice.data() + at, block);
        live.process (buffer);
        const auto& b = live.processor->buffers;
        std::copy (b.processedStemLeft, b.processedStemLeft + block, out.left.begin() + at);
        std::copy (b.processedStemRight, b.processedStemRight + block, out.right.begin() + at);
        std::copy (b.streamLeft, b.streamLeft + block, out.stream.begin() + at);
    }
    live.processor->recorder.stop();
    return out;
}
} // namespace mireltest
