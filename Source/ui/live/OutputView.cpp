/*
 * Builds the three columns of the Go live screen and keeps them in step with the shared
 * LiveContext. The build methods create the widgets once and wire their callbacks, which write to
 * context->state and then hand the change to the context or the engine. Data returns by two
 * routes: a change message runs refreshFromContext(), which updates switches, texts and tints, and
 * a one-second timer runs refreshFigures(), which polls the engine for status and measurements.
 * Both dereference row pointers in Ui that the build methods fill in, so building has to come
 * first. Widget heights depend on their texts, so the refresh methods end by laying columns out
 * again.
 */
#include "ui/live/OutputView.h"

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "camera/CameraEngine.h"
#include "camera/ui/OutputWindow.h"
#include "platform/Process.h"
#include "services/ServiceAddress.h"
#include "ui/ShownOnScreen.h"
#include "ui/StudioToast.h"
#include "ui/live/GoLiveGuides.h"
#include "ui/live/LiveContext.h"
#include "ui/live/LivePreview.h"
#include "ui/live/OutputViewUi.h"
#include "ui/live/VirtualCameraTexts.h"

#include <cmath>

namespace mrlive
{
namespace
{
constexpr const char* guideSlug = "livestream-mirel-camera-macos-thay-phong-nen-camera-ao";

// A 30 px row whose single widget takes its ideal width at the left, or the whole row.
kit::Fixed* widgetRow (kit::Stack& stack, juce::Component& widget, bool fill)
{
    auto* row = stack.add (std::make_unique<kit::Fixed> (30));
    row->addAndMakeVisible (widget);
    row->onLayout = [&widget, fill] (juce::Rectangle<int> area) {
        // Only a kit::Btn reports an ideal width here. Any other widget fills the row even when
        // fill is false. The limit keeps a long translated label from running past the row.
        if (! fill)
            if (auto* button = dynamic_cast<kit::Btn*> (&widget))
                area = area.withWidth (juce::jlimit (0, area.getWidth(), button->getIdealWidth()));
        widget.setBounds (area);
    };
    return row;
}

// Starts hidden because it has no text yet. Fill it through setNoteText(), which also makes it
// visible; setting the text alone would leave it hidden.
kit::Note* note (kit::Stack& stack, ModernLookAndFeel& lf, float height = 11.5f)
{
    auto* n = stack.add (std::make_unique<kit::Note> (lf, juce::String(), height));
    n->setVisible (false);
    return n;
}

// Empty notes are hidden, so that they leave no gap in their stack.
void setNoteText (kit::Note& n, const juce::String& text)
{
    n.setText (text);
    n.setVisible (text.isNotEmpty());
}

juce::String oneDecimal (float value) { return juce::String (value, 1); }
juce::String whole (float value) { return juce::String ((int) std::nearbyint (value)); }
} // namespace

OutputView::Ui::Ui (ModernLookAndFeel& lf)
    : leftColumn (lf, {}, 0), middleColumn (lf, {}, 0), rightColumn (lf, {}, 0),
      clapButton (lf, 18, TRANS ("Clap check"), 0), formatSeg (lf), guideSeg (lf), actionButton (lf, 105, {}, 0),
      fullQualityButton (lf, 51, TRANS ("Try full quality again"), 0)
{
    // The columns serve as bare containers: the cards inside them draw the frames, and resized()
    // supplies the outer margin and the gaps.
    for (auto* column : { &leftColumn, &middleColumn, &rightColumn })
    {
        column->card = false;
        column->padding = 0;
    }
}

// The integer cast drops the decimals and also the sign of a negative zero, so -0.4 gives "0 ms".
// By the rounding rule below, 2.5 gives "2 ms" and 3.5 gives "4 ms".
juce::String OutputView::formatMilliseconds (float milliseconds)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const auto rounded = (long long) std::nearbyint ((double) milliseconds);
    return juce::String (rounded) + " ms";
}

//==============================================================================
OutputView::OutputView (LiveContext& c) : context (&c), ui (std::make_unique<Ui> (c.lookAndFeel))
{
    buildLeftColumn();
    buildMiddleColumn();
    buildRightColumn();
    // Needs the guide note made by buildRightColumn(), so it cannot move above the build calls.
    showGuide (0);
    addAndMakeVisible (ui->leftColumn);
    addAndMakeVisible (ui->middleColumn);
    addAndMakeVisible (ui->rightColumn);
    // Listening and the timer start only after the widgets exist, since both callbacks use the row
    // pointers without checking them.
    context->addChangeListener (this);
    refreshCameraList();
    refreshFromContext();
    startTimer (1000);
}

OutputView::~OutputView()
{
    // Both sources of callbacks are cut off before the widgets go, because each callback
    // dereferences ui.
    context->removeChangeListener (this);
    stopTimer();
    ui.reset();
}

void OutputView::buildLeftColumn()
{
    auto& lf = context->lookAndFeel;
    auto& u = *ui;
    auto& column = u.leftColumn.getStack();

    auto* vc = column.add (std::make_unique<kit::Card> (lf, 42, TRANS ("Virtual camera")));
    auto& s = vc->getStack();
    u.cameraRow = s.add (std::make_unique<VirtualCameraRow> (*context));
    // The new state is stored first, so that the calls after it see the user's choice. Turning the
    // switch on also starts an installation unless the context reports state 3; turning it off
    // only applies the settings.
    u.cameraRow->toggle.onClick = [this] {
        context->state.virtualCamera = ui->cameraRow->toggle.getToggleState();
        if (context->state.virtualCamera && context->virtualCameraState != 3)
            context->installVirtualCamera();
        context->applyCameraSettings();
    };
    u.statusNote = note (s, lf);
    u.statusNote->setTint (true, lf.palette.info);
    u.actionRow = widgetRow (s, u.actionButton, false);
    u.actionRow->setVisible (false);
    // Reads actionKind at the time of the click, so refreshFromContext() can give the one button
    // another job without rewiring it. Kind 0 does nothing, and the row is then normally hidden.
    u.actionButton.onClick = [this] {
        if (ui->actionKind == 2)
            context->installVirtualCamera();
        else if (ui->actionKind == 3)
            context->openCameraPrivacySettings();
    };
    u.vcNote = note (s, lf);
    u.vcNote->setTint (true, lf.palette.info);
    u.outputWindowRow = s.add (std::make_unique<kit::ToggleRow> (
        lf, TRANS ("Output window"),
        TRANS ("A window called %s that live apps capture when an account cannot use virtual cameras yet")
            .replace ("%s", juce::CharPointer_UTF8 (mrcam::lx::outputWindowTitle))));
    u.outputWindowRow->onChange = [this] (bool on) {
        context->state.captureWindow = on;
        context->applyCameraSettings();
    };
    widgetRow (s, u.formatSeg, true);
    u.formatSeg.setOptions ({ { TRANS ("Portrait 1080x1920") }, { TRANS ("Landscape 1920x1080") } });
    // Segment 0 is portrait and 1 is landscape. refreshFromContext() maps the scene's value back
    // in the same way, so the order of the options above must match both places.
    u.formatSeg.onChange = [this] (int index) { context->setSceneLandscape (index == 1 ? 1 : 0); };
    setNoteText (*note (s, lf), TRANS ("30 frames per second. Portrait for TikTok; landscape for apps that need it."));
    u.gpuNote = note (s, lf);
    u.gpuNote->setTint (true, lf.palette.accentAmber);
    u.fullQualityRow = widgetRow (s, u.fullQualityButton, false);
    u.fullQualityRow->setVisible (false);
    // Refreshes straight away so that the note and this button react to the click without waiting
    // for the next timer tick.
    u.fullQualityButton.onClick = [this] {
        context->engine->clearGpuCrashGuard();
        refreshFigures();
    };

    auto* input = column.add (std::make_unique<kit::Card> (lf, 126, TRANS ("Input")));
    auto& i = input->getStack();
    widgetRow (i, u.cameraBox, true);
    // Item ids are 1 for no camera and index + 2 for a camera, because a ComboBox reserves 0 for
    // no selection. Id 3 therefore means cameras[1]. An id beyond the list changes nothing. The
    // stored value is the device id, not the position, so it still fits when the list changes
    // order.
    u.cameraBox.onChange = [this] {
        const int id = ui->cameraBox.getSelectedId();
        if (id < 1)
            return;
        if (id == 1)
            context->state.camera = "none";
        else if ((size_t) (id - 2) < ui->cameras.size())
            context->state.camera = ui->cameras[(size_t) (id - 2)].first;
        else
            return;
        context->applyCameraSettings();
    };
    u.cameraNote = note (i, lf);
    u.cameraSlowNote = note (i, lf);
    u.cameraSlowNote->setTint (true, lf.palette.accentAmber);
    u.exposureRow = i.add (std::make_unique<kit::ToggleRow> (lf, TRANS ("Lock exposure and white balance"),
                                                             TRANS ("Stops colour flicker in the composite; recommended")));
    u.exposureRow->onChange = [this] (bool on) {
        context->state.cameraLocked = on;
        context->applyCameraSettings();
    };
}

void OutputView::buildMiddleColumn()
{
    auto& lf = context->lookAndFeel;
    auto& u = *ui;
    auto& column = u.middleColumn.getStack();

    auto* sync = column.add (std::make_unique<kit::Card> (lf, 59, TRANS ("Sound and picture in sync")));
    // The button is a member of Ui and is passed by address; the card only shows it in its header.
    sync->setHeaderComponent (&u.clapButton, u.clapButton.getIdealWidth());
    u.clapButton.setTooltip (TRANS ("Clap 4-6 times in front of the camera: Mirel measures the real offset"));
    u.clapButton.onClick = [this] { startClapCheck(); };
    auto& s = sync->getStack();
    u.latencyRows = s.add (std::make_unique<KeyValues> (*context));
    u.alignRow = s.add (std::make_unique<kit::ToggleRow> (
        lf, TRANS ("Align automatically"), TRANS ("Mirel holds back whichever arrives first, from the latency of your devices")));
    u.alignRow->onChange = [this] (bool on) {
        context->state.avAutomatic = on;
        context->applyCameraSettings();
    };
    u.offsetSlider = s.add (std::make_unique<kit::SliderRow> (lf, TRANS ("Sound offset"), -300.0, 300.0, 1.0, 6, 96));
    // While the slider moves, each value goes directly to the engine, so the effect can be judged
    // during the drag. The full applyCameraSettings() waits for the end of the drag, set up below.
    u.offsetSlider->onChange = [this] (double value) {
        context->state.avManualMs = value;
        context->engine->setAvSync (context->state.avAutomatic, value);
    };
    u.offsetSlider->onDragEnd = [this] { context->applyCameraSettings(); };
    u.syncNote = note (s, lf);
    u.clapNote = note (s, lf);

    auto* perf = column.add (std::make_unique<kit::Card> (lf, 117, TRANS ("Performance")));
    auto& p = perf->getStack();
    // The stack takes ownership of each meter and returns a plain pointer, which Ui keeps so that
    // refreshFigures() can update it.
    auto meter = [&] (const juce::String& label) { return p.add (std::make_unique<Meter> (*context, label)); };
    u.outputFramesMeter = meter (TRANS ("Output frames"));
    u.gpuMeter = meter (TRANS ("GPU compositing"));
    u.aiMeter = meter (TRANS ("AI background removal"));
    u.cameraToAppMeter = meter (TRANS ("Camera to app"));
    u.droppedMeter = meter (TRANS ("Dropped frames"));
    u.audioLoadMeter = meter (TRANS ("Audio load (p99)"));
    u.overloadsMeter = meter (TRANS ("Audio overloads"));
    setNoteText (*note (p, lf), TRANS ("The picture runs on its own threads below the audio's priority. Audio numbers "
                                      "cover the last 10 s; any overload means a click in the sound."));
}

void OutputView::buildRightColumn()
{
    auto& lf = context->lookAndFeel;
    auto& u = *ui;
    auto& column = u.rightColumn.getStack();

    u.preview = column.add (std::make_unique<LivePreview> (*context, 200));
    u.preview->badgeText = "Mirel Camera";

    auto* card = column.add (std::make_unique<kit::Card> (lf, 124, TRANS ("Use it in your live app")));
    auto& s = card->getStack();
    widgetRow (s, u.guideSeg, true);
    std::vector<kit::Seg::Item> tabs;
    // One tab per guide, in list order, so that a tab's index can be passed to showGuide()
    // unchanged.
    for (const auto& guide : goLiveGuides)
        tabs.push_back ({ guide.appName });
    u.guideSeg.setOptions (std::move (tabs));
    u.guideSeg.onChange = [this] (int index) { showGuide (index); };
    u.guideNote = s.add (std::make_unique<kit::Note> (lf, juce::String(), 12.0f));
    u.guideNote->setTextColour (lf.palette.textSecondary);

    auto* linkRow = s.add (std::make_unique<kit::Fixed> (30));
    // The domain is put in after translation, so the lookup key stays a fixed text whatever
    // productWebDomain holds.
    u.guideLink = linkRow->own (std::make_unique<kit::Btn> (
        lf, 105, TRANS ("Step-by-step guide with pictures on mirel.studio").replace ("mirel.studio", productWebDomain), 2));
    linkRow->onLayout = [link = u.guideLink] (juce::Rectangle<int> area) {
        link->setBounds (area.withWidth (juce::jlimit (0, area.getWidth(), link->getIdealWidth())));
    };
    u.guideLink->onClick = [] { mirel::platform::openWithDefaultApp (guideUrl (guideSlug).toString (false)); };
}

// app is an index into the guides. The selection is written to the field directly, so this does
// not go through onChange and call itself. The column is laid out again because guides differ in
// length and so in height.
void OutputView::showGuide (int app)
{
    if (app != ui->guideSeg.selected)
    {
        ui->guideSeg.selected = app;
        ui->guideSeg.repaint();
    }
    ui->guideNote->setText (goLiveGuideText (app).trimEnd());
    ui->rightColumn.resized();
}

//==============================================================================
void OutputView::resized()
{
    // For a width of 900, inner is 880, nominal is limited to 280 and rest is 880 - 280 - 24 =
    // 576. The columns become 288, 288 and 280 wide with two gaps of 12, which adds up to 880
    // again.
    const int W = getWidth(), H = getHeight();
    const int inner = juce::jmax (W - 20, 0), innerH = juce::jmax (H - 20, 0);
    const int nominal = juce::jlimit (200, 280, (inner - 24) / 3);
    const int rest = inner - nominal - 24;

    int x = 10, left = inner;
    // place and gap move x forward and take the same amount from left, so no column can reach past
    // the inner width. Below an inner width of 224, rest is negative: the first two columns then
    // shrink to zero and the right one gets what remains.
    auto place = [&] (juce::Component& column, int width) {
        width = juce::jlimit (0, left, width);
        column.setBounds (x, 10, width, innerH);
        x += width;
        left -= width;
    };
    auto gap = [&] {
        const int g = juce::jmin (12, left);
        x += g;
        left -= g;
    };
    place (ui->leftColumn, juce::jmin (inner, rest / 2));
    gap();
    // Taking the difference instead of rest / 2 gives the odd pixel to the middle column, so none
    // is lost to integer division.
    place (ui->middleColumn, rest - rest / 2);
    gap();
    place (ui->rightColumn, left);
}

// Calls resized() directly because setBounds() with an unchanged size would not trigger it, while
// the rows inside may have changed height or visibility.
void OutputView::layoutColumns()
{
    ui->leftColumn.resized();
    ui->middleColumn.resized();
    ui->rightColumn.resized();
}

void OutputView::changeListenerCallback (juce::ChangeBroadcaster*) { refreshFromContext(); }

// Does no polling while the view is out of sight. tickCount stands still then too, so the camera
// list is read on every third visible tick, about every three seconds.
void OutputView::timerCallback()
{
    if (! isShownOnScreen (*this))
        return;
    refreshFigures();
    if (++ui->tickCount % 3 == 0)
        refreshCameraList();
}

// Copies the whole shared state into the widgets, then the engine's figures. The switches are set
// without notification; otherwise their callbacks would treat the refresh as user input and apply
// the settings again.
void OutputView::refreshFromContext()
{
    auto& u = *ui;
    auto& state = context->state;
    const auto status = context->engine->getStatus();
    const int vcState = context->virtualCameraState;

    u.cameraRow->toggle.setToggleState (state.virtualCamera, juce::dontSendNotification);
    u.outputWindowRow->getSwitch().setToggleState (state.captureWindow, juce::dontSendNotification);
    u.exposureRow->getSwitch().setToggleState (state.cameraLocked, juce::dontSendNotification);
    u.alignRow->getSwitch().setToggleState (state.avAutomatic, juce::dontSendNotification);
    u.offsetSlider->setValue (state.avManualMs);

    const int format = context->activeSceneRef().landscape != 0 ? 1 : 0;
    if (u.formatSeg.selected != format)
    {
        u.formatSeg.selected = format;
        u.formatSeg.repaint();
    }

    juce::String rowText, noteText, actionLabel;
    int rowState = 0;
    u.actionKind = 0;
    VirtualCameraStateText texts;
    // A state that has its own texts takes precedence and also decides the button and the colour
    // of the dot. Only when the call returns false does the row describe plain on or off.
    if (virtualCameraStateTexts (vcState, state.virtualCamera, texts))
    {
        rowText = texts.title;
        noteText = texts.body;
        actionLabel = texts.action;
        u.actionKind = texts.actionKind;
        rowState = texts.attention;
    }
    else if (state.virtualCamera)
    {
        // Both are needed: an open virtual camera without a running picture, or the reverse, still
        // counts as connecting.
        const bool onAir = status.running && status.virtualCameraOpen;
        rowText = onAir ? TRANS ("On air") : TRANS ("Connecting...");
        rowState = onAir ? 2 : 0;
    }
    else
    {
        rowText = TRANS ("Off. Live apps see a waiting card.");
    }

    // There is one note and one button for two possible problems. The virtual camera's own action
    // wins; the refused camera takes them over only when no action is set. The row's title and dot
    // keep describing the virtual camera.
    if (context->engine->isCameraBlocked() && u.actionKind == 0)
    {
        noteText = TRANS ("The camera refused Mirel Studio: only the background is sent. Add your user to the "
                          "**video** group, then log out and in again.");
        actionLabel = TRANS ("Try the camera again");
        u.actionKind = 3;
    }

    if (u.cameraRow->detailText != rowText)
    {
        u.cameraRow->detailText = rowText;
        layoutColumns();
    }
    u.cameraRow->state = rowState;
    u.cameraRow->repaint();

    // Tints follow the current theme.
    const auto& pal = context->lookAndFeel.palette;
    u.vcNote->setTint (true, pal.info);
    u.gpuNote->setTint (true, pal.accentAmber);
    u.cameraSlowNote->setTint (true, pal.accentAmber);
    u.guideNote->setTextColour (pal.textSecondary);
    u.statusNote->setTint (true, rowState == 1 ? pal.accentAmber : pal.info);
    setNoteText (*u.statusNote, noteText);
    u.statusNote->repaint();

    u.actionButton.setButtonText (actionLabel);
    u.actionButton.setIcon (u.actionKind == 2 ? 51 : 105);
    u.actionRow->setVisible (actionLabel.isNotEmpty());

    // In states 9 and 10 the general capability note is dropped, and the toggle below counts as
    // unavailable.
    const auto support = context->capabilityNotes();
    setNoteText (*u.vcNote, vcState == 9 || vcState == 10 ? juce::String() : support.virtualCameraNote);

    const bool available = support.virtualCamera && vcState != 9 && vcState != 10;
    // A virtual camera that is already on keeps its toggle enabled even when unavailable, because
    // otherwise the user could not turn it off.
    u.cameraRow->toggle.setEnabled (available || state.virtualCamera);
    u.offsetSlider->setEnabled (true);

    // The layout comes last because the two calls before it can change texts, and with them the
    // heights of notes and rows.
    refreshCameraList();
    refreshFigures();
    layoutColumns();
}

// Runs on each visible tick, at the end of refreshFromContext() and after some clicks. It works
// from one status snapshot taken at the top, so the notes and the picture meters describe the same
// moment. It leaves the switches alone.
void OutputView::refreshFigures()
{
    auto& u = *ui;
    auto& engine = *context->engine;
    const auto status = engine.getStatus();
    const bool blocked = engine.isCameraBlocked();
    const bool running = status.running;
    const auto& pal = context->lookAndFeel.palette;

    // The first match wins: a refusal hides whatever text the engine has, and the waiting text
    // appears only when a camera is wanted but the engine has nothing to say about it yet.
    if (blocked)
        setNoteText (*u.cameraNote, TRANS ("Camera not allowed yet: only the background runs."));
    else if (status.cameraText.isNotEmpty())
        setNoteText (*u.cameraNote, status.cameraText);
    else if (context->state.camera == "none")
        setNoteText (*u.cameraNote, TRANS ("Background only."));
    else
        setNoteText (*u.cameraNote, TRANS ("Opening the camera..."));

    const bool slow = status.cameraSlow;
    setNoteText (*u.cameraSlowNote,
                 slow ? TRANS ("**The webcam sends only %n of %f frames per second.** Usually the room is a bit dark: the "
                               "webcam lengthens its exposure by itself, so it sends fewer frames and the live picture "
                               "slows down with it. Add more light or turn off the webcam's low-light compensation.")
                            .replace ("%n", whole (status.cameraSlowFps))
                            .replace ("%f", whole (status.cameraFrameRate))
                      : juce::String());
    if (slow != u.cameraSlowShown)
    {
        u.cameraSlowShown = slow;
        u.leftColumn.resized();
    }

    // Only one graphics message fits, so a hang outranks a reset, and a reset outranks the crash
    // guard. The watchdog's time is shown in seconds with one decimal: 2500 ms reads "2.5".
    const bool hanging = status.watchdogStuck;
    const bool reset = ! hanging && status.gpuResetting;
    juce::String gpuText;
    if (hanging)
        gpuText = TRANS ("**The graphics card is not answering** (%s s). The graphics driver usually resets it within a few "
                         "seconds and the picture comes back by itself; Mirel Camera shows the last picture meanwhile.")
                      .replace ("%s", oneDecimal (status.watchdogMs / 1000.0f));
    else if (reset)
        gpuText = TRANS ("**The graphics card was reset** (driver update or crash). Mirel is starting the picture again; "
                         "Mirel Camera shows the last picture meanwhile.");
    else if (status.gpuCrashGuard)
        gpuText = TRANS ("**Mirel Studio closed unexpectedly while the picture was being drawn last time,** so it now runs "
                         "at the lightest quality, without stage effects. If it was a one-off, try full quality again.");
    // The button belongs to the crash guard message alone. Its visibility rests on the same three
    // flags that choose the text, so updating it only when the text changes is enough. If a flag
    // is added to one, add it to the other.
    if (gpuText != u.shownGpuText)
    {
        u.shownGpuText = gpuText;
        setNoteText (*u.gpuNote, gpuText);
        u.fullQualityRow->setVisible (status.gpuCrashGuard && ! hanging && ! status.gpuResetting);
        u.leftColumn.resized();
    }

    // The old height is taken before the rows are replaced and at the same width, so the
    // comparison further down shows whether wider or narrower values have made a label wrap
    // differently.
    const int width = u.latencyRows->getWidth();
    const int heightBefore = u.latencyRows->getPreferredHeight (width);
    const auto& av = status.avSync;
    // Shows a dash while nothing runs, so that old or zero figures do not pass for measurements.
    auto figure = [running] (float ms) { return running ? formatMilliseconds (ms) : juce::String ("-"); };
    u.latencyRows->rows = {
        { TRANS ("Picture latency (camera > Mirel Camera)"), figure (av.pictureLatencyMs) },
        { TRANS ("Sound latency (mic > Mix Out > live app)"), figure (av.soundLatencyMs) },
        { TRANS ("Mirel holds back the picture / sound"),
          running ? formatMilliseconds (av.pictureHoldMs) + " / " + formatMilliseconds (av.soundHoldMs) : juce::String ("-") },
    };
    u.latencyRows->repaint();
    if (u.latencyRows->getPreferredHeight (width) != heightBefore)
        layoutColumns();

    // The cases run from general to specific: nothing is measured while stopped, the estimate is
    // shown when automatic is off, and a remainder under 5 ms either way counts as in sync. Only a
    // larger remainder asks the user to act and turns the note amber.
    juce::String syncText;
    bool amber = false;
    if (! running)
        syncText = TRANS ("Open the Livestream tab or turn on an output: Mirel works out the offset while the picture runs.");
    else if (! av.avAutomatic)
        syncText = TRANS ("Automatic alignment is off. By Mirel's estimate the sound is **%s** away from the picture.")
                       .replace ("%s", formatMilliseconds (av.offsetMs));
    else if (std::abs (av.residualMs) < 5.0f)
        syncText = TRANS ("In sync: nothing to set in the live app.");
    else
    {
        // The size is made positive first, so the sign is added once and by hand. The value to
        // enter is the opposite of the remainder: 42 gives "-42 ms" and -42 gives "+42 ms".
        const auto size = formatMilliseconds (std::abs (av.residualMs));
        syncText = TRANS ("**%r** is left that Mirel cannot hold back here. Enter **%f** in the live app's audio sync offset.")
                       .replace ("%r", size)
                       .replace ("%f", (av.residualMs > 0.0f ? "-" : "+") + size);
        amber = true;
    }
    u.syncNote->setTint (true, amber ? pal.accentAmber : pal.info);
    setNoteText (*u.syncNote, syncText);
    u.syncNote->repaint();

    const auto clap = engine.clapSyncState();
    juce::String clapText;
    // State 1 is listening, 2 has a result and 3 failed; any other state leaves the text empty,
    // which hides the note. A positive correction gets a plus sign here, while a negative one
    // brings its minus from the formatting.
    if (clap.clapState == 1)
        clapText = TRANS ("**Listening:** clap 4-6 times in front of the camera, a second apart.");
    else if (clap.clapState == 2)
        clapText = TRANS ("Clap check: %n claps, correction %c (spread %s).")
                       .replace ("%n", juce::String (clap.clapPairs))
                       .replace ("%c", (clap.clapCorrectionResultMs > 0.0f ? "+" : "")
                                           + formatMilliseconds (clap.clapCorrectionResultMs))
                       .replace ("%s", formatMilliseconds (clap.clapSpreadMs));
    else if (clap.clapState == 3)
        clapText = TRANS ("Clap check failed: clap louder, with your hands in view, and try again.") + " ("
                   + clap.clapMessage + ")";
    setNoteText (*u.clapNote, clapText);
    // Blocked while listening, so that a second click cannot start another check over the running
    // one.
    u.clapButton.setEnabled (clap.clapState != 1);

    // The fraction may go past 1 or be 0; Meter::paint() limits it when drawing the bar.
    auto setMeter = [] (Meter& m, float fraction, const juce::String& text, bool warning) {
        m.fraction = fraction;
        m.valueText = text;
        m.warning = warning;
        m.repaint();
    };
    // The bar is full at 30 frames per second and turns amber below 27: 24 fps fills 0.8 of it in
    // amber. While stopped the rate raises no warning, since a low rate is then expected.
    setMeter (*u.outputFramesMeter, status.renderFps / 30.0f, running ? whole (status.renderFps) + " fps" : "-",
              running && status.renderFps < 27.0f);
    // A full bar stands for 33 ms, about one frame at 30 per second, yet the warning already
    // starts above 10 ms, at roughly a third of the bar.
    setMeter (*u.gpuMeter, status.gpuMs / 33.0f, running ? oneDecimal (status.gpuMs) + " ms" : "-", status.gpuMs > 10.0f);

    const auto& ai = status.segmentation;
    // Only state 3 has a time to show, so the other states get an empty fraction and a word or a
    // dash. States 4 and 5 are amber too, as is an average above 26 ms.
    juce::String aiText = "-";
    if (ai.state == 3)
        aiText = oneDecimal (ai.averageMs) + " ms";
    else if (ai.state == 4 || ai.state == 5)
        aiText = TRANS ("off (drawn areas)");
    else if (ai.state == 6)
        aiText = TRANS ("not available");
    else if (ai.state == 1 || ai.state == 2)
        aiText = TRANS ("starting");
    setMeter (*u.aiMeter, ai.state == 3 ? ai.averageMs / 33.0f : 0.0f, aiText,
              ai.state == 4 || ai.state == 5 || (ai.state == 3 && ai.averageMs > 26.0f));

    // Zero means there is no delay to report and gives a dash. The bar is full at 200 ms, so 90 ms
    // fills 0.45 of it; amber starts above 120 ms.
    const float toApp = av.virtualCameraDelayMs;
    setMeter (*u.cameraToAppMeter, toApp / 200.0f, toApp > 0.0f ? formatMilliseconds (toApp) : juce::String ("-"),
              toApp > 120.0f);
    const int dropped = status.sinkFramesFailed;
    setMeter (*u.droppedMeter, (float) dropped / 30.0f, juce::String (dropped) + " / s", dropped > 0);

    // The summary needs the current time, given in seconds from the high-resolution clock. With no
    // blocks counted, the load shows a dash instead of a misleading 0 %.
    const auto load = context->processor.loadMeter.summarise (
        juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks()));
    setMeter (*u.audioLoadMeter, load.loadP99Pct / 100.0f, load.blocks > 0 ? whole (load.loadP99Pct) + " %" : "-",
              load.loadP99Pct > 70.0f);
    // A dash means overloads are not being watched, whereas "0" means they are and none occurred.
    // A single one is enough for amber.
    setMeter (*u.overloadsMeter, (float) load.overloadsInWindow / 10.0f,
              load.overloadsWatched ? juce::String (load.overloadsInWindow) : juce::String ("-"),
              load.overloadsInWindow > 0);

    // The badge also asks for the user's own setting, so it goes dark as soon as the switch is
    // off, even if the engine still reports the camera as open.
    u.preview->badgeLive = running && status.virtualCameraOpen && context->state.virtualCamera;
    u.preview->repaint();

    // Notes in these two columns may have appeared, vanished or changed length above. The right
    // column only had its preview repainted, so it needs no new layout.
    u.middleColumn.resized();
    u.leftColumn.resized();
}

void OutputView::refreshCameraList()
{
    auto& u = *ui;
    std::vector<std::pair<juce::String, juce::String>> now;
    for (auto& camera : context->engine->listCameras())
        now.emplace_back (camera.id, camera.name);

    // Compares ids position by position, so a new order counts as a change as well. It must,
    // because the item ids in the box are derived from positions.
    bool same = now.size() == u.cameras.size();
    for (size_t k = 0; same && k < now.size(); ++k)
        same = now[k].first == u.cameras[k].first;

    // Rebuilding only on a change leaves the box undisturbed on most ticks. The item count covers
    // the first run without cameras, when two empty lists are equal but the box still lacks its
    // "No camera" entry.
    if (! same || u.cameraBox.getNumItems() == 0)
    {
        u.cameras = std::move (now);
        u.cameraBox.clear (juce::dontSendNotification);
        u.cameraBox.addItem (TRANS ("No camera (background only)"), 1);
        // A camera without a name gets no item but keeps its place in the count. With the second
        // of three nameless, the ids are 2 and 4, and id - 2 still finds the right entry.
        for (size_t k = 0; k < u.cameras.size(); ++k)
            if (u.cameras[k].second.isNotEmpty())
                u.cameraBox.addItem (u.cameras[k].second, (int) k + 2);
    }

    const auto& chosen = context->state.camera;
    // Id 1 stands when no camera is connected or none is wanted. Otherwise the first camera is the
    // starting point, and a match on the saved id replaces it; a saved id that is absent from the
    // list therefore shows as the first camera.
    int id = 1;
    if (! u.cameras.empty() && chosen != "none")
    {
        id = 2;
        for (size_t k = 0; k < u.cameras.size(); ++k)
            if (u.cameras[k].first == chosen)
            {
                id = (int) k + 2;
                break;
            }
    }
    // Without notification, because onChange would write the shown entry into the state and so
    // overwrite a saved camera that is merely unplugged.
    u.cameraBox.setSelectedId (id, juce::dontSendNotification);
}

// Measuring needs a picture, so a refused camera or an empty camera text ends here with a message
// and nothing is started.
void OutputView::startClapCheck()
{
    auto& engine = *context->engine;
    if (engine.isCameraBlocked() || engine.getStatus().cameraText.isEmpty())
    {
        StudioToast::show (2, TRANS ("Clap check needs the camera"), TRANS ("Choose a camera first."), 3600,
                           context->toastAnchor);
        return;
    }
    engine.startClapSync (8.0);
    // Shows the listening note and disables the button at once instead of on the next tick.
    refreshFigures();
}
} // namespace mrlive
