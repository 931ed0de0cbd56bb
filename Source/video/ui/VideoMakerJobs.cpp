/*
 * Runs the two slow jobs, reading a take and rendering its video, on a queue and brings their
 * results back to the window, and also drives preview playback. startAnalysis and startExport hand
 * the worker its own copy of the edit plus a shared cancel flag. The worker fills a result and
 * posts it to the message thread, where analysisFinished or exportFinished stores it and lays the
 * window out again. Playback uses the processor's take player, whose clock follows the recording,
 * while playPosition counts from the start of the clip, so the play, seek and playhead methods
 * convert between them.
 */
#include "video/ui/VideoMakerWindow.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/TakeFiles.h"
#include "takes/TakeMixer.h"

// Runs on the worker thread and reaches no window state: input comes by value or as the cancel
// flag, output goes to result. On failure result.error is filled and audio stays unset, which
// togglePlay tests before playing.
void loadTakeForVideo (const juce::File& takeFolder, TakeEdit edit, bool autoTidy, const std::atomic<bool>& cancelled,
                       VideoMakerWindow::Analysis& result)
{
    const auto files = resolveTakeFiles (takeFolder);
    auto audio = std::make_shared<TakeAudio>();
    juce::String error;
    const bool usable = files.hasLines() || files.mix.existsAsFile();
    // With neither lines nor a mix file the loader is not called, error stays empty, and the
    // general message at the end is used.
    const bool loaded = usable && loadTakeAudio (*audio, files, error, [&cancelled] { return cancelled.load(); }, {});
    if (loaded && autoTidy)
    {
        // Tidying changes the local edit and writes it to the take folder. The window learns of
        // the change only through result.takeEdit.
        autoTrimTake (*audio, edit);
        edit.save (takeFolder);
    }
    result.takeEdit = edit;

    std::vector<float> left, right;
    bool mixed = false;
    if (loaded)
    {
        // Reserving the whole length up front avoids repeated regrowth on long takes. The floor of
        // 0 keeps a negative length from turning into a huge size_t.
        left.reserve ((size_t) juce::jmax ((juce::int64) 0, audio->lengthSamples));
        right.reserve (left.capacity());
        const TakeMixSink sink = [&] (const float* l, const float* r, int n) {
            left.insert (left.end(), l, l + n);
            right.insert (right.end(), r, r + n);
            return ! cancelled.load();
        };
        mixed = renderTakeMix (files, edit, *audio, sink, [&cancelled] (double) { return ! cancelled.load(); }, error);
    }
    if (mixed)
    {
        const auto n = (juce::int64) left.size();
        const double rate = audio->sampleRate;
        // Duration comes from the samples rendered, not from the recording: 441000 samples at
        // 44100 Hz give 10 s. A rate of 0 gives 0 instead of a division by zero.
        result.duration = rate > 0.0 ? (double) n / rate : 0.0;
        const double recording = rate > 0.0 ? (double) audio->lengthSamples / rate : 0.0;
        // Holds the trim-in point within the recording: in a 10 s recording, 2.5 stays 2.5, -1
        // becomes 0 and 12 becomes 10. Playback adds this offset to turn clip time into recording
        // time.
        result.audioOffset = edit.in < 0.0 ? 0.0 : juce::jmin (edit.in, recording);
        result.audio = audio;
        result.loudness = loudnessEnvelope (left.data(), right.data(), n, rate);
        result.frames = analyseVideoBands (left.data(), right.data(), n, rate);
    }
    else
        result.error = error.isNotEmpty() ? error : TRANS ("This take has no audio to make a video from.");
}

VideoRenderResult exportVideoJob (const VideoRenderRequest& request, const std::atomic<bool>& cancelled,
                                  std::atomic<float>& progress)
{
    // The render callback does two things: it publishes the fraction for the window to read and
    // answers false once cancel is set.
    return renderVideo (request, [&] (double fraction) {
        progress.store ((float) fraction);
        return ! cancelled.load();
    });
}

juce::Point<int> previewCanvasSize (juce::Rectangle<int> frame, double scale)
{
    scale = juce::jlimit (1.0, 2.0, scale);
    // Rounds down to an even number with a floor of 2: a width of 101 at scale 1.5 gives 151, then
    // 150, and an empty frame still gives 2.
    auto even = [] (int v) { return v < 3 ? 2 : v & ~1; };
    return { even ((int) (frame.getWidth() * scale)), even ((int) (frame.getHeight() * scale)) };
}

void VideoMakerWindow::startAnalysis()
{
    analysing = true;
    auto result = std::make_shared<Analysis>();
    // The window may be closed before the job ends. The SafePointer then yields null and the
    // result is dropped.
    juce::Component::SafePointer<VideoMakerWindow> self (this);
    pool.post ([folder = takeFolder, edit = takeEdit.deepCopy(), cancel = cancelRequested, self, tidy = autoTidy,
                result] (mirel::platform::JobQueue::Control&) mutable {
        loadTakeForVideo (folder, edit, tidy, *cancel, *result);
        // Components may only be touched on the message thread, so the worker posts the result
        // instead of calling the window directly.
        juce::MessageManager::callAsync ([self, result] {
            if (auto* w = self.getComponent())
                w->analysisFinished (result);
        });
    });
}

void VideoMakerWindow::analysisFinished (std::shared_ptr<Analysis> result)
{
    analysis = std::move (result);
    analysing = false;
    playPosition = 0.0;
    // The edit is taken over only after a successful tidy. Otherwise the window keeps the edit it
    // already had.
    if (autoTidy && analysis->error.isEmpty())
    {
        takeEdit = analysis->takeEdit;
        tidied = true;
    }
    previewDirty = true;
    saveCountdown = 30;
    // A new layout is needed, not just a repaint, because the tidied link gets its hit region only
    // once tidied is set.
    resized();
    repaint();
}

void VideoMakerWindow::startExport()
{
    if (analysis == nullptr || exportState == exporting)
        return;
    // A performer line that is switched on but blank stops the export here. Setting the hint
    // before resized makes room for its row, and the cursor goes to the field to fill in.
    if (project.showPerformer && project.performer.trim().isEmpty())
    {
        showSingerHint = true;
        resized();
        singerEditor.grabKeyboardFocus();
        repaint();
        return;
    }
    project.save (takeFolder);
    stopPlayback();
    exportState = exporting;
    exportProgress->store (0.0f);
    // Clears a cancel left from an earlier run; it must come before the post, or the new job could
    // stop at once.
    cancelRequested->store (false);
    exportError.clear();

    VideoRenderRequest request;
    request.takeFolder = takeFolder;
    request.project = project;
    // The deep copy lets the user go on editing while the worker renders.
    request.takeEdit = takeEdit.deepCopy();
    request.scoreCaption = project.showScore ? scoreCaption : juce::String();
    request.outputFile = videoOutputFile (takeFolder, project);

    juce::Component::SafePointer<VideoMakerWindow> self (this);
    pool.post ([request, cancel = cancelRequested, progress = exportProgress, self] (mirel::platform::JobQueue::Control&) {
        const auto result = exportVideoJob (request, *cancel, *progress);
        juce::MessageManager::callAsync ([result, request, self] {
            if (auto* w = self.getComponent())
                w->exportFinished (result, request);
        });
    });
    // The export button becomes the cancel button through its hit region, which is rebuilt here
    // from the new exportState.
    resized();
    repaint();
}

void VideoMakerWindow::exportFinished (const VideoRenderResult& result, const VideoRenderRequest& request)
{
    // Success is tested first, then cancel, which returns to idle so the export button is offered
    // again; what remains counts as failed.
    exportState = result.ok ? saved : result.cancelled ? idle : failed;
    outputFile = result.ok ? request.outputFile.getFullPathName() : juce::String();
    exportError = result.error;
    resized();
    repaint();
}

// Called from paintPreview when the preview is dirty or has no image. The canvas follows the frame
// size and the display scale, so the picture stays sharp on high-density screens.
void VideoMakerWindow::preparePreview()
{
    const auto frame = previewBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    const auto size = previewCanvasSize (frame, display != nullptr ? display->scale : 1.0);
    const auto clip = clipRange();
    previewRenderer.prepare (project, size.x, size.y, project.showScore ? scoreCaption : juce::String(), clip.end - clip.start);
    previewImage = juce::Image (juce::Image::ARGB, size.x, size.y, true);
    previewDirty = false;
}

void VideoMakerWindow::togglePlay()
{
    auto& player = processor.takePlayer;
    if (playing)
    {
        player.transport.stop();
        playing = false;
        repaint();
        return;
    }
    if (analysis == nullptr || analysis->audio == nullptr || exportState == exporting)
        return;
    if (! player.load (resolveTakeFiles (takeFolder)))
        return;
    ownLoad = player.loadNumber();
    player.setMixPlan (buildTakeMixPlan (takeEdit, *analysis->audio, 0.0f));
    const auto clip = clipRange();
    // Starting within 0.05 s of the end would stop almost at once, so it restarts: in a 10 s clip,
    // 9.96 becomes 0.
    if (playPosition < 0.0 || playPosition >= clip.end - clip.start - 0.05)
        playPosition = 0.0;
    // Clip time to recording time: clip start 3, audio offset 2.5 and position 1 put the player at
    // 6.5 s.
    player.setPosition (clip.start + analysis->audioOffset + playPosition);
    player.play();
    playing = true;
    repaint();
}

void VideoMakerWindow::stopPlayback()
{
    // The early return leaves the processor's player alone when this window did not start it.
    if (! playing)
        return;
    processor.takePlayer.transport.stop();
    playing = false;
}

void VideoMakerWindow::seekTo (double seconds)
{
    const auto clip = clipRange();
    // The limit is the same point from which togglePlay restarts, so play after a seek to the very
    // end begins at 0. The floor of 0 covers clips shorter than 0.05 s.
    const double p = clampSeconds (seconds, juce::jmax (0.0, clip.end - clip.start - 0.05));
    playPosition = p;
    if (playing && analysis != nullptr)
        processor.takePlayer.setPosition (clip.start + analysis->audioOffset + p);
    repaint();
}

// Needs playing to be true: analysis is read without a null test, and togglePlay sets playing only
// when an analysis with audio exists.
void VideoMakerWindow::playheadStep()
{
    auto& player = processor.takePlayer;
    const auto clip = clipRange();
    // The reverse of the sum in togglePlay: a player at 6.5 s with offset 2.5 and clip start 3
    // gives 1 s.
    playPosition = player.getPosition() - analysis->audioOffset - clip.start;
    if (! player.transport.isPlaying() || playPosition >= clip.end - clip.start)
    {
        stopPlayback();
        playPosition = 0.0;
    }
    // Only the parts that show the position are repainted, which keeps each step cheap.
    repaint (previewArea);
    repaint (timelineArea);
    repaint (statusArea);
}
