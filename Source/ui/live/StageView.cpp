/*
 * Builds the stage controls, writes user edits into the active scene and shows the scene and
 * engine state in return. Most callbacks go through editStage, which changes the scene's stage
 * settings and reports the edit to the context. In the other direction a change message from the
 * context runs refresh, which copies the scene back into the controls. Apart from that, a
 * half-second timer polls the engine for tempo and quality. The build functions have to run before
 * refresh, because they store the row pointers it uses.
 */
#include "ui/live/StageView.h"

#include "ui/Icons.h"
#include "ModernLookAndFeel.h"
#include "ui/KitText.h"
#include "ui/ShownOnScreen.h"

namespace mrlive
{
namespace
{
using Setter = std::function<void (mrcam::StageSettings&, float)>;
using BoolSetter = std::function<void (mrcam::StageSettings&, bool)>;

std::unique_ptr<kit::Section> section (ModernLookAndFeel& lf, const juce::String& title, int icon, bool divider)
{
    auto s = std::make_unique<kit::Section> (lf, divider);
    s->getStack().add (std::make_unique<kit::Heading> (lf, title, icon, true));
    return s;
}
} // namespace

// The position in this list is the row number that PresetList reports and refresh selects, so the
// order has to be the same on each call. The first field is what a scene stores in assetId:
// picking row 1 stores "tea", and refresh finds row 1 again by that id.
std::vector<StageVenueChoice> stageVenueChoices()
{
    return { { "led", 128, TRANS ("LED stage"), TRANS ("Concert hall, moving lights") },
             { "tea", 129, TRANS ("Tea room"), TRANS ("Warm, yellow bulbs") },
             { "fest", 130, TRANS ("Open-air festival"), TRANS ("Night sky, coloured lights") } };
}

//==================================================================== the view
StageView::Ui::Ui (LiveContext& c)
    : kit::Column (c.lookAndFeel, TRANS ("Stage"), 127),
      ledContent (c.lookAndFeel),
      right (c.lookAndFeel, TRANS ("Gifts and events"), 54),
      whenFull (c.lookAndFeel),
      cameraMode (c.lookAndFeel),
      adjustCorners (c.lookAndFeel, 111, TRANS ("Adjust the LED corners"), 0),
      resetCorners (c.lookAndFeel, 107, {}, 2),
      preview (c),
      parallax (c.lookAndFeel, TRANS ("2.5D depth"), {}),
      followGifts (c.lookAndFeel, TRANS ("Camera follows gifts"), {}),
      directorNote (c.lookAndFeel,
                    TRANS ("The virtual camera moves the whole picture; each layer moves by its depth. Keys **A S D F G** "
                           "pick an angle, **Q W E** a gift. A move by hand pauses the automatic camera for 8 s."),
                    11.5f)
{
}

// The build functions fill the pointers in ui that refresh and timerCallback dereference, so they
// come before the listener, the timer and the first refresh. That refresh is called directly, so
// the controls show the current scene without waiting for a change message.
StageView::StageView (LiveContext& liveContext) : context (liveContext), ui (std::make_unique<Ui> (liveContext))
{
    setWantsKeyboardFocus (true);
    engineStatus = [this] { return context.engine != nullptr ? context.engine->getStatus() : mrcam::EngineStatus(); };
    buildLeftColumn();
    buildRightColumn();
    buildMiddleArea();
    addAndMakeVisible (*ui);
    addAndMakeVisible (ui->right);
    context.addChangeListener (this);
    startTimer (500);
    refresh();
}

StageView::~StageView()
{
    // Leaves the broadcaster before ui is destroyed, because a change message runs refresh, which
    // reads ui throughout.
    context.removeChangeListener (this);
    ui.reset();
    stopTimer();
}

// False with no scenes. That test has to come first, and activeIndex must be valid whenever the
// list is not empty, since it is used as an index without a range check.
bool StageView::stageMode() const
{
    return ! context.scenes.empty() && context.scenes[(size_t) context.activeIndex].mode == 1;
}

// Runs the change on the active scene in place, then tells the context once. With no scenes the
// change is not run, so the setters need no check of their own. The stage mode switch and the
// corner drag write to the scene without this method and call sceneEdited themselves.
void StageView::editStage (const std::function<void (mrcam::StageSettings&)>& change)
{
    if (context.scenes.empty())
        return;
    change (scene().stage);
    context.sceneEdited();
}

void StageView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

// The stacks own the rows; ui keeps plain pointers to those needed later. The callbacks outlive
// this function, so they capture this and not the local references to the look or the stacks.
void StageView::buildLeftColumn()
{
    auto& lf = context.lookAndFeel;
    auto& stack = ui->getStack();

    ui->stageMode = stack.add (std::make_unique<kit::ToggleRow> (
        lf, TRANS ("Stage mode for this scene"),
        TRANS ("The camera goes onto a LED wall with an audience below. Off: the normal scene.")));
    ui->stageMode->onChange = [this] (bool on) {
        const int mode = on ? 1 : 0;
        // Setting the mode the scene already has does not count as an edit, so the context is not
        // told.
        if (context.scenes.empty() || scene().mode == mode)
            return;
        scene().mode = mode;
        context.sceneEdited();
    };

    ui->presets = stack.add (std::make_unique<PresetList> (lf));
    ui->presets->onPick = [this] (int index) {
        const auto choices = stageVenueChoices();
        if (index < 0 || index >= (int) choices.size())
            return;
        const auto id = choices[(size_t) index].id;
        editStage ([id] (mrcam::StageSettings& s) { s.assetId = id; });
    };

    // Adds a slider whose value goes to the stage settings through set. The row's callback holds
    // its own copy of set, because this helper and its arguments are gone by the time the user
    // moves the slider.
    auto slider = [this, &lf] (kit::Stack& into, const juce::String& label, double lo, double hi, double step,
                               int format, Setter set) {
        auto* row = into.add (std::make_unique<kit::SliderRow> (lf, label, lo, hi, step, format, 110));
        row->onChange = [this, set] (double v) { editStage ([set, v] (mrcam::StageSettings& s) { set (s, (float) v); }); };
        return row;
    };
    auto toggle = [this, &lf] (kit::Stack& into, const juce::String& title, const juce::String& detail, BoolSetter set) {
        auto* row = into.add (std::make_unique<kit::ToggleRow> (lf, title, detail));
        row->onChange = [this, set] (bool on) { editStage ([set, on] (mrcam::StageSettings& s) { set (s, on); }); };
        return row;
    };

    auto led = section (lf, TRANS ("LED wall"), 128, true);
    auto& ls = led->getStack();
    auto* contentRow = ls.add (std::make_unique<kit::Fixed> (28));
    ui->ledContent.setOptions ({ { TRANS ("Camera as it is"), 0, false, true }, { TRANS ("Background removed"), 0, false, true } });
    contentRow->addAndMakeVisible (ui->ledContent);
    contentRow->onLayout = [this] (juce::Rectangle<int> area) { ui->ledContent.setBounds (area); };
    ui->ledContent.onChange = [this] (int option) {
        editStage ([option] (mrcam::StageSettings& s) { s.content = option == 1 ? 1 : 0; });
    };
    ui->glow = slider (ls, TRANS ("Glow"), 0, 1, 0.01, 2, [] (auto& s, float v) { s.glow = v; });
    // One slider drives two fields: 0.5 stores a scanline of 0.5 and a pixelGrid of 0.3. refresh
    // reads back the scanline alone, so both have to be set together here.
    ui->scanlines = slider (ls, TRANS ("Scanlines"), 0, 1, 0.01, 2, [] (auto& s, float v) {
        s.scanline = v;
        s.pixelGrid = v * 0.6f;
    });
    ui->brightness = slider (ls, TRANS ("LED brightness"), 0.7, 1.5, 0.01, 3, [] (auto& s, float v) { s.brightness = v; });
    ui->reflection = slider (ls, TRANS ("Floor reflection"), 0, 0.6, 0.01, 2,
                             [] (auto& s, float v) { s.floorReflection = v; });
    // The move hands over the pointer while the section stays where it is on the heap, so the row
    // pointers taken from its stack remain valid.
    stack.add (std::move (led));

    auto lights = section (lf, TRANS ("Lights and effects"), 131, true);
    auto& es = lights->getStack();
    ui->beatLights = toggle (es, TRANS ("Lights on the beat"), TRANS ("Moving lights flare and change colour with the song"),
                             [] (auto& s, bool on) { s.beatLights = on; });
    // The scene holds a strength, the switch on or off. refresh shows a value above 0 as on, so a
    // stored 0.5 shows as on, and switching it off and on again leaves 0.3. The haze below works
    // the same way with 0.4.
    ui->lasers = toggle (es, TRANS ("Soft lasers"), {}, [] (auto& s, bool on) { s.laser = on ? 0.3f : 0.0f; });
    ui->haze = toggle (es, TRANS ("Stage haze"), {}, [] (auto& s, bool on) { s.smoke = on ? 0.4f : 0.0f; });
    ui->strobe = toggle (es, TRANS ("Strobe on large gifts"),
                         TRANS ("At most 3 flashes a second. Off suits viewers sensitive to flashing light."),
                         [] (auto& s, bool on) { s.strobe = on; });
    ui->followBeat = toggle (es, TRANS ("Follow the music's beat"),
                             TRANS ("The tempo of Mirel's backing music when its beat is clear; otherwise the BPM below."),
                             [] (auto& s, bool on) { s.bpmFromMusic = on; });
    ui->tempo = slider (es, TRANS ("Tempo (BPM)"), 60, 160, 1, 5, [] (auto& s, float v) { s.bpm = v; });
    auto* tapRow = es.add (std::make_unique<kit::Fixed> (30));
    ui->tapTempo = tapRow->own (std::make_unique<kit::Btn> (lf, 37, TRANS ("Tap the tempo"), 0));
    tapRow->onLayout = [this] (juce::Rectangle<int> area) {
        ui->tapTempo->setBounds (area.withWidth (juce::jmin (150, area.getWidth())));
    };
    ui->tapTempo->onClick = [this] {
        if (context.engine != nullptr)
            context.engine->tapTempo();
    };
    ui->tempoNote = es.add (std::make_unique<kit::Note> (lf, juce::String(), 11.0f));
    stack.add (std::move (lights));

    auto audience = section (lf, TRANS ("Audience"), 44, true);
    auto& as = audience->getStack();
    ui->seats = slider (as, TRANS ("Seats taken"), 0, 1, 0.05, 2, [] (auto& s, float v) { s.occupancy = v; });
    ui->spill = toggle (as, TRANS ("LED light on the audience"), TRANS ("A rim of light in the colours on the LED"),
                        [] (auto& s, bool on) { s.spill = on; });
    ui->voice = toggle (as, TRANS ("Move with the voice"), TRANS ("The audience sways more while you sing"),
                        [] (auto& s, bool on) { s.reactToVoice = on; });
    auto* crowdRow = as.add (std::make_unique<kit::Fixed> (30));
    ui->crowd = crowdRow->own (std::make_unique<kit::Btn> (lf, 115, TRANS ("Crowd video..."), 0));
    ui->crowdBack = crowdRow->own (std::make_unique<kit::Btn> (lf, 7, juce::String(), 2));
    ui->crowdBack->setTooltip (TRANS ("Back to the built-in audience"));
    // The back button takes space only while it is visible: a row 200 wide is split into 164, a
    // gap of 6 and 30; otherwise the crowd button gets all 200. A change of that visibility
    // therefore needs a new layout, which refresh does at its end.
    crowdRow->onLayout = [this] (juce::Rectangle<int> area) {
        if (ui->crowdBack->isVisible())
        {
            ui->crowdBack->setBounds (area.removeFromRight (juce::jmin (30, area.getWidth())));
            area.removeFromRight (juce::jmin (6, area.getWidth()));
        }
        ui->crowd->setBounds (area);
    };
    ui->crowd->onClick = [this] { chooseCrowdVideo(); };
    ui->crowdBack->onClick = [this] { editStage ([] (mrcam::StageSettings& s) { s.crowd.clear(); }); };
    as.add (std::make_unique<kit::Note> (
        lf,
        TRANS ("A video with **packed alpha**: the picture in the top half, its transparency as grey in the bottom half "
               "(white = shown). It replaces the back rows; the front row stays. For people who make stage content."),
        11.0f));
    stack.add (std::move (audience));

    ui->qualityWarning = stack.add (std::make_unique<kit::Note> (lf, juce::String(), 11.5f));
    ui->qualityWarning->setTint (true, lf.palette.accentAmber);
    ui->qualityWarning->setVisible (false);
    ui->fullQualityRow = stack.add (std::make_unique<kit::Fixed> (30));
    ui->fullQuality = ui->fullQualityRow->own (std::make_unique<kit::Btn> (lf, 51, TRANS ("Full quality again"), 0));
    ui->fullQualityRow->onLayout = [this] (juce::Rectangle<int> area) {
        ui->fullQuality->setBounds (area.withWidth (juce::jmin (190, area.getWidth())));
    };
    ui->fullQualityRow->setVisible (false);
    // refresh leaves the quality warning alone; timerCallback hides it once the engine's status no
    // longer calls for it.
    ui->fullQuality->onClick = [this] {
        if (context.engine != nullptr)
            context.engine->resetStageQuality();
        refresh();
    };

    stack.add (std::make_unique<kit::Note> (lf,
                                            TRANS ("The first stages are drawn by Mirel itself and are free. Stage packs "
                                                   "with pre-rendered audiences come from the scene library later."),
                                            11.0f));
}

// An empty value gives the invitation to choose, a "file:" value the bare file name. Both kinds of
// slash are searched, so file:/clips/hall.mp4 becomes hall.mp4. A path with no slash gives a cut
// of -1, and the substring then starts at 0 and keeps the whole name.
juce::String StageView::crowdLabel (const juce::String& crowd)
{
    if (crowd.isEmpty())
        return TRANS ("Crowd video...");
    const int at = crowd.indexOf ("file:");
    const auto path = at < 0 ? juce::String() : crowd.substring (at + 5);
    const int cut = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return path.substring (cut + 1);
}

void StageView::chooseCrowdVideo()
{
    // Held in ui because launchAsync returns at once and the chooser has to live until the dialog
    // closes.
    ui->chooser = std::make_unique<juce::FileChooser> (TRANS ("Crowd video (packed alpha)"), juce::File(),
                                                       "*.mp4;*.mov;*.m4v;*.png");
    // The dialog may answer after the view is gone. The callback tests this weak pointer before it
    // touches the view, so a late answer is dropped.
    std::weak_ptr<bool> token = alive;
    ui->chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this, token] (const juce::FileChooser& chooser) {
                                  if (! token.expired())
                                      takeCrowdFile (chooser.getResult());
                              });
}

// A cancelled dialog gives an empty File, which is dropped here, as is a folder or a missing file.
// The content is not examined; the scene gets the full path behind the "file:" prefix that
// crowdLabel looks for.
void StageView::takeCrowdFile (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return;
    const auto value = "file:" + file.getFullPathName();
    editStage ([value] (mrcam::StageSettings& s) { s.crowd = value; });
}

// Copies the active scene into the controls. The switches are set with dontSendNotification, since
// a notification would run their callbacks and turn a display update into an edit. With no scenes
// the controls keep what they showed.
void StageView::refresh()
{
    if (context.scenes.empty())
        return;
    const auto& sc = scene();
    const auto& st = sc.stage;
    ui->stageMode->getSwitch().setToggleState (sc.mode == 1, juce::dontSendNotification);

    const auto choices = stageVenueChoices();
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].id == st.assetId)
            ui->presets->selected = (int) i;
    ui->presets->repaint();

    ui->ledContent.selected = st.content == 1 ? 1 : 0;
    ui->ledContent.repaint();
    ui->glow->setValue (st.glow);
    ui->scanlines->setValue (st.scanline);
    ui->brightness->setValue (st.brightness);
    ui->reflection->setValue (st.floorReflection);
    ui->beatLights->getSwitch().setToggleState (st.beatLights, juce::dontSendNotification);
    ui->lasers->getSwitch().setToggleState (st.laser > 0.0f, juce::dontSendNotification);
    ui->haze->getSwitch().setToggleState (st.smoke > 0.0f, juce::dontSendNotification);
    ui->strobe->getSwitch().setToggleState (st.strobe, juce::dontSendNotification);
    ui->followBeat->getSwitch().setToggleState (st.bpmFromMusic, juce::dontSendNotification);
    ui->tempo->setValue (st.bpm);
    ui->seats->setValue (st.occupancy);
    ui->spill->getSwitch().setToggleState (st.spill, juce::dontSendNotification);
    ui->voice->getSwitch().setToggleState (st.reactToVoice, juce::dontSendNotification);

    ui->crowdBack->setVisible (st.crowd.isNotEmpty());
    ui->crowd->setButtonText (crowdLabel (st.crowd));

    refreshMiddleArea (sc);
    refreshRightColumn (sc);

    // The steps above can change texts and visibility while the sizes stay the same, and JUCE does
    // not call resized for an unchanged size. So both columns and the view are laid out again by
    // hand.
    ui->resized();
    ui->right.resized();
    resized();
    repaint();
}

void StageView::timerCallback()
{
    if (! isShownOnScreen (*this) || engineStatus == nullptr)
        return;
    const auto status = engineStatus();
    const auto bpm = juce::String (juce::roundToInt (status.tempoBpm));
    ui->tempoNote->setText (status.tempoFromMusic ? TRANS ("Following the music: %s BPM").replace ("%s", bpm)
                                                  : TRANS ("Tempo in use: %s BPM").replace ("%s", bpm));

    const bool due = status.stageShaders && status.stageLevel > 0;
    // Texts and layout are touched only when the warning has to appear or go, or when the count of
    // lowerings has changed. A step from level 1 to level 2 leaves due true, so visibility alone
    // would not reveal it; the count does.
    if (due != ui->qualityWarning->isVisible() || status.stageLowerings != lastQualityDrops)
    {
        lastQualityDrops = status.stageLowerings;
        ui->qualityWarning->setText (
            status.stageLevel >= 2
                ? TRANS ("**Minimal stage**: this computer could not keep up, so haze, lasers, the floor reflection and "
                         "the audience's arms are off and the stage is drawn smaller.")
                : TRANS ("**Lighter stage**: this computer could not keep up, so haze, lasers and the floor reflection "
                         "are off."));
        ui->qualityWarning->setVisible (due);
        ui->fullQualityRow->setVisible (due);
        ui->resized();
    }

    // The corner handles are placed without regard to the current shot. Shot 0 is asked for again
    // on each tick, so that another shot or a move does not keep the picture away from the
    // handles.
    if (ui->preview.editingCorners && context.engine != nullptr)
        context.engine->goToStageShot (0);
}

// Three columns with gaps of 10. A usable width of 1000 gives 250 to each side and 480 to the
// middle. Below 900 the right column takes half of what the left one leaves: 800 gives 220, 275
// and 285. The jmin calls keep a narrow window from producing negative widths.
void StageView::resized()
{
    auto area = getLocalBounds().reduced (10);
    const int W = area.getWidth(), H = area.getHeight();
    const int q = W / 4;
    const int leftWidth = q < 220 ? 220 : juce::jmin (q, 280);
    int rightWidth = q < 230 ? 230 : juce::jmin (q, 300);

    ui->setBounds (area.getX(), area.getY(), juce::jmin (W, leftWidth), H);
    auto rest = area.withTrimmedLeft (juce::jmin (W, leftWidth));
    rest.removeFromLeft (juce::jmin (10, rest.getWidth()));
    if (W < 900)
        rightWidth = rest.getWidth() / 2;
    rightWidth = juce::jmin (rightWidth, rest.getWidth());
    ui->right.setBounds (rest.removeFromRight (rightWidth));
    rest.removeFromRight (juce::jmin (10, rest.getWidth()));
    layoutMiddleArea (rest);
}

//==================================================================== the stage list
StageView::PresetList::PresetList (ModernLookAndFeel& lookAndFeel) : lf (&lookAndFeel), choices (stageVenueChoices()) {}

// The one source of row geometry for paint, rowAt and getPreferredHeight, so that drawing, hit
// test and height agree. Text gets the width less 60: 46 on the left for the icon box, 14 on the
// right. A title of 18 and a description of 32 give a row of 18 + 32 + 10 = 60.
std::vector<juce::Rectangle<int>> StageView::PresetList::layoutRows (int width) const
{
    std::vector<juce::Rectangle<int>> rows;
    int y = 0;
    const juce::Font titleFont (12.5f, juce::Font::bold), detailFont (11.0f);
    for (const auto& c : choices)
    {
        const int textWidth = juce::jmax (1, width - 60);
        const int h = juce::jmax (44, juce::jmax (18, kit::textHeight (c.title, titleFont, textWidth))
                                          + juce::jmax (16, kit::textHeight (c.description, detailFont, textWidth)) + 10);
        // The gap goes between rows and not after the last, so the preferred height ends at the
        // last row's bottom.
        if (! rows.empty())
            y += 6;
        rows.emplace_back (0, y, width, h);
        y += h;
    }
    return rows;
}

int StageView::PresetList::getPreferredHeight (int width)
{
    const auto rows = layoutRows (width);
    return rows.empty() ? 0 : rows.back().getBottom();
}

// Gives -1 for a point in a gap or outside the rows; the mouse handlers rely on that.
int StageView::PresetList::rowAt (juce::Point<int> p) const
{
    const auto rows = layoutRows (getWidth());
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].contains (p))
            return (int) i;
    return -1;
}

void StageView::PresetList::paint (juce::Graphics& g)
{
    const auto& pal = lf->palette;
    const auto rows = layoutRows (getWidth());
    const juce::Font titleFont (12.5f, juce::Font::bold), detailFont (11.0f);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto r = rows[i].toFloat();
        const bool on = (int) i == selected;
        g.setColour (on ? pal.accentBlue.withAlpha ((juce::uint8) 0x24) : (int) i == hovered ? pal.controlHover : pal.insetBg);
        g.fillRoundedRectangle (r, 9.0f);
        g.setColour (on ? pal.accentBlue.withAlpha ((juce::uint8) 0x99) : pal.insetBorder);
        g.drawRoundedRectangle (r.reduced (0.5f), 9.0f, 1.0f);

        const juce::Rectangle<float> box (r.getX() + 8.0f, r.getCentreY() - 14.0f, 28.0f, 28.0f);
        g.setColour (pal.raisedTop);
        g.fillRoundedRectangle (box, 7.0f);
        StudioIcons::drawIcon (g, choices[i].icon, box.withSizeKeepingCentre (14.0f, 14.0f),
                               on ? pal.accentCyan : pal.textSecondary, 1.9f);

        // The width, fonts and minimum heights have to match layoutRows, or the text no longer
        // fits the row measured for it.
        const float textWidth = juce::jmax (1.0f, r.getWidth() - 60.0f);
        const float th = (float) juce::jmax (18, kit::textHeight (choices[i].title, titleFont, (int) textWidth));
        const float dh = (float) juce::jmax (16, kit::textHeight (choices[i].description, detailFont, (int) textWidth));
        const float top = r.getCentreY() - (th + dh) / 2.0f;
        kit::drawText (g, choices[i].title, titleFont, pal.textPrimary, { r.getX() + 46.0f, top, textWidth, th },
                       juce::Justification::centredLeft);
        kit::drawText (g, choices[i].description, detailFont, pal.textMuted, { r.getX() + 46.0f, top + th, textWidth, dh },
                       juce::Justification::centredLeft);
    }
}

void StageView::PresetList::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition());
    setMouseCursor (row >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Many moves arrive within one row, so the list is repainted only when the hovered row
    // changes, including to -1 over a gap.
    if (row != hovered)
    {
        hovered = row;
        repaint();
    }
}

void StageView::PresetList::mouseExit (const juce::MouseEvent&)
{
    if (hovered != -1)
    {
        hovered = -1;
        repaint();
    }
}

// The row under the pointer at release counts: pressing on one row and letting go on another picks
// the second, and letting go outside picks nothing. The list leaves selected alone here; refresh
// sets it from the scene.
void StageView::PresetList::mouseUp (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition());
    if (row >= 0 && onPick != nullptr)
        onPick (row);
}
} // namespace mrlive
