#pragma once

#include "takes/TakeEdit.h"
#include "video/VideoProject.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// What one music video export is made from; a plain value copied into the job.
struct VideoRenderRequest
{
    juce::File takeFolder;
    juce::File outputFile; // the final file, from videoOutputFile
    VideoProject project;
    TakeEdit takeEdit;
    juce::String scoreCaption; // empty: no score drawn
};

struct VideoRenderResult
{
    bool ok = false;        // the video is at outputFile
    bool cancelled = false; // stopped by the progress callback, or a take step failed without a text
    juce::String error;     // translated; empty on success and on cancel
    double clipSeconds = 0.0;
    double clipStart = 0.0; // seconds of the edited take
};

// Called on the job's thread with 0..1; false cancels. May be empty.
using VideoRenderProgress = std::function<bool (double)>;

// Mixes the take, cuts and fades the clip, draws every frame and writes the MP4 through a
// ".part.mp4" file beside the output file. Blocks for the whole render: call it on a worker thread.
VideoRenderResult renderVideo (const VideoRenderRequest& request, const VideoRenderProgress& progress);

// Replaces the samples by their five-point Lagrange resampling from one rate to the other:
// floor (n / (from / to)) samples. Nothing happens for equal rates or no samples.
void resampleChannel (std::vector<float>& samples, double fromRate, double toRate);

// The H.264 bit rate of the project's quality and frame shape.
int videoBitRate (const VideoProject& project);
