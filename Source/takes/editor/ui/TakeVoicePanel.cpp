/*
 * Turns slider moves and clicks into new voice chain and clean-up values for one take, and lays
 * the panel out. An edit first checks that the take has a dry voice, calls onBeforeChange, builds
 * the new value from the current one, keeps it in chain or cleanup and hands it to the matching
 * callback. Chain edits start from base(), so a take without a chain of its own starts from its
 * recorded parameters. The host fills the public fields and then calls refreshControls(), while
 * the clean-up comes in through setCleanup(). resized() computes the rectangles that both the hit
 * test and the drawing use.
 */
#include "takes/editor/ui/TakeVoicePanel.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "services/JsonFields.h"
#include "takes/VoiceFx.h"
#include "takes/analysis/CleanupSettings.h"
#include "takes/editor/TakeChain.h"
#include "takes/ui/RecordingsBrowser.h"
#include "ui/Icons.h"
#include "ui/KitText.h"
#include "ui/TextMeasure.h"

#include <cmath>

namespace voicepanelrows
{
juce::Font voicePanelBold (float h) { return juce::Font (h, juce::Font::bold); }

// preferredWidth() and resized() both measure chips through this, so the width asked for and the
// width laid out agree in every language.
int translatedChipWidth (const char* text) { return RecordingsBrowser::chipWidthFor (TRANS (text)); }

void showRowState (juce::Slider& s, bool enabled)
{
    s.setEnabled (enabled);
    s.setAlpha (enabled ? 1.0f : 0.4f);
}

// NEEDS_TRANS leaves the literal as it is and only marks it for translation. TRANS looks it up at
// each use, so a constant never holds text in the wrong language.
const char* const panelTitle = NEEDS_TRANS ("Voice chain of this take");
const char* const asRecordedText = NEEDS_TRANS ("As recorded");
const char* const useCurrentText = NEEDS_TRANS ("Use current settings");
const char* const plosivesText = NEEDS_TRANS ("Reduce plosives");
const char* const clicksText = NEEDS_TRANS ("Remove mouth clicks");

} // namespace voicepanelrows

using namespace voicepanelrows;

TakeVoicePanel::TakeVoicePanel (ModernLookAndFeel& h, LarimonAudioProcessor& p) : host (h), processor (p)
{
    // A parameter id the processor does not know gets 0 to 100, so its row still has a usable
    // range.
    const auto range = [this] (const char* id) {
        if (auto* parameter = processor.parameters.getParameter (id))
            return parameter->getNormalisableRange();
        return juce::NormalisableRange<float> (0.0f, 100.0f);
    };
    // The step of 0 leaves the slider continuous, because chainRowMoved() does the snapping. The
    // handler keeps a reference to the row, which stays valid when the vector grows since each row
    // is its own heap object.
    const auto chainRow = [&] (const char* id, const char* label, int icon, const char* switchId) {
        const auto r = range (id);
        auto& row = addRow (chainRows, id, label, icon, switchId, r.start, r.end, 0.0);
        row.slider.onValueChange = [this, &row] { chainRowMoved (row); };
    };
    chainRow ("AUTOTUNE_AMOUNT", NEEDS_TRANS ("Tune Amount"), 0, "TUNE_ON");
    chainRow ("COMP_AMOUNT", NEEDS_TRANS ("Compressor amount"), 117, "");
    chainRow ("DEESS_AMOUNT", NEEDS_TRANS ("De-esser"), 21, "");
    chainRow ("HARSH_REDUCE", NEEDS_TRANS ("Reduce harshness"), 140, "");
    chainRow ("REVERB_MIX", NEEDS_TRANS ("Reverb"), 15, "REVERB_ON");
    chainRow ("REVERB_SHORT_MIX", NEEDS_TRANS ("Short Reverb"), 16, "REVERB_ON");
    chainRow ("ECHO_MIX", NEEDS_TRANS ("Echo"), 88, "ECHO_ON");
    chainRow ("HARMONY_MIX", NEEDS_TRANS ("Harmony level"), 11, "");

    // These sliders move in whole steps. The upper end is a percentage for the first two rows and
    // decibels of reduction for "breath".
    const auto cleanupRow = [&] (const char* id, const char* label, int icon, double high) {
        auto& row = addRow (cleanupRows, id, label, icon, {}, 0.0, high, 1.0);
        row.slider.onValueChange = [this, &row] { cleanupRowMoved (row); };
    };
    // The order is fixed: setCleanup() fills these rows by index and resized() places them by
    // index.
    cleanupRow ("dereverb", NEEDS_TRANS ("Reduce room reverb"), 15, 100.0);
    cleanupRow ("denoise", NEEDS_TRANS ("Reduce background noise"), 59, 100.0);
    cleanupRow ("breath", NEEDS_TRANS ("Lower breaths"), 21, 20.0);

    const auto colourRow = [&] (const char* id, const char* label, int icon) {
        auto& row = addRow (colourRows, id, label, icon, {}, 0.0, 100.0, 1.0);
        row.slider.onValueChange = [this, &row] { colourRowMoved (row); };
    };
    // refreshControls() pairs these rows by index with its values array, and resized() puts the
    // third beside the interval button, so the order matters here too.
    colourRow ("X_DOUBLER", NEEDS_TRANS ("Double voice"), 16);
    colourRow ("X_EXCITER", NEEDS_TRANS ("Brighten (exciter)"), 1);
    colourRow ("X_HARMONY_MIX", NEEDS_TRANS ("Harmony level"), 11);

    refreshControls();
    setCleanup ({}, {});
}

TakeVoicePanel::~TakeVoicePanel()
{
    // Drops the picker while the rest of the panel's members still exist.
    picker.reset();
}

TakeVoicePanel::SliderRow& TakeVoicePanel::addRow (Rows& rows, const juce::String& id, const char* label, int icon,
                                                   const juce::String& switchId, double low, double high, double step)
{
    rows.push_back (std::make_unique<SliderRow>());
    auto& row = *rows.back();
    row.id = id;
    row.label = TRANS (label);
    row.icon = icon;
    row.switchId = switchId;
    row.slider.setSliderStyle (juce::Slider::LinearHorizontal);
    row.slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    row.slider.setRange (low, high, step);
    // A drag reports onBeforeChange once, at its start. The row handlers see 'dragging' and do not
    // report it again for each value on the way; a value change outside a drag reports itself.
    row.slider.onDragStart = [this] {
        dragging = true;
        if (onBeforeChange)
            onBeforeChange();
    };
    row.slider.onDragEnd = [this] { dragging = false; };
    addAndMakeVisible (row.slider);
    return row;
}

// Ids are looked up in the chain, clean-up and colour rows in that order. The result is null for
// an unknown id, so callers must check it.
TakeVoicePanel::SliderRow* TakeVoicePanel::findRow (const juce::String& id) const
{
    for (const auto* rows : { &chainRows, &cleanupRows, &colourRows })
        for (const auto& row : *rows)
            if (row->id == id)
                return row.get();
    return nullptr;
}

//==============================================================================
juce::var TakeVoicePanel::base() const
{
    // Void or any other non-object chain means the take renders as recorded, so the recorded
    // parameters are the starting point for display and for the first edit.
    return isJsonObject (chain) ? chain : recordingParams;
}

// The processor keeps values normalised from 0 to 1. They are converted to the parameter's own
// range and snapped: with a linear range of 0 to 100 and whole steps, 0.35 gives 35. An unknown id
// gives 0.
float TakeVoicePanel::liveValue (const juce::String& id) const
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        return 0.0f;
    const auto& range = parameter->getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
}

float TakeVoicePanel::snapToParameter (const juce::String& id, float value) const
{
    // The leading :: is needed, because inside the class the plain name finds this member and
    // hides the free function.
    return ::snapToParameter (processor.parameters, id, value);
}

// Sets the chain and colour sliders, their enabled state and their notes from the public fields.
// Clean-up rows are left to setCleanup(). Enabled states must be right before the user touches a
// slider, since the row handlers ignore disabled rows.
void TakeVoicePanel::refreshControls()
{
    const auto from = base();
    const float interval = chainNumber (chain, "X_HARMONY", 0.0f);
    for (auto& row : chainRows)
    {
        // HARSH_REDUCE is read from the take's own chain only, and is 0 without one. The other
        // rows fall back to the recorded value and then to the live parameter.
        const float value = row->id == "HARSH_REDUCE" ? chainNumber (chain, row->id, 0.0f)
                                                      : chainNumber (from, row->id, liveValue (row->id));
        // Without a notification the row handler does not run, so showing a value is never
        // reported as an edit.
        row->slider.setValue (value, juce::dontSendNotification);
        row->enabled = hasDryVoice;
        row->note = {};
        if (hasDryVoice)
        {
            // Only the first matching reason is shown. HARMONY_MIX is off when an interval is
            // chosen, whatever HARMONY_ON says; 0.5 is the threshold because switches and
            // intervals are stored as floats.
            if (row->id == "AUTOTUNE_AMOUNT" && notesFixedByHand)
            {
                row->enabled = false;
                row->note = TRANS ("Off: notes fixed by hand on the Pitch tab");
            }
            else if (row->id == "HARMONY_MIX" && interval >= 0.5f)
            {
                row->enabled = false;
                row->note = TRANS ("Off: the harmony follows the notes (below)");
            }
            else if (row->id == "HARMONY_MIX" && chainNumber (from, "HARMONY_ON", 0.0f) < 0.5f)
            {
                row->enabled = false;
                row->note = TRANS ("Harmony was off in this take");
            }
        }
        showRowState (row->slider, row->enabled);
    }

    const auto fx = readVoiceFx (chain);
    // One entry for each colour row, in the order the constructor added them. A new colour row
    // needs a new entry here.
    const float values[] = { fx.doubler, fx.exciter, fx.harmonyMix };
    for (size_t i = 0; i < colourRows.size(); ++i)
    {
        auto& row = *colourRows[i];
        row.slider.setValue (values[i], juce::dontSendNotification);
        // X_HARMONY_MIX has nothing to act on until an interval is picked. The note appears only
        // when that is the cause, not when the whole panel is disabled.
        row.enabled = hasDryVoice && ! (row.id == "X_HARMONY_MIX" && fx.harmony == 0);
        row.note = ! row.enabled && hasDryVoice ? TRANS ("Pick a harmony first") : juce::String();
        showRowState (row.slider, row.enabled);
    }
}

void TakeVoicePanel::setCleanup (const juce::var& settings, const juce::String& report)
{
    // The value may be the panel's own, handed out through a callback.
    const juce::var copy = settings;
    cleanup = copy;
    cleanupReport = report;
    const auto s = CleanupSettings::fromVar (cleanup);
    // The setting stores breath reduction as a negative gain while the slider runs upwards, so -6
    // dB is shown at 6.
    const float values[] = { s.dereverb, s.denoise, -s.breathDb };
    for (size_t i = 0; i < cleanupRows.size(); ++i)
    {
        auto& row = *cleanupRows[i];
        row.slider.setValue (values[i], juce::dontSendNotification);
        row.enabled = hasDryVoice;
        showRowState (row.slider, row.enabled);
    }
    repaint();
}

void TakeVoicePanel::setStatus (const juce::String& text, bool isError)
{
    // An unchanged status costs no repaint, so the host may send the same text repeatedly.
    if (text == statusText && isError == statusIsError)
        return;
    statusText = text;
    statusIsError = isError;
    repaint (statusArea);
}

//==============================================================================
void TakeVoicePanel::changeChain (const juce::var& next, bool refresh)
{
    // The new value is stored and shown before the callback, so a host that reads the panel back
    // sees the new state. Slider handlers pass refresh as false, because their slider already
    // shows the value and should not be set again in mid-drag. The repaint covers the values and
    // notes, which are painted and not child components.
    chain = next;
    if (refresh)
        refreshControls();
    if (onChainChanged)
        onChainChanged (chain);
    repaint();
}

void TakeVoicePanel::chainRowMoved (SliderRow& row)
{
    if (! hasDryVoice || ! row.enabled)
        return;
    if (! dragging && onBeforeChange)
        onBeforeChange();
    const double v = row.slider.getValue();
    // HARSH_REDUCE is rounded to a whole number; the other rows take the nearest value their
    // parameter allows.
    const float value = row.id == "HARSH_REDUCE" ? (float) std::round (v) : snapToParameter (row.id, (float) v);
    auto next = withChainChange (base(), row.id, value);
    // Raising a level also turns its effect on, otherwise the move could stay unheard: REVERB_MIX
    // at 20 writes REVERB_ON as 1 too. Going back to 0 leaves the switch as it was. This relies on
    // withChainChange() returning an object.
    if (row.switchId.isNotEmpty() && value > 0.0f)
        next.getDynamicObject()->setProperty (juce::Identifier (row.switchId), 1.0);
    changeChain (next, false);
}

void TakeVoicePanel::colourRowMoved (SliderRow& row)
{
    if (! hasDryVoice || ! row.enabled)
        return;
    if (! dragging && onBeforeChange)
        onBeforeChange();
    // Colour values are stored as whole numbers. Building on base() means a take that rendered as
    // recorded gets its own chain here.
    changeChain (withChainChange (base(), row.id, (float) std::round (row.slider.getValue())), false);
}

void TakeVoicePanel::cleanupRowMoved (SliderRow& row)
{
    if (! hasDryVoice)
        return;
    if (! dragging && onBeforeChange)
        onBeforeChange();
    // Reads the whole set of settings and changes one field, so the other sliders and both
    // switches keep their values.
    auto s = CleanupSettings::fromVar (cleanup);
    const auto value = (float) std::round (row.slider.getValue());
    // Whatever is not dereverb or denoise is the breath row. Below 2 it counts as off: the slider
    // at 1 stores 0, at 6 it stores -6. valueText() uses the same limit.
    if (row.id == "dereverb")
        s.dereverb = value;
    else if (row.id == "denoise")
        s.denoise = value;
    else
        s.breathDb = value < 2.0f ? 0.0f : -value;
    cleanup = s.toVar();
    if (onCleanupChanged)
        onCleanupChanged (cleanup);
    repaint();
}

void TakeVoicePanel::toggleCleanupSwitch (bool plosives)
{
    if (! hasDryVoice)
        return;
    if (onBeforeChange)
        onBeforeChange();
    // The switches have no component of their own. paint() reads their state from cleanup, so
    // storing the value and repainting is all they need.
    auto s = CleanupSettings::fromVar (cleanup);
    if (plosives)
        s.plosives = ! s.plosives;
    else
        s.clicks = ! s.clicks;
    cleanup = s.toVar();
    if (onCleanupChanged)
        onCleanupChanged (cleanup);
    repaint();
}

void TakeVoicePanel::useAsRecorded()
{
    // Already as recorded: returning here keeps onBeforeChange from announcing a change that does
    // not happen.
    if (! hasDryVoice || ! isJsonObject (chain))
        return;
    if (onBeforeChange)
        onBeforeChange();
    // A void chain makes base() fall back to the recorded parameters, and the refresh moves the
    // sliders there.
    changeChain ({}, true);
}

void TakeVoicePanel::useCurrentSettings()
{
    if (! hasDryVoice)
        return;
    // Captured before onBeforeChange runs, so the new chain starts from the settings as they were
    // at the click.
    const auto captured = captureCurrentSettings (processor.parameters);
    if (onBeforeChange)
        onBeforeChange();
    // Several rows can change at once, so the sliders are refreshed.
    changeChain (deriveChain (base(), captured, "live"), true);
}

juce::PopupMenu TakeVoicePanel::harmonyMenu() const
{
    // Item ids start at 1 because a popup menu returns 0 when it is dismissed.
    const int current = juce::roundToInt (chainNumber (chain, "X_HARMONY", 0.0f));
    juce::PopupMenu menu;
    for (int i = 0; i <= 5; ++i)
        menu.addItem (i + 1, harmonyIntervalName (i), true, i == current);
    return menu;
}

void TakeVoicePanel::openHarmonyMenu()
{
    if (! hasDryVoice)
        return;
    // The menu is asynchronous and the panel may be deleted while it is open. The safe pointer
    // then gives null and the choice is dropped. Otherwise the id is turned back into an interval,
    // so item 4 sets interval 3.
    juce::Component::SafePointer<TakeVoicePanel> self (this);
    harmonyMenu().showMenuAsync (juce::PopupMenu::Options()
                                     .withTargetComponent (this)
                                     .withTargetScreenArea (localAreaToGlobal (intervalButton))
                                     .withMinimumWidth (intervalButton.getWidth()),
                                 [self] (int result) {
                                     if (auto* panel = self.getComponent(); panel != nullptr && result > 0)
                                         panel->setHarmonyInterval (result - 1);
                                 });
}

void TakeVoicePanel::setHarmonyInterval (int interval)
{
    if (! hasDryVoice)
        return;
    // Out of range input is clamped, so 9 becomes 5. Choosing the current interval again ends here
    // without a callback.
    interval = juce::jlimit (0, 5, interval);
    if (interval == juce::roundToInt (chainNumber (chain, "X_HARMONY", 0.0f)))
        return;
    if (onBeforeChange)
        onBeforeChange();
    // The refresh is needed because the interval decides whether the HARMONY_MIX and X_HARMONY_MIX
    // rows are enabled.
    changeChain (withChainChange (base(), "X_HARMONY", (float) interval), true);
}

//==============================================================================
int TakeVoicePanel::preferredWidth()
{
    const int t = textmeasure::width (TRANS (panelTitle), voicePanelBold (13.5f));
    // Two columns with a 24 pixel gap, each at least 370 wide and wide enough for both switches
    // side by side. With switches of 160 and 170 the need is 2 * 370 + 24 = 764, and the side
    // margins make it 788.
    const int cleanupNeed = 2 * juce::jmax (translatedChipWidth (plosivesText) + translatedChipWidth (clicksText) + 8, 370) + 24;
    // The 234 is made of the header's gaps (12 + 14 + 8) plus 200 for the preset box.
    const int headerNeed = translatedChipWidth (asRecordedText) + t + translatedChipWidth (useCurrentText) + 234;
    return juce::jmax (cleanupNeed, headerNeed) + 24;
}

juce::String TakeVoicePanel::helpText() const
{
    // resized() measures this same text to size the help area that paint() fills, so the two
    // cannot differ in wording.
    return hasDryVoice ? TRANS ("Pick a preset or move a slider: the voice is rendered again from the dry voice, as if you had "
                                "sung with these settings. The music and the original files do not change. For a finer EQ, "
                                "set it on the main window, then press Use current settings.")
                       : TRANS ("This take has no Vocal (dry).wav: its voice can only be changed on takes recorded with "
                                "Audio Rec [4] (all four files, the default).");
}

void TakeVoicePanel::resized()
{
    const int w = juce::jmax (0, getWidth() - 24);
    auto area = getLocalBounds();
    // Takes at most the height that is left. In a panel that is too short, the lower blocks come
    // out empty and their rows and buttons disappear.
    const auto take = [&area] (int h) { return area.removeFromTop (juce::jmin (h, area.getHeight())); };

    // Header: panelTitle, preset box, then the two chips at the right.
    const auto header = take (40);
    const int useW = translatedChipWidth (useCurrentText), recW = translatedChipWidth (asRecordedText);
    // The header is laid out from the right: the chips keep their full width and the preset box
    // gets what remains between them and the title, down to nothing.
    useCurrentChip = juce::Rectangle<int> (12 + w - useW, header.getY(), useW, header.getHeight()).withSizeKeepingCentre (useW, 30);
    asRecordedChip = juce::Rectangle<int> (useCurrentChip.getX() - 8 - recW, header.getY(), recW, header.getHeight())
                         .withSizeKeepingCentre (recW, 30);
    titleArea = { 12, header.getY(), textmeasure::width (TRANS (panelTitle), voicePanelBold (13.5f)) + 12, header.getHeight() };
    const int boxRight = asRecordedChip.getX() - 14;
    presetBox = juce::Rectangle<int> (titleArea.getRight(), header.getY(), juce::jmax (0, boxRight - titleArea.getRight()),
                                      header.getHeight())
                    .withSizeKeepingCentre (juce::jmax (0, boxRight - titleArea.getRight()), juce::jmin (32, header.getHeight()));
    take (8);

    const int helpHeight = mrlive::kit::textHeight (helpText(), juce::Font (12.5f), w);
    helpArea = take (juce::jmax (helpHeight, 36) + 10).withX (12).withWidth (w);
    statusArea = take (30).withX (12).withWidth (w);

    const int columns = getWidth() >= 1100 ? 3 : 2;
    // Rounds up the eight chain rows over the columns: four in each of two columns, or three,
    // three and two.
    const int perColumn = (8 + columns - 1) / columns;
    const int c = (w - 24 * (columns - 1)) / columns;
    // The 174 holds the 16 pixel icon, its gap of 8 and 150 for the label, as paintRow() draws
    // them.
    const int labelZone = juce::jmin (c, 174);
    const auto placeRow = [&] (SliderRow& row, juce::Rectangle<int> block, int x, int y) {
        // The row is cut to its block's height but not to its width. The slider gets what is left
        // after the label zone and 56 pixels for the value text: a 370 wide column leaves 140.
        row.bounds = juce::Rectangle<int> (x, y, c, 46).getIntersection (block.withX (0).withWidth (getWidth()));
        auto r = row.bounds.withTrimmedLeft (labelZone);
        r.removeFromRight (juce::jmin (r.getWidth(), 56));
        row.slider.setBounds (r.withSizeKeepingCentre (r.getWidth(), juce::jmin (28, r.getHeight())));
    };

    const auto chainBlock = take (184);
    // Fills column by column. With four per column, row 5 lands in the second column, second from
    // the top.
    for (int i = 0; i < (int) chainRows.size(); ++i)
        placeRow (*chainRows[(size_t) i], chainBlock, 12 + (i / perColumn) * (c + 24), chainBlock.getY() + (i % perColumn) * 46);

    cleanupHeading = take (34).withX (12).withWidth (w);
    const auto cleanupBlock = take (92);
    const int top = cleanupBlock.getY();
    // The clean-up rows use two columns at any panel width, and c + 36 is the left edge of the
    // second. The free fourth cell takes the two switches.
    placeRow (*cleanupRows[0], cleanupBlock, 12, top);
    placeRow (*cleanupRows[1], cleanupBlock, c + 36, top);
    placeRow (*cleanupRows[2], cleanupBlock, 12, top + 46);
    {
        int pw = translatedChipWidth (plosivesText), cw = translatedChipWidth (clicksText);
        if (pw + 8 + cw > c)
        {
            // Switches that do not fit shrink in proportion. For widths 200 and 180 in a column of
            // 342, the first becomes 175 and the second takes the remaining 159, so rounding never
            // pushes them past the column.
            const float scale = (float) juce::jmax (0, c - 8) / (float) (pw + cw);
            pw = (int) ((float) pw * scale);
            cw = juce::jmax (0, c - 8 - pw);
        }
        plosivesChip = juce::Rectangle<int> (c + 36, top + 54, pw, 30).getIntersection (cleanupBlock.withX (0).withWidth (getWidth()));
        clicksChip = juce::Rectangle<int> (c + 36 + pw + 8, top + 54, cw, 30).getIntersection (cleanupBlock.withX (0).withWidth (getWidth()));
    }
    measuredArea = take (22).withX (12).withWidth (w);
    colourHeading = take (34).withX (12).withWidth (w);
    const auto colourBlock = take (92);
    placeRow (*colourRows[0], colourBlock, 12, colourBlock.getY());
    placeRow (*colourRows[1], colourBlock, c + 36, colourBlock.getY());
    placeRow (*colourRows[2], colourBlock, c + 36, colourBlock.getY() + 46);
    harmonyRow = juce::Rectangle<int> (12, colourBlock.getY() + 46, c, 46).getIntersection (colourBlock);
    // The offset 53 is one row of 46 plus 7, which centres the 32 high button in its row, level
    // with the X_HARMONY_MIX slider beside it.
    intervalButton = juce::Rectangle<int> (12 + labelZone, colourBlock.getY() + 53, c - labelZone, 32).getIntersection (colourBlock);
}

//==============================================================================
juce::Rectangle<int> TakeVoicePanel::targetArea (int target) const
{
    // noTarget and unknown numbers give an empty rectangle, which contains no point and so can
    // never be hit.
    switch (target)
    {
        case presetTarget: return presetBox;
        case asRecordedTarget: return asRecordedChip;
        case useCurrentTarget: return useCurrentChip;
        case plosivesTarget: return plosivesChip;
        case clicksTarget: return clicksChip;
        case intervalTarget: return intervalButton;
        default: return {};
    }
}

int TakeVoicePanel::targetAt (juce::Point<int> p) const
{
    // Walks the enum by number, so a new target must go between presetTarget and intervalTarget
    // and have a case in targetArea().
    for (int t = presetTarget; t <= intervalTarget; ++t)
        if (targetArea (t).contains (p))
            return t;
    return noTarget;
}

void TakeVoicePanel::mouseMove (const juce::MouseEvent& e)
{
    const int t = targetAt (e.getPosition());
    if (t == hover)
        return;
    // The hover is tracked even without a dry voice. Only the cursor here and the highlights in
    // paint() look at hasDryVoice.
    hover = t;
    setMouseCursor (t != noTarget && hasDryVoice ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void TakeVoicePanel::mouseExit (const juce::MouseEvent&)
{
    if (hover == noTarget)
        return;
    hover = noTarget;
    repaint();
}

void TakeVoicePanel::mouseDown (const juce::MouseEvent& e)
{
    // There is no dry-voice check here because the chip, switch and interval actions each make
    // their own. Presses on a slider go to that child component and do not arrive here.
    switch (targetAt (e.getPosition()))
    {
        case presetTarget: showPresetPicker(); break;
        case asRecordedTarget: useAsRecorded(); break;
        case useCurrentTarget: useCurrentSettings(); break;
        case plosivesTarget: toggleCleanupSwitch (true); break;
        case clicksTarget: toggleCleanupSwitch (false); break;
        case intervalTarget: openHarmonyMenu(); break;
        default: break;
    }
}
