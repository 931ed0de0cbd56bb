/*
 * Runs the life of the video maker window: opening it for a take, switching takes, editing the
 * project, and closing. One window is tracked at a time through openMakerWindow(), and opening
 * another deletes the earlier one first. Edits go into project and then through settingChanged(),
 * which asks for a repaint and starts a countdown that timerCallback() turns into a save. The same
 * timer moves the playhead and keeps the window's stacking up to date. closeWindow() hides the
 * window and leaves deletion to a later message, and the destructor does the final save and brings
 * back a hidden owner.
 */
#include "video/ui/VideoMakerWindow.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "platform/Folders.h"
#include "platform/WindowUtilities.h"
#include "takes/TakeFolders.h"
#include "ui/ChoiceMenu.h"
#include "video/VideoScenes.h"
#include "video/VideoScoreCaption.h"

namespace
{
// The SafePointer turns null by itself when the window is deleted, whichever path deletes it, so
// callers do not meet a dangling pointer.
juce::Component::SafePointer<VideoMakerWindow>& openMakerWindow()
{
    static juce::Component::SafePointer<VideoMakerWindow> window;
    return window;
}

// The absence of take.json is what makes the callers ask for automatic tidying.
bool takeHasNoEdit (const juce::File& takeFolder)
{
    return ! takeFolder.getChildFile ("take.json").existsAsFile();
}
} // namespace

VideoMakerWindow::VideoMakerWindow (LarimonAudioProcessor& p, ModernLookAndFeel& lf, const juce::File& folder,
                                    const TakeEdit& edit, bool tidy)
    : processor (p), lookAndFeel (lf), takeFolder (folder), takeEdit (edit), autoTidy (tidy)
{
    setName (TRANS ("Make a video"));
    if (&getLookAndFeel() != &lookAndFeel)
        setLookAndFeel (&lookAndFeel);
    setOpaque (false);
    setWantsKeyboardFocus (true);

    // Must come before the fields and sliders are set up, since they take their starting values
    // from project.
    project = VideoProject::loadForTake (takeFolder);
    scoreCaption = scoreCaptionForTake (takeFolder, mirel::platform::appDataFolder().getChildFile ("KaraokeLibrary.json"));

    const auto& pal = lookAndFeel.palette;
    // Refers to the editors and project strings without copying them, and lives just for the loop
    // below.
    struct Field
    {
        juce::TextEditor& editor;
        const juce::String& text;
        juce::String empty;
        bool multiLine;
    };
    for (const auto& f : { Field { titleEditor, project.title, TRANS ("Song title"), true },
                           Field { singerEditor, project.performer, TRANS ("Type the singer's name"), false },
                           Field { introEditor, project.intro, TRANS ("A few words about the song (optional)"), true } })
    {
        auto& e = f.editor;
        e.setFont (juce::Font (14.0f));
        e.setColour (juce::TextEditor::backgroundColourId, pal.inputBg);
        e.setColour (juce::TextEditor::outlineColourId, pal.comboBorder);
        e.setColour (juce::TextEditor::focusedOutlineColourId, pal.accentCyan);
        e.setColour (juce::TextEditor::textColourId, pal.textPrimary);
        e.setIndents (10, 7);
        e.setMultiLine (f.multiLine, f.multiLine);
        e.setReturnKeyStartsNewLine (f.multiLine);
        // Filled without a notification, and before the listener is added, so loading a take does
        // not count as an edit and does not start the save countdown.
        e.setText (f.text, juce::dontSendNotification);
        e.setTextToShowWhenEmpty (f.empty, pal.textMuted);
        e.addListener (this);
        addAndMakeVisible (e);
    }

    auto setUpSlider = [this] (juce::Slider& s, double low, double high, double value, float& field) {
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setRange (low, high, 0.01);
        s.setScrollWheelEnabled (false); // the wheel scrolls the column

        s.setValue (value, juce::dontSendNotification);
        // s and field refer to members of this window, so the captured references stay valid after
        // the constructor returns.
        s.onValueChange = [this, &s, &field] {
            field = (float) s.getValue();
            settingChanged();
        };
        addAndMakeVisible (s);
    };
    setUpSlider (dimSlider, 0.0, 0.7, project.dim, project.dim);
    setUpSlider (titleScaleSlider, 0.55, 1.3, project.titleScale, project.titleScale);

    for (const auto& style : backgroundScenePresets)
    {
        juce::Image still (juce::Image::ARGB, 108, 150, true);
        {
            // The inner block ends the Graphics before the image is stored, so drawing is finished
            // by then. Thumbnails are stored in the order of backgroundScenePresets.
            juce::Graphics g (still);
            drawBackgroundScene (style.id, g, { 0.0f, 0.0f, 108.0f, 150.0f }, 1.0);
        }
        sceneThumbnails.push_back (still);
    }

    constrainer.setMinimumSize (1000, 720);
    // Top, left, bottom, right: the pixels that must remain on screen when the window is moved
    // past that edge, so that it can still be pulled back.
    constrainer.setMinimumOnscreenAmounts (38, 80, 40, 80);
    edgeResizer.setBorderThickness (juce::BorderSize<int> (6));
    addAndMakeVisible (edgeResizer);

    setSize (1240, 880);
    startAnalysis();
    // About 30 ticks a second. The save countdown is counted in these ticks, so a new interval
    // changes the save delay too.
    startTimer (33);
}

// Stops the timer first, so that no tick meets a half torn down window, and then releases
// playback, the owner window, background work and the desktop in turn.
VideoMakerWindow::~VideoMakerWindow()
{
    stopTimer();
    auto& desktop = juce::Desktop::getInstance();
    if (desktop.getKioskModeComponent() == this)
        desktop.setKioskModeComponent (nullptr);
    if (playing)
    {
        processor.takePlayer.transport.stop();
        playing = false;
    }
    // Zero means this window has loaded nothing into the shared player. Passing its own load
    // number leaves a later load by someone else in place.
    if (ownLoad != 0)
        processor.takePlayer.unloadIfLatest (ownLoad);
    if (auto* owner = hiddenOwner.getComponent())
    {
        owner->setVisible (true);
        owner->toFront (true);
    }
    // Raised before the pool is shut down, so that running work which checks the flag can stop
    // during the wait.
    cancelRequested->store (true);
    pool.shutdown (30000);
    // Saves without looking at saveCountdown, which catches an edit made less than a second before
    // closing.
    project.save (takeFolder);
    for (auto* e : { &titleEditor, &singerEditor, &introEditor })
        e->removeListener (this);
    removeFromDesktop();
    // JUCE requires a component to let go of its look and feel before that object can be
    // destroyed.
    setLookAndFeel (nullptr);
}

VideoMakerWindow* openVideoMakerWindow()
{
    return openMakerWindow().getComponent();
}

// Opens the window near anchorArea and returns it, or null when the folder does not exist. The
// window may be deleted by a later open or close, so callers should not hold the bare pointer. The
// references passed in must not point into the window now open, because it is deleted before they
// are used.
VideoMakerWindow* openVideoMakerWindow (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel,
                                        const juce::File& takeFolder, const TakeEdit& takeEdit, bool autoTidy,
                                        juce::Rectangle<int> anchorArea)
{
    // Checked before the old window is deleted, so a failed open leaves that one as it was.
    if (! takeFolder.isDirectory())
        return nullptr;
    // The old window's destructor saves its project. Deleting it before the new one is built means
    // that reopening the same take loads the latest edits.
    if (auto* old = openMakerWindow().getComponent())
        delete old;
    auto* window = new VideoMakerWindow (processor, lookAndFeel, takeFolder, takeEdit, autoTidy);
    openMakerWindow() = window;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* main = displays.getPrimaryDisplay();
    juce::Point<int> centre;
    if (anchorArea.getWidth() >= 1 && anchorArea.getHeight() >= 1)
        centre = anchorArea.getCentre();
    else if (main != nullptr)
        centre = mirel::platform::userAreaOf (*main).getCentre();
    // Uses the display that holds the centre point, then the primary one, and then a fixed 1280 by
    // 800 area if no display is reported.
    const juce::Displays::Display* display = nullptr;
    for (const auto& d : displays.displays)
        if (d.totalArea.contains (centre))
            display = &d;
    if (display == nullptr)
        display = main;
    const auto area = display != nullptr ? mirel::platform::userAreaOf (*display) : juce::Rectangle<int> (0, 0, 1280, 800);

    window->addToDesktop (0);
    const int w = juce::jmin (area.getWidth() - 40, 1240), h = juce::jmin (area.getHeight() - 40, 880);
    // Keeps the window within the area. On a 1366 wide area with a 1240 wide window the room is
    // 126, so an anchor centred at 200 asks for -420 and gets 0. Without room the start is used,
    // since jlimit needs its upper bound not to lie below the lower one.
    auto inside = [] (int pos, int start, int room) { return room < 1 ? start : juce::jlimit (start, start + room, pos); };
    const int x = inside (centre.x - w / 2, area.getX(), area.getWidth() - w);
    const int y = inside (centre.y - h / 2, area.getY(), area.getHeight() - h);
    window->setBounds (x, y, juce::jmin (w, area.getWidth()), juce::jmin (h, area.getHeight()));

    // Into the window's state before it maps; sent once more on the first tick.
    window->applyKeptAbove (mirel::platform::foregroundIsOurs());
    window->keptAboveSent = false;
    window->setVisible (true);
    window->toFront (true);
    window->grabKeyboardFocus();
    return window;
}

bool openVideoMakerForTake (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel,
                            const juce::File& takeFolder, juce::Component* anchor,
                            std::function<void (const juce::File&)> onEditSound, bool hideOwner)
{
    const bool autoTidy = takeHasNoEdit (takeFolder);
    // Read before the owner is hidden below. A missing or hidden anchor gives an empty rectangle,
    // which centres the window on the primary display.
    const auto anchorArea = anchor != nullptr && anchor->isShowing() ? anchor->getScreenBounds() : juce::Rectangle<int>();
    auto* window = openVideoMakerWindow (processor, lookAndFeel, takeFolder, loadTakeEdit (takeFolder), autoTidy, anchorArea);
    if (window == nullptr)
        return false;
    window->onEditSound = std::move (onEditSound);
    // Hides the owner once the new window exists, so a failed open leaves it visible. A previous
    // window that had hidden the same owner has shown it again in its destructor, which is why
    // isVisible() holds when makers are opened in a row.
    if (auto* top = hideOwner && anchor != nullptr ? anchor->getTopLevelComponent() : nullptr;
        top != nullptr && top != window && top->isVisible())
    {
        window->hiddenOwner = top;
        top->setVisible (false);
    }
    window->resized();
    window->repaint();
    return true;
}

void VideoMakerWindow::showTakePicker()
{
    const auto takes = takes::listTakesForVideo (20);
    if (takes.isEmpty())
        return;
    ChoiceMenu menu;
    menu.title = TRANS ("Change the take");
    MenuSection section;
    for (int i = 0; i < takes.size(); ++i)
    {
        const auto& folder = takes.getReference (i);
        const auto mix = folder.getChildFile ("Mix.wav");
        const auto written = mix.existsAsFile() ? mix.getLastModificationTime() : juce::Time (0);
        // Ids start at 1 because switchTake() ignores anything lower and maps an id back to
        // position id - 1.
        section.choices.push_back (MenuChoice::make (i + 1, folder.getFileName(), written.formatted ("%d/%m/%Y %H:%M"),
                                                     folder == takeFolder, true, 11));
    }
    menu.sections.push_back (std::move (section));
    juce::Component::SafePointer<VideoMakerWindow> self (this);
    // The list is captured by value so that the id still points at the take the user saw, even if
    // folders change while the menu is open. The SafePointer covers the window being deleted in
    // the meantime.
    ChoiceMenu::show (menu, this, localAreaToGlobal (changeTakeButton), [self, takes] (int id) {
        if (auto* w = self.getComponent())
            w->switchTake (id, takes);
    });
}

// Replaces this window with one for the chosen take. An empty list is fetched again; an id out of
// range or the take already open does nothing.
void VideoMakerWindow::switchTake (int id, juce::Array<juce::File> takes)
{
    if (takes.isEmpty())
        takes = takes::listTakesForVideo (20);
    if (id < 1 || id > takes.size() || takes[id - 1] == takeFolder)
        return;
    // From here on, whatever is needed after the open is copied into locals, because a successful
    // open deletes this object and its members with it.
    const auto chosen = takes[id - 1];
    auto editSound = onEditSound;
    auto owner = hiddenOwner;
    const auto bounds = getScreenBounds();
    // Cleared so that the destructor does not bring the owner to the front between the two
    // windows. The new window takes it over below.
    hiddenOwner = static_cast<juce::Component*> (nullptr);
    auto& p = processor;
    auto& lf = lookAndFeel;
    // Deletes this window.
    auto* next = openVideoMakerWindow (p, lf, chosen, loadTakeEdit (chosen), takeHasNoEdit (chosen), bounds);
    // A null result means the open gave up before deleting anything, so this window still exists
    // and the owner is shown again.
    if (next == nullptr)
    {
        if (auto* o = owner.getComponent())
            o->setVisible (true);
        return;
    }
    next->setBounds (bounds);
    next->onEditSound = std::move (editSound);
    next->hiddenOwner = owner;
    next->resized();
    next->repaint();
}

// Runs the callback from a local copy, so it stays intact even if the callback leads to this
// window being deleted while it runs.
void VideoMakerWindow::editTheSound()
{
    auto callback = onEditSound;
    const auto folder = takeFolder;
    closeWindow();
    if (callback)
        callback (folder);
}

void VideoMakerWindow::closeWindow()
{
    stopPlayback();
    auto& desktop = juce::Desktop::getInstance();
    if (desktop.getKioskModeComponent() == this)
        desktop.setKioskModeComponent (nullptr);
    // Cleared at once, so openVideoMakerWindow() reports no window while the deletion is still
    // pending.
    if (openMakerWindow().getComponent() == this)
        openMakerWindow() = static_cast<VideoMakerWindow*> (nullptr);
    juce::Component::SafePointer<VideoMakerWindow> self (this);
    // Deletion waits for a later message because the call may come from this window's own event
    // handlers, which are still on the stack. If the window is gone by then, deleting null does
    // nothing.
    juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
    setVisible (false);
}

// restoreBounds doubles as the maximised flag, so it has to be empty whenever the window is at its
// normal size.
bool VideoMakerWindow::isMaximised() const
{
    return restoreBounds.getWidth() > 0 && restoreBounds.getHeight() > 0;
}

void VideoMakerWindow::toggleMaximised()
{
    if (! isMaximised())
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        {
            restoreBounds = getBounds();
            setBounds (mirel::platform::userAreaOf (*display));
        }
    }
    else
    {
        setBounds (restoreBounds);
        restoreBounds = {};
    }
    resized();
    repaint();
}

void VideoMakerWindow::applyKeptAbove (bool above)
{
    keptAbove = above;
    // There is no native window to act on until the component is on the desktop, but the wanted
    // state is remembered either way.
    if (isOnDesktop())
        mirel::platform::setKeptAbove (getWindowHandle(), above);
}

void VideoMakerWindow::timerCallback()
{
    if (playing && analysis != nullptr)
        playheadStep();
    // Counts down to one save, then rests at zero until the next change.
    if (saveCountdown > 0 && --saveCountdown == 0)
        project.save (takeFolder);
    // Calls the platform when the wanted state changes, plus once after opening, while
    // keptAboveSent is still false.
    if (const bool wanted = mirel::platform::foregroundIsOurs(); wanted != keptAbove || ! keptAboveSent)
    {
        applyKeptAbove (wanted);
        keptAboveSent = true;
    }
    if (exportState == exporting)
        repaint (timelineStrip);
    if (previewDirty)
        repaint (previewArea);
}

// Restarts the countdown at 30 ticks of 33 ms, so a burst of typing or slider movement is written
// once, about a second after it ends.
void VideoMakerWindow::settingChanged()
{
    previewDirty = true;
    saveCountdown = 30;
    repaint();
}

void VideoMakerWindow::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor == &titleEditor)
        project.title = editor.getText();
    else if (&editor == &introEditor)
        project.intro = editor.getText();
    else if (&editor == &singerEditor)
    {
        project.performer = editor.getText();
        // The first non-blank name removes the hint, and resized() lays the column out again
        // without it.
        if (showSingerHint && project.performer.trim().isNotEmpty())
        {
            showSingerHint = false;
            resized();
        }
    }
    settingChanged();
}

void VideoMakerWindow::picturesChosen (const juce::FileChooser& chooser)
{
    picturesChosen (chooser.getResults());
}

void VideoMakerWindow::picturesChosen (const juce::Array<juce::File>& chosen)
{
    juce::StringArray files;
    for (const auto& f : chosen)
        if (f.existsAsFile())
            files.add (f.getFullPathName());
    // Folders and missing files were dropped above, so a cancelled chooser ends here and the
    // current background stays.
    if (files.isEmpty())
        return;
    project.files = files;
    project.background = files.size() == 1 ? VideoProject::Background::image : VideoProject::Background::slideshow;
    commonUpdate();
}

// Worked out afresh from project on each call, so a changed range shows at the next repaint.
// Before analysis it returns a default ClipRange.
ClipRange VideoMakerWindow::clipRange() const
{
    if (analysis == nullptr)
        return {};
    return videoClipRange (project, analysis->loudness, analysis->duration);
}

// The position in this list is the index carried by the look regions, so reordering it reorders
// the tiles.
const juce::StringArray& videoLookIds()
{
    static const juce::StringArray ids { "minimal", "bolero", "neon", "vinyl" };
    return ids;
}

juce::String VideoMakerWindow::formatMinutesSeconds (double seconds)
{
    // The small addition lifts values that fall just short of a whole second through rounding:
    // 59.99995 is passed on as 60.00005.
    return videoTimeText (seconds + 0.0001);
}

ModalHeaderColours modalHeaderColours (const ThemePalette& palette)
{
    return modalHeaderColoursOf (palette);
}
