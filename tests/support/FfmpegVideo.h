#pragma once

// A written video read back by the ffprobe and ffmpeg programs (an independent decoder): its
// streams' fields, its packets, its key frames and its frames decoded as raw pictures.

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace mireltest
{
inline juce::String runForText (const juce::StringArray& command, int timeoutMs = 120000)
{
    juce::ChildProcess p;
    if (! p.start (command, juce::ChildProcess::wantStdOut))
        return {};
    auto out = p.readAllProcessOutput();
    p.waitForProcessToFinish (timeoutMs);
    return out;
}

// Runs a command to its end (two minutes at most); false, with the command and what it said added
// to failures, when it did not succeed.
inline bool runToSuccess (const juce::StringArray& command, juce::String& failures)
{
    juce::ChildProcess p;
    if (! p.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;
    const auto said = p.readAllProcessOutput();
    if (p.waitForProcessToFinish (120000) && p.getExitCode() == 0)
        return true;
    failures << command.joinIntoString (" ") << ": " << said << "\n";
    return false;
}

// ffprobe's JSON of the file's streams ("streams": one object each), or a null value.
inline nlohmann::json probeStreams (const juce::File& file)
{
    const auto text = runForText ({ "ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", file.getFullPathName() });
    auto parsed = nlohmann::json::parse (text.toStdString(), nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

struct ProbedPacket
{
    double pts = 0, duration = 0;
    bool key = false;
};

// The packets of one stream ("v:0", "a:0") in file order.
inline std::vector<ProbedPacket> probePackets (const juce::File& file, const char* stream)
{
    const auto text = runForText ({ "ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", "packet=pts_time,duration_time,flags",
                                    "-of", "json", file.getFullPathName() });
    const auto parsed = nlohmann::json::parse (text.toStdString(), nullptr, false);
    std::vector<ProbedPacket> packets;
    if (parsed.is_discarded() || ! parsed.contains ("packets"))
        return packets;
    for (const auto& p : parsed["packets"])
    {
        ProbedPacket packet;
        packet.pts = std::stod (p.value ("pts_time", std::string ("0")));
        packet.duration = std::stod (p.value ("duration_time", std::string ("0")));
        packet.key = p.value ("flags", std::string()).find ('K') != std::string::npos;
        packets.push_back (packet);
    }
    return packets;
}

// The times (seconds) of the key frames, read by decoding only those.
inline std::vector<double> keyFrameTimes (const juce::File& file)
{
    const auto text = runForText ({ "ffprobe", "-v", "error", "-skip_frame", "nokey", "-select_streams", "v:0", "-show_entries",
                                    "frame=pts_time", "-of", "json", file.getFullPathName() });
    const auto parsed = nlohmann::json::parse (text.toStdString(), nullptr, false);
    std::vector<double> times;
    if (! parsed.is_discarded() && parsed.contains ("frames"))
        for (const auto& f : parsed["frames"])
            times.push_back (std::stod (f.value ("pts_time", std::string ("0"))));
    return times;
}

// Every frame of the first video stream decoded to NV12, one block of width * height * 3 / 2 bytes
// each, in presentation order.
inline std::vector<juce::MemoryBlock> decodeNv12Frames (const juce::File& file, int width, int height)
{
    const auto raw = file.getSiblingFile (file.getFileNameWithoutExtension() + ".frames.nv12");
    juce::ChildProcess ffmpeg;
    std::vector<juce::MemoryBlock> frames;
    if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-f", "rawvideo", "-pix_fmt",
                                            "nv12", raw.getFullPathName() })
        || ! ffmpeg.waitForProcessToFinish (120000) || ffmpeg.getExitCode() != 0)
        return frames;
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    raw.deleteFile();
    const auto frameBytes = (size_t) width * (size_t) height * 3 / 2;
    for (size_t at = 0; at + frameBytes <= bytes.getSize(); at += frameBytes)
        frames.emplace_back (static_cast<const char*> (bytes.getData()) + at, frameBytes);
    return frames;
}
} // namespace mireltest
