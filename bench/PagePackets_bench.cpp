// The karaoke page's audio packets on the message thread: decoding one packet of 1024 frames and
// writing it into the processor's music input (at most 20 µs a packet), and the decoder's bytes per
// second beside coreutils' base64 -d on the same text in the same run (the decoder at least as fast).
#include "karaoke/PcmPacket.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace
{
juce::String tonePacket (int offset)
{
    juce::MemoryBlock bytes;
    for (int i = 0; i < 1024; ++i)
    {
        const auto s = (juce::int16) std::lround (12000.0 * std::sin (0.05 * (offset + i)));
        bytes.append (&s, 2);
        bytes.append (&s, 2);
    }
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

constexpr int packetsInText = 2000; // about 11 MB of text for one run of base64 -d
} // namespace

static void BM_DecodeAndWritePagePacket (benchmark::State& state)
{
    LarimonAudioProcessor processor;
    std::vector<juce::String> packets;
    for (int i = 0; i < 16; ++i)
        packets.push_back (tonePacket (i * 1024));
    std::vector<float> left, right;
    size_t n = 0, bytes = 0;
    for (auto _ : state)
    {
        const auto& text = packets[n++ % packets.size()];
        const int frames = karaoke::decodePcmPacket (text, left, right);
        processor.writeMusicInput (left.data(), right.data(), frames, 48000.0);
        bytes += (size_t) text.length();
    }
    state.SetBytesProcessed ((int64_t) bytes);
}
BENCHMARK (BM_DecodeAndWritePagePacket)->Unit (benchmark::kMicrosecond);

static void BM_DecodePagePacketsOnly (benchmark::State& state)
{
    const auto text = tonePacket (0);
    std::vector<float> left, right;
    for (auto _ : state)
        benchmark::DoNotOptimize (karaoke::decodePcmPacket (text, left, right));
    state.SetBytesProcessed ((int64_t) state.iterations() * text.length());
}
BENCHMARK (BM_DecodePagePacketsOnly)->Unit (benchmark::kMicrosecond);

// coreutils' base64 -d over packetsInText packets in one text (its output to /dev/null), the
// process start included.
static void BM_CoreutilsBase64Decode (benchmark::State& state)
{
    const auto file = juce::File::createTempFile (".b64");
    {
        const auto packet = tonePacket (0);
        juce::MemoryOutputStream out;
        for (int i = 0; i < packetsInText; ++i)
            out << packet;
        if (! mirel::platform::writeFileAtomically (file, out.getData(), out.getDataSize()))
            state.SkipWithError ("no temporary file");
    }
    const auto size = file.getSize();
    for (auto _ : state)
    {
        const int saved = ::dup (1), null = ::open ("/dev/null", O_WRONLY);
        ::dup2 (null, 1);
        const auto start = std::chrono::steady_clock::now();
        const auto run = mirel::platform::runProgramAndWait ("base64", { "-d", file.getFullPathName() }, 60000);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        ::dup2 (saved, 1);
        ::close (null);
        ::close (saved);
        if (! run.exited || run.exitStatus != 0)
            state.SkipWithError ("base64 -d did not run");
        state.SetIterationTime (seconds);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * size);
    file.deleteFile();
}
BENCHMARK (BM_CoreutilsBase64Decode)->UseManualTime()->Unit (benchmark::kMillisecond);
