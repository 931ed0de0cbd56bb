/*
 * Chooses an export format, opens the input through the checked reader and streams it to the
 * export writer in blocks of 8192 frames, so the whole file is never held in memory. A failed read
 * or write stops the loop, and the writer is still finished before the error is reported. Wrong
 * arguments and unreadable input give exit code 2, failures on the output side 1.
 */
#include "DspTool.h"

#include "dsp/CheckedAudioReader.h"
#include "takes/export/AudioExporter.h"

#include <iostream>

// Runs the take export's writers over a sound file, block by block: OUT.mp3 gives MP3 320 kbit/s,
// OUT.m4a AAC 192 kbit/s, OUT.wav 24-bit WAV; a format number 0..4 as the third argument chooses
// another. Mono is exported on both sides.
static const mireldsp::Command reg ("export", "in.wav out.wav|out.mp3|out.m4a [format 0..4]", [] (const juce::StringArray& args) -> int {
    if (args.size() < 2 || args.size() > 3)
        return mireldsp::usage ("export in.wav out.wav|out.mp3|out.m4a [format 0..4]");
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto out = cwd.getChildFile (args[1]);
    const auto extension = out.getFileExtension().toLowerCase();
    int format = extension == ".mp3" ? 0 : extension == ".m4a" ? 2 : extension == ".wav" ? 3 : -1;
    // A format number overrides the extension, even an unknown one. It must be a single digit from
    // 0 to 4, so "5" and "12" give -1 and the usage line.
    if (args.size() == 3)
        format = args[2].containsOnly ("01234") && args[2].length() == 1 ? args[2].getIntValue() : -1;
    if (format < 0)
        return mireldsp::usage ("export in.wav out.wav|out.mp3|out.m4a [format 0..4]");

    auto checked = mirel::audio::openCheckedAudioReader (cwd.getChildFile (args[0]));
    if (checked.reader == nullptr)
    {
        std::cerr << "cannot read " << args[0] << ": not a sound file with 1 to 8 channels at 8000 to 384000 Hz\n";
        return 2;
    }
    auto& reader = *checked.reader;
    juce::String error;
    auto writer = createExportWriter (format, out, reader.sampleRate, {}, error);
    if (writer == nullptr)
    {
        std::cerr << error << "\n";
        return 1;
    }
    constexpr int block = 8192;
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, block);
    bool ok = true;
    for (juce::int64 at = 0; at < checked.frames && ok; at += block)
    {
        // The last block carries what is left: 20000 frames run as 8192, 8192 and 3616.
        const int n = (int) std::min<juce::int64> (block, checked.frames - at);
        ok = reader.read (&buffer, 0, n, at, true, true);
        // Mono input passes channel 0 as both sides; channels beyond the second are not exported.
        const auto* right = buffer.getReadPointer (reader.numChannels > 1 ? 1 : 0);
        // ok is tested first, so a block that failed to read is not written.
        ok = ok && writer->write (buffer.getReadPointer (0), right, n);
    }
    // finish stands on the left so that it runs even after an error; the other order would skip
    // it.
    ok = writer->finish() && ok;
    if (! ok)
    {
        std::cerr << "cannot write " << args[1] << "\n";
        return 1;
    }
    std::cout << checked.frames << " frames at " << reader.sampleRate << " Hz\n";
    return 0;
});
