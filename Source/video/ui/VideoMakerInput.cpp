/*
 * Turns mouse and keyboard input of the video window into changes of the project and into actions
 * such as playing or exporting. hitTest names the region under a point, and mouseDown passes it to
 * regionPressed. A press on the timeline can go on from there: regionPressed leaves
 * timelinePressed, clipDragged and dragAnchor for mouseDrag and mouseUp to finish. Changed
 * settings mark the preview dirty and restart the save countdown, often through commonUpdate.
 * While an export runs, regionPressed refuses the presses that would change the project.
 */
#include "video/ui/VideoMakerWindow.h"

#include "BackgroundScenePresets.h"
#include "I18n.h"
#include "platform/FileManager.h"
#include "video/VideoFrameLayout.h"

#include <cmath>

namespace
{
// The key code leaves the modifiers out, so callers need this extra test to tell Space from
// Shift+Space.
bool plainKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
}
} // namespace

void VideoMakerWindow::commonUpdate()
{
    // A saved or failed notice belongs to the former settings, so a change clears it; a running
    // export keeps its state.
    if (exportState == saved || exportState == failed)
        exportState = idle;
    previewDirty = true;
    saveCountdown = 30;
    resized();
    repaint();
}

void VideoMakerWindow::mouseMove (const juce::MouseEvent& e)
{
    const auto region = hitTest (e.getPosition());
    if (region.kind == timeline && project.range != VideoProject::Range::full)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (region.kind != none)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
    if (region.kind != hoveredRegion.kind || region.index != hoveredRegion.index)
    {
        hoveredRegion = region;
        repaint();
    }
}

void VideoMakerWindow::mouseExit (const juce::MouseEvent&)
{
    hoveredRegion = {};
    repaint();
}

void VideoMakerWindow::mouseDown (const juce::MouseEvent& e)
{
    // Both flags are cleared first, so that nothing of an earlier press reaches mouseDrag or
    // mouseUp.
    windowDragActive = false;
    timelinePressed = false;
    const auto p = e.getPosition();
    const auto region = hitTest (p);
    if (region.kind == none)
    {
        if (p.y < 38)
        {
            windowDragActive = true;
            dragger.startDraggingComponent (this, e);
        }
        return;
    }
    regionPressed (region, p);
}

void VideoMakerWindow::applyLook (const juce::String& id)
{
    struct Look
    {
        const char* id;
        VideoProject::Visual spectrum;
        juce::uint32 colour;
        bool serif, vinyl;
        float dim;
        bool blur, keepsPosition;
    };
    // A colour of 0 means none is chosen, so the visualiser takes the scene's accent or white.
    // keepsPosition is set for the two ring looks, which leave spectrumMiddle alone; the others
    // reset it.
    static const Look looks[] = {
        { "minimal", VideoProject::Visual::bars, 0xFFFFFFFF, false, false, 0.25f, false, false },
        { "bolero", VideoProject::Visual::wave, 0xFFFBBF24, true, false, 0.3f, false, false },
        { "neon", VideoProject::Visual::ring, 0xFF38BDF8, false, false, 0.4f, true, true },
        { "vinyl", VideoProject::Visual::ring, 0, true, true, 0.35f, true, true },
    };
    // An unknown id gets the first look, minimal.
    const auto* look = &looks[0];
    for (const auto& l : looks)
        if (id == l.id)
            look = &l;
    project.templateId = look->id;
    project.spectrum = look->spectrum;
    project.spectrumColour = look->colour;
    project.serifTitle = look->serif;
    project.vinyl = look->vinyl;
    project.dim = look->dim;
    project.blur = look->blur;
    if (! look->keepsPosition)
        project.spectrumMiddle = false;
    dimSlider.setValue (project.dim, juce::dontSendNotification);
}

void VideoMakerWindow::openPictureChooser()
{
    // Kept in a member because the dialog runs on after this method returns; the chooser must live
    // until its callback.
    fileChooser = std::make_unique<juce::FileChooser> (TRANS ("Pick pictures for the background"), juce::File(),
                                                       "*.jpg;*.jpeg;*.png;*.gif;*.bmp");
    // The window may be gone when the dialog closes; the pointer is then null and the choice is
    // dropped.
    juce::Component::SafePointer<VideoMakerWindow> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectMultipleItems,
                              [self] (const juce::FileChooser& chooser) {
                                  if (auto* w = self.getComponent())
                                      w->picturesChosen (chooser);
                              });
}

void VideoMakerWindow::showSavedVideo()
{
    const juce::File file (outputFile);
    if (outputFile.isEmpty())
        return;
    // The job captures copies of the file and the callback, so it runs without touching the
    // window.
    auto reveal = revealFile;
    pool.post ([file, reveal] (mirel::platform::JobQueue::Control&) {
        if (reveal)
            reveal (file);
        else
            mirel::platform::revealInFileManager (file);
    });
}

void VideoMakerWindow::regionPressed (const HitRegion& region, juce::Point<int> p)
{
    const bool locked = exportState == exporting;
    const int i = region.index;
    // These work during an export too; each returns, so none reaches commonUpdate.
    switch (region.kind)
    {
        case close: closeWindow(); return;
        case maximise: toggleMaximised(); return;
        case editSound:
        case tidiedLink: editTheSound(); return;
        case safeArea:
            showSafeArea = ! showSafeArea;
            repaint();
            return;
        case play: togglePlay(); return;
        case exportVideo: startExport(); return;
        case cancelExport: cancelRequested->store (true); return;
        case openFolder: showSavedVideo(); return;
        case exportAgain:
            exportState = idle;
            resized();
            repaint();
            return;
        default: break;
    }
    if (locked)
        return;

    // Below, break means a setting changed and runs commonUpdate; return means nothing changed, or
    // the case sees to the rest itself.
    switch (region.kind)
    {
        case changeTake: showTakePicker(); return;
        case scene:
            if (! juce::isPositiveAndBelow (i, numBackgroundScenePresets))
                return;
            project.background = VideoProject::Background::scene;
            project.scene = backgroundScenePresets[(size_t) i].id;
            break;
        case pictures: openPictureChooser(); return;
        // Does the work of commonUpdate but leaves exportState as it is.
        case ratio:
            project.ratio = (VideoProject::Ratio) juce::jlimit (0, 3, i);
            previewDirty = true;
            saveCountdown = 30;
            resized();
            repaint();
            return;
        case look: applyLook (videoLookIds()[i]); break;
        case visual: project.spectrum = (VideoProject::Visual) juce::jlimit (0, 3, i); break;
        case visualPosition:
            if (project.spectrum == VideoProject::Visual::ring || project.spectrum == VideoProject::Visual::none)
                return;
            project.spectrumMiddle = i == 1;
            break;
        case swatch: project.spectrumColour = videoSwatchColours()[juce::jlimit (0, 5, i)]; break;
        case fitTitle:
        {
            if (project.title.trim().isEmpty())
                return;
            const auto size = videoFrameSize (project.ratio, 1);
            project.titleScale = fitTitleScale (project, (float) size.width, (float) size.height);
            titleScaleSlider.setValue (project.titleScale, juce::dontSendNotification);
            break;
        }
        case showScore:
            if (scoreCaption.isEmpty())
                return;
            project.showScore = ! project.showScore;
            break;
        case watermark: project.watermark = ! project.watermark; break;
        case showProgress: project.showProgress = ! project.showProgress; break;
        case introTime:
            if (project.intro.trim().isEmpty())
                return;
            // Switches between 6 s and 0, where drawTexts shows the intro throughout.
            project.introSeconds = project.introSeconds > 0.0 ? 0.0 : 6.0;
            break;
        case animate:
            if (project.background != VideoProject::Background::scene)
                return;
            project.animate = ! project.animate;
            break;
        case slowZoom: project.slowZoom = ! project.slowZoom; break;
        case blur: project.blur = ! project.blur; break;
        case timeline:
        {
            if (analysis == nullptr)
                return;
            const double t = xToTime ((float) p.x);
            const auto clip = clipRange();
            if (project.range == VideoProject::Range::full)
            {
                // seekTo is given times counted from the clip's start, not from the start of the
                // sound.
                seekTo (t - clip.start);
                return;
            }
            timelinePressed = true;
            clipDragged = false;
            // A press inside the clip waits: mouseDrag moves the clip, or mouseUp seeks if it was
            // not dragged. dragAnchor keeps how far into the clip it was grabbed.
            if (clip.start <= t && t <= clip.end)
            {
                dragAnchor = t - clip.start;
                return;
            }
            // A press outside centres the clip there at once: a 30 s clip pressed at 100 s starts
            // at 85. clipDragged is set so that mouseUp does not seek as well.
            dragAnchor = (clip.end - clip.start) / 2.0;
            stopPlayback();
            project.rangeStart = juce::jmax (t - dragAnchor, 0.0);
            playPosition = 0.0;
            clipDragged = true;
            previewDirty = true;
            saveCountdown = 30;
            repaint();
            return;
        }
        case length:
            stopPlayback();
            project.range = (VideoProject::Range) juce::jlimit (0, 2, i);
            project.rangeStart = -1.0;
            playPosition = 0.0;
            break;
        case quality: project.quality = juce::jlimit (0, 1, i); break;
        default: return;
    }
    commonUpdate();
}

void VideoMakerWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (windowDragActive)
    {
        if (! isMaximised())
            dragger.dragComponent (this, e, &constrainer);
        return;
    }
    if (! timelinePressed || analysis == nullptr)
        return;
    // Movement of up to 2 pixels still counts as a click, which mouseUp turns into a seek.
    if (juce::roundToInt (e.getPosition().getDistanceFrom (e.getMouseDownPosition())) <= 2)
        return;
    stopPlayback();
    const auto clip = clipRange();
    const double d = xToTime ((float) e.getPosition().x) - dragAnchor;
    // The grabbed point stays under the pointer: with dragAnchor 5, a pointer at 42 s gives a
    // start of 37. For a 200 s sound and a 30 s clip the start stops at 170; a clip longer than
    // the sound starts at 0.
    project.rangeStart = d < 0.0 ? 0.0 : juce::jmin (d, juce::jmax (analysis->duration - (clip.end - clip.start), 0.0));
    playPosition = 0.0;
    clipDragged = true;
    previewDirty = true;
    saveCountdown = 30;
    repaint();
}

void VideoMakerWindow::mouseUp (const juce::MouseEvent& e)
{
    if (timelinePressed && ! clipDragged && analysis != nullptr)
    {
        // A lane under 2 pixels wide counts as 1, so the division below cannot be by zero.
        const double width = levelLane.getWidth() < 2 ? 1.0 : (double) levelLane.getWidth();
        const double t = juce::jlimit (0.0, juce::jmax (analysis->duration, 0.0),
                                       (e.getPosition().x - levelLane.getX()) / width * analysis->duration);
        seekTo (t - clipRange().start);
    }
    windowDragActive = false;
    timelinePressed = false;
}

void VideoMakerWindow::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.getPosition().y < 38 && hitTest (e.getPosition()).kind == none)
        toggleMaximised();
}

void VideoMakerWindow::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = e.getPosition();
    // step is subtracted below, so a positive deltaY scrolls towards the top; 0.5 gives 120
    // pixels.
    const int step = (int) (wheel.deltaY * 240.0f);
    if (settingsColumn.contains (p))
    {
        settingsScroll = juce::jlimit (0, juce::jmax (settingsContentHeight - settingsViewport.getHeight(), 0),
                                       settingsScroll - step);
        resized();
        repaint (settingsColumn);
    }
    else if (backgroundColumn.contains (p))
    {
        // Two scenes to a row, an odd one taking a row of its own: 5 scenes give 3 rows, 576
        // pixels. The scroll limit is 0 when the list fits.
        const int content = (numBackgroundScenePresets + 1) / 2 * 192;
        sceneScroll = juce::jlimit (0, juce::jmax (content - backgroundColumn.getHeight() + 98, 0), sceneScroll - step);
        resized();
        repaint (backgroundColumn);
    }
}

bool VideoMakerWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && plainKey (key))
    {
        // Escape undoes one thing at a time: first the full screen, then a running export, then
        // the window.
        if (juce::Desktop::getInstance().getKioskModeComponent() == this)
            toggleMaximised();
        else if (exportState == exporting)
            cancelRequested->store (true);
        else
            closeWindow();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::spaceKey && plainKey (key))
    {
        // Space belongs to a text field while it or a child of it has the focus; returning false
        // leaves the key unused here, so playback does not toggle while typing.
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        for (const auto* field : { &titleEditor, &singerEditor, &introEditor })
            if (focused != nullptr && (focused == field || field->isParentOf (focused)))
                return false;
        togglePlay();
        return true;
    }
    return false;
}
