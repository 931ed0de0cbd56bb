/*
 * Runs a separate suppressor over each channel in blocks of 512 samples, changing the buffer in
 * place, and prints a report for the channel before moving to the next. The file is saved after
 * the last channel, so the reports appear even when the write fails.
 */
#include "DspTool.h"

#include "dsp/FeedbackSuppressor.h"

#include <cstdio>
#include <iostream>

// Runs the feedback suppressor over a recorded loop, each channel on its own, as in speaker
// mode. Prints the notches each channel ends with.
static const mireldsp::Command reg ("feedback", "in.wav out.wav [sensitivity 0-100, default 50]", [] (const juce::StringArray& args) -> int {
    if (args.size() < 2 || args.size() > 3)
        return mireldsp::usage ("feedback in.wav out.wav [sensitivity 0-100]");
    float sensitivity = 0.5f;
    if (args.size() == 3)
    {
        const auto t = args[2].trim();
        // The character set has no minus sign, so negative values are refused here along with
        // words, and the last test refuses those above 100.
        if (t.isEmpty() || ! t.containsOnly ("0123456789.") || t.getFloatValue() > 100.0f)
        {
            std::cerr << "the sensitivity is a number from 0 to 100\n";
            return 2;
        }
        // The suppressor is given a fraction: 50 becomes 0.5, the same as the default.
        sensitivity = t.getFloatValue() / 100.0f;
    }

    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadWav (args[0], buffer, rate))
        return 1;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // Created inside the loop, so neither notches nor the detection count carry over from the
        // previous channel.
        FeedbackSuppressor suppressor;
        suppressor.enabled = true;
        suppressor.sensitivity = sensitivity;
        suppressor.prepare (rate);
        float* data = buffer.getWritePointer (ch);
        for (int pos = 0; pos < buffer.getNumSamples(); pos += 512)
            suppressor.process (data + pos, std::min (512, buffer.getNumSamples() - pos));

        FeedbackSuppressor::AllNotches notches;
        // Read after the channel's last block, so the list shows the notches still active at the
        // end of the file.
        const int active = suppressor.exportNotchStates (notches);
        std::printf ("channel %d: %d detections, %d notches\n", ch + 1, suppressor.getDetectionCount(), active);
        for (const auto& n : notches)
            if (n.active)
                std::printf ("  %.1f Hz  %.1f dB  %.3f oct\n", n.hz, n.depthDb, n.widthOct);
    }

    if (! mireldsp::saveWav (args[1], buffer, rate))
        return 1;
    return 0;
});
