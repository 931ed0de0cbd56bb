/*
 * Draws and drives a four-step setup card: camera, scene, mask, virtual camera. Whether a step is
 * done is worked out from the saved live state, the scenes and the engine status. A timer calls
 * refresh, which builds the texts for the current step, compares them with those on show and lays
 * out or repaints only on a difference. The buttons either move between steps or open the screen
 * where the step is done, and preferredHeight, paint and resized share one set of measurements
 * that must be changed together.
 */
#include "ui/live/LiveOnboarding.h"

#include "ModernLookAndFeel.h"
#include "platform/Process.h"
#include "services/ServiceAddress.h"
#include "ui/Icons.h"
#include "ui/KitDrawing.h"
#include "ui/KitText.h"
#include "ui/StudioToast.h"
#include "ui/live/LivePlatformLinux.h"
#include "ui/live/VirtualCameraTexts.h"

#include <cmath>

namespace mrlive
{
namespace
{
constexpr int textWidth = 332;
// 20 less than textWidth, because the status text starts at x 34, after its icon, while the body
// starts at 14. Both end at x 346.
constexpr int statusWidth = 312;
constexpr float bodySize = 12.0f;
constexpr float statusSize = 11.5f;

juce::TextLayout markupLayout (const juce::String& text, float size, int width, juce::Colour colour)
{
    juce::TextLayout layout;
    // The height limit is far beyond any real text, so the layout wraps at the width and is never
    // cut at the bottom.
    layout.createLayout (kit::parseBoldMarkup (text, colour, size), (float) width, 10000000.0f);
    return layout;
}

juce::String withText (const juce::String& translated, const juce::String& value)
{
    // A plain replacement, not a printf call: a percent sign inside the value, such as in a camera
    // name, is not read as a format.
    return translated.replace ("%s", value);
}
} // namespace

int measureMarkupHeight (const juce::String& text, float fontSize, int width)
{
    // No text takes no room at all, which paint repeats for an empty body.
    if (text.isEmpty())
        return 0;
    // Rounded up so that the last line fits: 30.2 becomes 31. The colour has no effect on the
    // size.
    return (int) std::ceil (markupLayout (text, fontSize, width, juce::Colours::black).getHeight());
}

LiveOnboarding::Buttons::Buttons (ModernLookAndFeel& lf)
    : primary (lf, 75, {}, 1),
      secondary (lf, 78, {}, 0),
      hide (lf, 7, {}, 2),
      previous (lf, 74, {}, 2),
      next (lf, 75, {}, 2),
      guide (lf, 124, {}, 2)
{
}

LiveOnboarding::LiveOnboarding (LiveContext& liveContext)
    : context (liveContext), block (std::make_unique<Buttons> (liveContext.lookAndFeel))
{
    auto& b = *block;
    b.hide.setTooltip (TRANS ("Hide the guide (the steps above open it again)"));
    b.previous.setTooltip (TRANS ("Previous step"));
    b.next.setTooltip (TRANS ("Next step"));
    b.guide.setTooltip (TRANS ("Step-by-step guide with pictures on mirel.studio"));

    b.primary.onClick = [this] { primaryAction(); };
    b.secondary.onClick = [this] { useOutputWindow(); };
    b.hide.onClick = [this] { hideCard(); };
    b.previous.onClick = [this] {
        // The limits are checked here as well as through the enabled state that refresh gives the
        // buttons.
        if (currentStep > 0)
            --currentStep;
        refresh();
    };
    b.next.onClick = [this] {
        if (currentStep < 3)
            ++currentStep;
        refresh();
    };
    b.guide.onClick = [] {
        // Through the argument-list launcher: the address never passes a shell.
        const auto url = guideUrl ("livestream-mirel-camera-macos-thay-phong-nen-camera-ao");
        if (! url.isEmpty())
            mirel::platform::openWithDefaultApp (url.toString (false));
    };
    for (auto* button : { &b.primary, &b.secondary, &b.hide, &b.previous, &b.next, &b.guide })
        addAndMakeVisible (*button);

    const auto status = context.engine->getStatus();
    // Opens on the first step that is not done, or on the last one when the first three are. With
    // camera and mask done but no scene chosen, k stops at 1 and the card says step 2.
    currentStep = 3;
    for (int k = 0; k < 3; ++k)
        if (! stepDone (k, status))
        {
            currentStep = k;
            break;
        }
    refresh();
    // The engine status is polled twice a second, so the card follows a camera that connects or
    // drops out without a click.
    startTimer (500);
}

LiveOnboarding::~LiveOnboarding() { stopTimer(); }

bool LiveOnboarding::cameraBlocked() const { return context.engine->isCameraBlocked(); }

// Takes the status as an argument so that one refresh judges all four steps by the same snapshot.
// A step can become undone again, for example when the camera picture is lost.
bool LiveOnboarding::stepDone (int step, const mrcam::EngineStatus& status) const
{
    const auto& state = context.state;
    switch (step)
    {
        case 0: return ! cameraBlocked() && status.cameraText.isNotEmpty();
        case 1: return state.sceneChosen;
        // Editing the mask or linking the scene to a camera setup that is in the list both count.
        case 2: return state.maskDone || context.activeSceneSetupIndex() >= 0;
        // Asking for the virtual camera is not enough: the engine must run and have it open. The
        // output window counts as soon as it is asked for.
        case 3: return (state.virtualCamera && status.running && status.virtualCameraOpen) || state.captureWindow;
        default: return false;
    }
}

bool LiveOnboarding::isStepDone (int step) const { return stepDone (step, context.engine->getStatus()); }

// Only reads state and returns the texts, with no effect on the card, so refresh can compare the
// result with what is shown. A field left empty stays empty: an empty secondary text hides that
// button.
LiveOnboarding::Content LiveOnboarding::buildContent (const mrcam::EngineStatus& status) const
{
    Content c;
    c.done = stepDone (currentStep, status);
    const auto& state = context.state;
    const mrcam::SceneSettings* scene =
        context.scenes.empty() ? nullptr
                               : &context.scenes[(size_t) juce::jlimit (0, (int) context.scenes.size() - 1, context.activeIndex)];
    const juce::String nextStep = TRANS ("Next step");

    switch (currentStep)
    {
        case 0:
            c.title = TRANS ("Choose camera");
            c.body = TRANS ("Mirel Studio needs the camera. Pick the one you live with in Go live; locking exposure keeps "
                            "the colours steady.");
            if (c.done)
            {
                c.status = withText (TRANS ("Picture from %s"), status.cameraText);
                c.primary = nextStep;
            }
            else if (cameraBlocked())
            {
                c.status = cameraBlockedText();
                c.primary = TRANS ("Try the camera again");
            }
            else
            {
                c.status = TRANS ("No camera picture yet.");
                c.primary = TRANS ("Choose a camera");
            }
            break;

        case 1:
            c.title = TRANS ("Choose scene");
            c.body = TRANS ("Pick a scene from the library (it downloads the first time) or add your own video or picture.");
            if (c.done)
            {
                c.status = withText (TRANS ("In use: %s"),
                                     scene != nullptr ? context.assetDisplayName (scene->backgroundAsset) : juce::String());
                c.primary = nextStep;
            }
            else
            {
                c.status = TRANS ("No scene picked yet.");
                c.primary = TRANS ("Open the scene library");
            }
            break;

        case 2:
        {
            c.title = TRANS ("Check the background removal");
            // The scene asks for the AI when green screen is off and personMode is not 0. Whether
            // the AI can really run is decided separately below.
            const bool aiInUse = scene != nullptr && ! scene->camera.chromaEnabled && scene->camera.personMode != 0;
            const int aiState = status.segmentation.state;
            bool aiUnavailable = aiState == 4 || aiState == 5 || aiState == 6;
            // The capability notes are asked only when the engine state has not already ruled the
            // AI out.
            if (aiInUse && ! aiUnavailable)
                aiUnavailable = ! context.capabilityNotes().aiCutout;
            if (aiInUse && ! aiUnavailable)
            {
                c.body = TRANS ("The AI finds you in the camera picture and the scene replaces everything else. Open Mask "
                                "with the camera on and look at the Composite view; choose AI + drawn areas to also keep a "
                                "desk or microphone.");
                if (c.done)
                {
                    c.status = aiState == 3 ? TRANS ("The AI is removing your background.") : TRANS ("Background removal is set.");
                    c.primary = nextStep;
                }
                else
                {
                    c.status = aiState == 3 ? TRANS ("The AI is on. Open Mask to check it.") : TRANS ("Not checked yet.");
                    c.primary = TRANS ("Open Mask");
                }
            }
            else
            {
                c.body = TRANS ("Drag the points around the desk, the chair and where you sit: inside stays as it is, "
                                "outside becomes the scene. With a green screen, turn Green screen on. Save it as a camera "
                                "setup to reuse it with one click.");
                if (c.done)
                {
                    c.status = TRANS ("The area to keep is set.");
                    c.primary = nextStep;
                }
                else
                {
                    // aiInUse can still be true here: the scene asks for the AI but it is
                    // unavailable. The status then gives that as the reason to draw the area by
                    // hand.
                    c.status = aiInUse ? TRANS ("The AI is off on this computer: draw the area to keep instead.")
                                       : TRANS ("The mask has not been edited yet.");
                    c.primary = TRANS ("Open Mask");
                }
            }
            break;
        }

        default:
        {
            c.title = TRANS ("Turn on the virtual camera");
            VirtualCameraShortText texts;
            if (c.done)
            {
                // If both outputs are on, the virtual camera is the one named.
                c.status = state.virtualCamera && status.virtualCameraOpen ? TRANS ("Mirel Camera is on air.")
                                                                            : TRANS ("The output window is open.");
                c.body = TRANS ("In TikTok LIVE Studio or OBS, add **Mirel Camera** as a camera (or the output window with "
                                "**Window capture**) and **Mirel Mix Out** as the microphone. The steps are in Go live.");
                c.primary = TRANS ("Finish setup");
            }
            else if (virtualCameraShortTexts (context.virtualCameraState, texts))
            {
                // When virtualCameraShortTexts returns true, its texts replace the general ones
                // below, including both button labels. primaryAction makes the same call, so label
                // and action come from the same state.
                c.body = texts.body;
                c.status = texts.status;
                c.primary = texts.primaryAction;
                c.secondary = texts.secondaryAction;
            }
            else
            {
                c.body = TRANS ("Turn Mirel Camera on so TikTok LIVE Studio and OBS can pick it like a webcam. **TikTok** "
                                "offers virtual cameras to some accounts only: if Mirel Camera does not show up there, turn "
                                "on the **output window** and add it with **Window capture**.");
                // state.virtualCamera holds the wish. It is true here while the engine has not
                // opened the camera yet, which reads as connecting.
                c.status = state.virtualCamera ? TRANS ("Connecting...") : TRANS ("Mirel Camera is off.");
                c.primary = TRANS ("Turn on Mirel Camera");
                c.secondary = TRANS ("Use the output window");
            }
            break;
        }
    }
    return c;
}

void LiveOnboarding::refresh()
{
    // Brought into range first, since buildContent, the progress bars and the heading all rely on
    // 0 to 3.
    currentStep = juce::jlimit (0, 3, currentStep);
    const auto status = context.engine->getStatus();
    auto next = buildContent (status);
    // Must be compared before the move below, which empties next into shown.
    const bool changed = ! (next == shown);
    shown = std::move (next);

    auto& b = *block;
    b.primary.setButtonText (shown.primary);
    b.primary.setIcon (! shown.done ? 1 : (currentStep == 3 ? 46 : 75));
    b.primary.repaint();
    b.secondary.setButtonText (shown.secondary);
    // Set before resized runs, because resized places this button only when it is visible.
    b.secondary.setVisible (shown.secondary.isNotEmpty());
    b.previous.setEnabled (currentStep > 0);
    b.next.setEnabled (currentStep < 3);

    bool progressChanged = false;
    for (int k = 0; k < 4; ++k)
    {
        // buildContent has already judged the current step with this same status, so its answer is
        // reused.
        const bool done = k == currentStep ? shown.done : stepDone (k, status);
        // The loop runs through all four without stopping early, because each entry has to be
        // stored for paint. A change of step counts too, as the outline moves to another bar.
        progressChanged = progressChanged || done != progress[(size_t) k] || currentStep != progressStep;
        progress[(size_t) k] = done;
    }
    progressStep = currentStep;

    if (changed)
    {
        // preferredHeight measures shown, so this works only after the new texts are stored. The
        // owner is called only if the height no longer fits.
        if (getHeight() != preferredHeight() && onLayoutChanged)
            onLayoutChanged();
        // Called directly because a size that stays the same triggers no layout, while the button
        // widths depend on the new labels.
        resized();
        repaint();
    }
    else if (progressChanged)
        repaint();
}

void LiveOnboarding::showScreen (Screen screen)
{
    if (context.onShowScreen)
        context.onShowScreen (screen);
}

void LiveOnboarding::hideCard()
{
    setVisible (false);
    // The state is written the first time only; hiding the card again later does not touch the
    // disk.
    if (! context.state.onboarded)
    {
        context.state.onboarded = true;
        context.saveLiveState();
    }
}

// Does one of two things with the same button: moves on when the step is done, or opens the place
// where it can be done.
void LiveOnboarding::primaryAction()
{
    // Asks the engine again instead of using shown.done, which can be half a second old.
    if (isStepDone (currentStep))
    {
        // Steps 0 to 2 lead to the next one; the last step closes the card and opens the output
        // screen.
        if (currentStep < 3)
        {
            ++currentStep;
            refresh();
            return;
        }
        hideCard();
        StudioToast::show (0, TRANS ("Ready to go live"), TRANS ("Everything is set. The live app steps are in Go live."),
                           3600, context.toastAnchor);
        showScreen (Screen::output);
        return;
    }

    switch (currentStep)
    {
        case 0:
            if (cameraBlocked())
                // No system page to open here: forget the refusal and open the camera again.
                context.openCameraPrivacySettings();
            else
                showScreen (Screen::output);
            break;
        case 1: showScreen (Screen::scenes); break;
        case 2: showScreen (Screen::mask); break;
        default:
        {
            VirtualCameraShortText texts;
            const bool hasTexts = virtualCameraShortTexts (context.virtualCameraState, texts);
            // texts is read only if the call filled it. Kind 0 leads to the output window, kind 2
            // or no texts at all turns the virtual camera on, and another kind only refreshes the
            // card.
            if (hasTexts && texts.primaryActionKind == 0)
            {
                useOutputWindow();
                return;
            }
            if (! hasTexts || texts.primaryActionKind == 2)
            {
                // The wish is stored before applyCameraSettings runs. State 3 skips the
                // installation, the same test as in LivePage::turnVirtualCameraOn.
                context.state.virtualCamera = true;
                if (context.virtualCameraState != 3)
                    context.installVirtualCamera();
                context.applyCameraSettings();
                showScreen (Screen::output);
            }
            break;
        }
    }
    refresh();
}

void LiveOnboarding::useOutputWindow()
{
    // This alone makes the last step done, so the refresh below already shows the finishing texts.
    context.state.captureWindow = true;
    context.applyCameraSettings();
    showScreen (Screen::output);
    refresh();
}

void LiveOnboarding::timerCallback()
{
    // The timer keeps running while the card is hidden but does no work then; once shown again,
    // the card is up to date within half a second.
    if (isShowing())
        refresh();
}

int LiveOnboarding::headingHeight() const
{
    // Must be the same text, font and width as in paint, or the heading would run into the body or
    // leave a gap.
    const auto heading = juce::String (currentStep + 1) + ". " + shown.title;
    return juce::jmax (20, kit::textHeight (heading, juce::Font (14.5f, juce::Font::bold), textWidth));
}

int LiveOnboarding::preferredHeight() const
{
    // The 140 covers the fixed parts: 72 above the body besides the heading, 10 between body and
    // status, and 58 below the status for the button row. With heading 20, body 45 and status 18
    // the height is 223: the status ends at 165 and the buttons start at 179.
    return juce::jmax (18, measureMarkupHeight (shown.status, statusSize, statusWidth))
           + measureMarkupHeight (shown.body, bodySize, textWidth) + headingHeight() + 140;
}

void LiveOnboarding::paint (juce::Graphics& g)
{
    const auto& p = context.lookAndFeel.palette;
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (p.accentCyan.withAlpha ((juce::uint8) 26));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 14.0f);
    drawCard (g, p, { 2.0f, 2.0f, w - 4.0f, h - 4.0f }, 12.0f);
    g.setColour (p.accentCyan.withAlpha ((juce::uint8) 89));
    g.drawRoundedRectangle (2.5f, 2.5f, w - 5.0f, h - 5.0f, 12.0f, 1.0f);

    // Header.
    StudioIcons::drawIcon (g, 1, { 14.0f, 18.0f, 15.0f, 15.0f }, p.accentCyan, 1.9f);
    const juce::Font titleFont (12.5f, juce::Font::bold), stepFont (11.5f);
    const auto title = TRANS ("First-time setup");
    // Rounded up with 2 pixels to spare, so the title is not cut by its own box.
    const int t = (int) std::ceil (titleFont.getStringWidthFloat (title)) + 2;
    g.setFont (titleFont);
    g.setColour (p.textPrimary);
    g.drawText (title, 36, 14, t, 24, juce::Justification::centredLeft, false);
    const auto stepText = TRANS ("Step %d of 4").replace ("%d", juce::String (currentStep + 1));
    g.setFont (stepFont);
    g.setColour (p.textMuted);
    // Starts at x 156 or 12 pixels after the title's box, whichever is further right: a width of
    // 100 gives 156, one of 130 gives 178. A longer translated title therefore pushes it along
    // instead of overlapping.
    g.drawText (stepText, juce::jmax (t + 12, 120) + 36, 14, (int) std::ceil (stepFont.getStringWidthFloat (stepText)) + 2, 24,
                juce::Justification::centredLeft, false);

    // Progress.
    for (int i = 0; i < 4; ++i)
    {
        // Bars of 78.5 with gaps of 6 fill the text width: the fourth starts at 267.5 and ends at
        // 346, which is 14 + 332.
        const float x = 14.0f + 84.5f * (float) i;
        g.setColour (progress[(size_t) i] ? p.accentGreen : p.insetBg);
        g.fillRoundedRectangle (x, 48.0f, 78.5f, 6.0f, 3.0f);
        if (i == currentStep)
        {
            g.setColour (p.accentCyan);
            g.drawRoundedRectangle (x - 1.0f, 47.0f, 80.5f, 8.0f, 4.0f, 1.2f);
        }
    }

    // Heading and body.
    const int heading = headingHeight();
    kit::drawText (g, juce::String (currentStep + 1) + ". " + shown.title, juce::Font (14.5f, juce::Font::bold), p.textPrimary,
                   { 14.0f, 66.0f, (float) textWidth, (float) heading }, juce::Justification::centredLeft);
    const auto body = markupLayout (shown.body, bodySize, textWidth, p.textSecondary);
    // The 72 and the 10 further down are part of the 140 in preferredHeight.
    const float bodyTop = (float) heading + 72.0f;
    body.draw (g, { 14.0f, bodyTop, (float) textWidth, body.getHeight() });

    // Status line.
    const float y = bodyTop + (shown.body.isEmpty() ? 0.0f : std::ceil (body.getHeight())) + 10.0f;
    StudioIcons::drawIcon (g, shown.done ? 63 : 57, { 14.0f, y, 14.0f, 14.0f }, shown.done ? p.okText : p.warnText, 1.9f);
    const auto status = markupLayout (shown.status, statusSize, statusWidth, shown.done ? p.okText : p.textSecondary);
    status.draw (g, { 34.0f, y, (float) statusWidth, juce::jmax (18.0f, status.getHeight()) });
}

void LiveOnboarding::resized()
{
    const int w = getWidth(), h = getHeight();
    auto& b = *block;
    // Placed from the right edge inwards, each from the one before: at a width of 360 the left
    // edges are 320, 290, 262 and 228.
    b.hide.setBounds (w - 40, 12, 26, 26);
    b.next.setBounds (b.hide.getX() - 30, 12, 26, 26);
    b.previous.setBounds (b.next.getX() - 28, 12, 26, 26);
    b.guide.setBounds (b.previous.getX() - 34, 12, 26, 26);
    b.primary.setBounds (14, h - 44, b.primary.getIdealWidth(), 30);
    if (b.secondary.isVisible())
    {
        const int x = b.primary.getRight() + 8;
        // Cut to the room that is left, keeping 14 pixels free at the right edge, when a long
        // label would run out of the card.
        b.secondary.setBounds (x, h - 44, juce::jmin (b.secondary.getIdealWidth(), w - x - 14), 30);
    }
}
} // namespace mrlive
