// The main window's layout: one rectangle for every drawn element, the page tabs and the size rules.
#include "ui/main/PluginEditor.h"

#include "LiveStudioHooks.h"
#include "LivestreamKillSwitch.h"
#include "PluginProcessor.h"
#include "StandaloneHost.h"
#include "quick/ui/QuickControlsPanel.h"
#include "ui/TextMeasure.h"
#include "ui/main/EditorAboutParts.h"
#include "ui/main/MainWindowFunctions.h"

namespace
{
using Rect = juce::Rectangle<int>;

juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

int textWidth (const juce::String& text, float height) { return textmeasure::width (text, boldFont (height)); }

int fileButtonWidth() { return juce::jmax (68, textWidth (TRANS ("File"), 11.5f) + 41); }
int audioButtonWidth() { return textWidth (TRANS ("Audio"), 11.5f) + 41; }
int assistantButtonWidth() { return textWidth (TRANS ("AI Assistant"), 11.5f) + 41; }

// Server switch of the Livestream tab, evaluated once per revision of its rules.
bool livestreamTurnedOffByServer()
{
    // Starting at -1 makes the first call evaluate for any other revision number. The cached pair
    // is held in plain statics without a lock, so calls belong on one thread.
    static int evaluatedRevision = -1;
    static bool result = false;
    auto& state = livestreamKillSwitchState();
    const int revision = state.revision.load();
    // The revision was read before the rules, so if it is raised in between, the next call sees a
    // different number and evaluates again. Empty rules or a null matcher leave the tab on.
    if (revision != evaluatedRevision)
    {
        evaluatedRevision = revision;
        const auto rules = currentKillSwitchRules (state);
        auto* matcher = killSwitchMatcher.load();
        result = rules.isNotEmpty() && matcher != nullptr && matcher (rules, JUCE_APPLICATION_VERSION_STRING);
        if (result)
            juce::Logger::writeToLog ("Livestream tab: turned off by the server (" + rules + ")");
    }
    return result;
}
} // namespace

//==================================================================== resized

void LarimonAudioProcessorEditor::resized()
{
    // W is the whole window, CW the part left of a docked assistant panel (360 px), and IW that
    // part without its 10 px margins. A 1120 px window with the panel docked gives CW 760 and IW
    // 740.
    const int W = getWidth(), H = getHeight();
    const int CW = inputs.assistantVisible && inputs.assistantWidened ? W - 360 : W;
    const int IW = CW - 20;
    // Everything starts empty. Steps that don't apply leave their rectangles that way, and later
    // steps test isEmpty() on tabBar, promptCard and knobCard to choose their path.
    layout = Layout();

    // 1. title row and tab row
    layout.headerBar = { 0, 0, W, 38 };
    const bool tabs = isLivestreamTabOffered();
    // Has to be set before layoutHeader, which reads an empty tabBar as "no tabs" and then places
    // the File, Audio and Assistant buttons itself.
    if (tabs)
        layout.tabBar = { 0, 38, W, 36 };

    layoutHeader (W);
    if (tabs)
        layoutHeaderWithTabs (W);

    // 9. top of the content
    const int T = layout.tabBar.isEmpty() ? layout.headerBar.getBottom() : layout.tabBar.getBottom();

    // 10. prompt card
    int keyTop = T + 8 + 10;
    // Without a card the key row starts at T + 18. With one it starts at T + 5 + h + 21, which is
    // h + 8 lower, the same amount computeContentHeight adds to the window height. Change both
    // together.
    if (inputs.promptKind != 0)
    {
        const int h = promptCardHeight (CW);
        auto& card = layout.promptCard;
        card = { 10, T + 5, IW, h };
        const auto texts = promptButtonTexts();
        const int t1 = textWidth (texts[0], 11.5f), t2 = textWidth (texts[1], 11.5f);
        const int by = card.getCentreY() - 12;
        // The buttons are placed from right to left, each measured from its neighbour, so a longer
        // translation pushes the others left. The third stays empty when it has no text.
        layout.promptPrimaryButton = { card.getRight() - (t1 + 28) - 6, by, t1 + 28, 24 };
        layout.promptSecondButton = { layout.promptPrimaryButton.getX() - (t2 + 20) - 6, by, t2 + 20, 24 };
        if (texts[2].isNotEmpty())
        {
            const int t3 = textWidth (texts[2], 11.5f);
            layout.promptThirdButton = { layout.promptSecondButton.getX() - (t3 + 24) - 6, by, t3 + 24, 24 };
        }
        // A new width can change the card's height and so the window height needed. Setting the
        // size here would re-enter resized(), so it is posted for later. On the Livestream tab the
        // window height doesn't follow the content.
        if (h != lastPromptHeight && ! liveTabActive)
            updatePromptHeightLater();
        keyTop = card.getBottom() + 11 + 10;
    }

    // The order from here on matters: the knob card fills the space between the quick controls and
    // the voice-colour row, the advice chip needs the knob cells and the panel's bounds, and the
    // children need the prompt card and status bar.
    layoutKeyRow (keyTop, IW);

    // 15. quick controls
    layout.quickControlsArea = { 10, layout.keyRow.getBottom() + 10, IW, quickControlsPanel != nullptr ? 82 : 62 };
    // Centred under the area: IW / 2 - 7 plus half of 34 is IW / 2 + 10. It overlaps the area's
    // bottom edge by 3 px, which is why layoutLevelAdvice reports it to the panel.
    layout.quickControlsHandle = { IW / 2 - 7, layout.quickControlsArea.getBottom() - 3, 34, 14 };
    if (quickControlsPanel != nullptr)
        quickControlsPanel->setBounds (layout.quickControlsArea);

    layoutStatusAndTools (W, H, CW, IW);
    layoutKnobCard (IW);
    layoutLevelAdvice();
    layoutChildren (W, H, T);
    computeStatusLine();
}

void LarimonAudioProcessorEditor::layoutHeader (int W)
{
    // 2. window buttons, right to left; in a host the window and its buttons are the host's, and
    // the bell takes the close button's place
    const int L = context.application ? W - 38 - 3 * 32 : W - 38 + 40;
    if (context.application)
    {
        layout.closeButton = { W - 38, 6, 28, 26 };
        layout.compactModeButton = layout.closeButton.translated (-32, 0);
        layout.minimiseButton = layout.compactModeButton.translated (-32, 0);
        layout.pinButton = layout.minimiseButton.translated (-32, 0);
    }

    // 3. bell, gear, theme
    layout.notificationsButton = { L - 40, 6, 28, 26 };
    layout.settingsButton = { layout.notificationsButton.getX() - 30, 6, 28, 26 };
    layout.themeButton = { layout.settingsButton.getX() - 42, 6, 40, 26 };

    // 4. title and version chip
    const int titleWidth = textWidth ("Mirel", 15.0f) + textWidth (" ", 15.0f) + textWidth ("Studio", 15.0f);
    // Cleared first so that both flags are false when there is no update manager. An update counts
    // as required only while one is available.
    updateAvailable = false;
    updateRequired = false;
    if (auto* updates = mainwindow::updateManager (processor))
    {
        updateAvailable = updates->hasUpdate.load();
        updateRequired = updateAvailable && updates->mandatory.load();
    }
    const int v = textWidth (versionChipText(), 11.0f);
    layout.versionChip = { titleWidth + 51, 9, v + (updateAvailable ? 26 : 10), 20 };

    // With page tabs, layoutHeaderWithTabs places these buttons in the tab row instead.
    if (! layout.tabBar.isEmpty())
        return;

    // 6. header buttons without page tabs
    const int leftLimit = layout.versionChip.getRight() + 15;
    const int fileWidth = fileButtonWidth(), audioWidth = audioButtonWidth();
    // Places the buttons from right to left for a given assistant width. If the full audio button
    // would run into the version chip, it shrinks to a 28 px one beside the File button.
    auto pass = [&] (int assistantWidth) {
        int cursor = layout.themeButton.getX() - 6;
        if (context.application)
        {
            layout.assistantButton = { cursor - assistantWidth, 6, assistantWidth, 26 };
            cursor = layout.assistantButton.getX() - 6;
        }
        layout.fileButton = { cursor - fileWidth, 6, fileWidth, 26 };
        layout.audioButton = { layout.fileButton.getX() - audioWidth - 6, 6, audioWidth, 26 };
        if (layout.audioButton.getX() < leftLimit)
            layout.audioButton = { layout.fileButton.getX() - 34, 6, 28, 26 };
    };
    // The first pass tries the full assistant label. If even the small audio button is too far
    // left, the second pass narrows the assistant button and places everything again, which may
    // give the audio button its full width back. A host has no assistant button to narrow.
    pass (assistantButtonWidth());
    if (context.application && layout.audioButton.getX() < leftLimit)
        pass (28);
}

void LarimonAudioProcessorEditor::layoutHeaderWithTabs (int W)
{
    // 7. header buttons in the tab row
    const int y = layout.tabBar.getY() + 5;
    const int fileWidth = fileButtonWidth();
    int cursor = 0;
    // Leaves cursor at the left edge of what it placed, and audioPart continues from there. The
    // File button is cleared on the Livestream tab, so the audio button moves up into its place.
    auto rightPart = [&] (bool compact) {
        cursor = W - 10;
        if (context.application)
        {
            const int a = compact ? 28 : assistantButtonWidth();
            layout.assistantButton = { cursor - a, y, a, 26 };
            cursor = layout.assistantButton.getX() - 6;
        }
        layout.fileButton = {};
        if (! liveTabActive)
        {
            layout.fileButton = { cursor - fileWidth, y, fileWidth, 26 };
            cursor = layout.fileButton.getX() - 6;
        }
    };
    // Until the page exists, the off pill supplies the label to measure.
    const auto pill = livePage != nullptr ? livePage->getCameraPill() : mrlive::CameraPill::offPill();
    auto audioPart = [&] (bool compact) {
        const int b = compact ? 28 : audioButtonWidth();
        layout.audioButton = { cursor - b, y, b, 26 };
        layout.audioButtonCompact = compact;
        const int c = compact ? 45 : textWidth (pill.shortLabel, 11.5f) + 55;
        layout.liveStatusPill = { layout.audioButton.getX() - c - 6, y, c, 26 };
    };
    // The pill is the leftmost item of the right-hand group, so its distance from the Livestream
    // tab tells whether the row fits. At least 16 px must remain.
    auto crowded = [&] { return layout.liveStatusPill.getX() < layout.liveTab.getRight() + 16; };

    // Space is given up in steps, stopping as soon as the row fits: first the audio and pill
    // labels, then the "New" mark, then both tab labels, last the assistant label. rightPart must
    // run before audioPart because it sets the cursor.
    rightPart (false);
    layoutTabs (2);
    audioPart (false);
    if (crowded())
        audioPart (true);
    if (crowded())
        layoutTabs (1);
    if (crowded())
        layoutTabs (0);
    if (crowded() && context.application)
    {
        // Narrowing the assistant button moves the cursor, so the audio button and pill have to be
        // placed again.
        rightPart (true);
        audioPart (true);
    }
}

void LarimonAudioProcessorEditor::layoutTabs (int level)
{
    // Level 2 has both tab labels and the "New" mark, level 1 drops the mark, and level 0 makes
    // both tabs 36 px squares.
    layout.tabLayoutLevel = level;
    const int y = layout.tabBar.getY();
    const int singWidth = level == 0 ? 36 : textWidth (TRANS ("Sing & Record"), 12.5f) + 44;
    layout.singTab = { 10, y, singWidth, 36 };
    int liveWidth = 36;
    if (level == 1)
        liveWidth = textWidth (TRANS ("Livestream"), 12.5f) + 44;
    else if (level == 2)
        liveWidth = textWidth (TRANS ("Livestream"), 12.5f) + textWidth (TRANS ("New"), 10.0f) + 62;
    layout.liveTab = { layout.singTab.getRight() + 2, y, liveWidth, 36 };
}

void LarimonAudioProcessorEditor::layoutKeyRow (int top, int IW)
{
    // 11. key row
    layout.keyRow = { 10, top, IW, 46 };
    const int y = layout.keyRow.getY();
    const int yc = y + 23 - 13;

    // 12. cells
    const int K = juce::jmax (64, textWidth (TRANS ("AI Key"), 10.5f) + 29);
    // As the row narrows, space is taken in order: A shrinks from 180 to 120, then B from 132 to
    // 84, then the detected-key chip goes. The thresholds join without a jump: 818 is 638 + 180,
    // and 638 is 506 + 132.
    const int A = IW - K >= 818 ? 180 : juce::jmax (120, IW - K - 638);
    const int B = IW - K - A >= 638 ? 132 : juce::jmax (84, IW - A - K - 506);
    const bool wide = IW - K - A - B >= 506;
    const int group = wide ? K + 304 : K + 224;
    const int E = wide ? 80 : 0;
    // 426 is the fixed part: three 28 px cell paddings, two 10 px gaps, 224 px of key controls and
    // 98 px of music-key controls. What remains is shared by the three cells. With IW 740 and K
    // 64, A is 120, B is 84, the chip is hidden, R is 46 and r is 15.
    const int R = juce::jmax (0, IW - E - B - A - K - 426);
    const int r = R / 3;
    layout.presetCell = { 10, y, juce::jmax (0, r + 28 + A), 46 };
    layout.keyCell = { layout.presetCell.getRight() + 10, y, juce::jmax (0, r + 28 + group), 46 };
    const int musicX = layout.keyCell.getRight() + 10;
    // Takes everything up to the row's right edge, so the remainder of R / 3 ends up here.
    layout.musicKeyCell = { musicX, y, juce::jmax (0, layout.keyRow.getRight() - musicX), 46 };
    layoutPresetCell();
    layoutSingerButtons();

    // 13. key group
    int x = layout.keyCell.getX() + layout.keyCell.getWidth() / 2 - group / 2;
    // The chip's 74 px and its 6 px gap are the 80 px by which the wide group is larger.
    if (wide)
    {
        layout.detectedKeyChip = { x, yc, 74, 26 };
        x += 80;
    }
    // From here to the end of the scale toggle is K + 224 px, the width used for group above. A
    // changed button width or gap must be carried into group and into the 426 and 506 figures.
    layout.aiKeyButton = { x, yc, K, 26 };
    layout.keyDownButton = { x + K + 12, yc, 24, 26 };
    layout.keySelector = { x + K + 40, yc, 118, 26 };
    layout.keyUpButton = { layout.keySelector.getX() + 122, yc, 24, 26 };
    layout.scaleToggleButton = { layout.keySelector.getX() + 150, yc, 34, 26 };
    // Both combo boxes get the same rectangle.
    keyCombo.setBounds (layout.keySelector);
    scaleCombo.setBounds (layout.keySelector);

    // 14. music-key group
    const int mx = layout.musicKeyCell.getX() + layout.musicKeyCell.getWidth() / 2 - (B + 98) / 2;
    layout.musicKeyDownButton = { mx, yc, 24, 26 };
    layout.musicKeyValue = { mx + 30, yc, B, 26 };
    layout.musicKeyUpButton = { mx + B + 36, yc, 24, 26 };
    layout.tuneShortcutButton = { mx + B + 64, yc, 34, 26 };
}

juce::String LarimonAudioProcessorEditor::recordLabelForLayout() const
{
    // The time is fixed at 00:00 so that the button's width doesn't depend on how long the
    // recording has run. Reads layout.recordingShown, which must be set before the tool row is
    // laid out.
    return layout.recordingShown ? TRANS ("Stop") + " 00:00" : TRANS ("Audio Rec");
}

void LarimonAudioProcessorEditor::layoutStatusAndTools (int W, int H, int CW, int IW)
{
    juce::ignoreUnused (W);
    // 16. status line
    layout.statusBar = { 0, H - 32, CW, 32 };
    const int s = H - 26;
    layout.limiterBadge = { CW - 126, s, 48, 20 };
    layout.shareButton = { CW - 158, s, 26, 20 };
    layout.aiStatusArea = { CW - 314, s, 148, 20 };
    // The text stops 10 px before the AI status area when that is in use, otherwise before the
    // share button. At CW 760 that is 436 or 592 px.
    const int rightLimit = aiKeyActive ? layout.aiStatusArea.getX() : layout.shareButton.getX();
    layout.statusTextArea = { 0, layout.statusBar.getY(), juce::jmax (0, rightLimit - 10), 32 };
    // The audio menu belongs to the program's own devices.
    layout.audioStatusChip = { 8, s, context.application || context.deviceHolder ? 22 : 0, 20 };

    // 17. tool row
    layout.toolRow = { 10, layout.statusBar.getY() - 40, IW, 32 };
    // Read before the loop because the record button's label, and so its width, depends on it.
    layout.recordingShown = mainwindow::isRecording (processor);
    // Tries the fullest row first and keeps the first level that leaves 16 px between the left and
    // right groups. Level 3 stays if none fits. In a host there is no karaoke button, so PK
    // Effects is the left edge of the right group.
    for (int level = 0; level <= 3; ++level)
    {
        layoutToolRow (level, IW);
        const int rightEdge = context.application ? layout.karaokeButton.getX() : layout.pkEffectsButton.getX();
        if (rightEdge >= layout.tuneButton.getRight() + 16)
            break;
    }

    // 18. voice-colour row
    const int ty = layout.toolRow.getY();
    // Measured upwards from the window's bottom: the tool row starts at H - 72 and this row at H -
    // 134, which leaves 8 px between them.
    layout.voiceColourRow = { 10, ty - 62, IW, 54 };
    layout.voiceColourTab = { 18, ty - 56, 116, 19 };
    layout.pkVoiceFxTab = { 18, layout.voiceColourTab.getBottom() + 3, 116, 20 };
    // Six cells with five 6 px gaps. The last one runs to 8 px before the row's end and absorbs
    // the rounding: IW 745 gives five cells of 94 px and a last one of 99.
    const int x0 = 148, c = (IW - 176) / 6;
    for (int k = 0; k < 5; ++k)
        layout.voiceChoiceCells[(size_t) k] = { x0 + k * (c + 6), ty - 56, juce::jmax (0, c), 42 };
    const int x5 = x0 + 5 * (c + 6);
    layout.voiceChoiceCells[5] = { x5, ty - 56, juce::jmax (0, layout.voiceColourRow.getRight() - 8 - x5), 42 };
}

void LarimonAudioProcessorEditor::layoutToolRow (int n, int IW)
{
    juce::ignoreUnused (IW);
    // Higher levels shorten more: from 1 on Make video and Takes are 34 px wide, from 2 on Score
    // loses its label, and at 3 PK Effects does too. A retry at another level overwrites all the
    // buttons, so nothing is left over from the previous one.
    layout.toolRowLevel = n;
    layout.toolLabelsFull = n == 0;
    layout.scoreLabelShown = n < 2;
    layout.pkEffectsLabelShown = n < 3;
    const auto& row = layout.toolRow;
    const int y = row.getY() + 2;

    const int pkWidth = n < 3 ? textWidth (TRANS ("PK Effects"), 12.0f) + 38 : 34;
    layout.pkEffectsButton = { row.getRight() - pkWidth, y, pkWidth, 28 };
    layout.scoreButton = {};
    layout.karaokeButton = {};
    if (context.application)
    {
        const int scoreWidth = n < 2 ? textWidth (TRANS ("Score"), 12.0f) + 58 : 52;
        layout.scoreButton = { layout.pkEffectsButton.getX() - 10 - scoreWidth, y, scoreWidth, 28 };
        const int karaokeWidth = textWidth (TRANS ("Sing Karaoke"), 12.0f) + 38;
        layout.karaokeButton = { layout.scoreButton.getX() - karaokeWidth, y, karaokeWidth, 28 };
    }

    int x = row.getX();
    // Fills the row from the left, moving x past each button. The order of the calls is the order
    // on screen.
    auto place = [&] (Rect& r, int width) {
        r = { x, y, width, 28 };
        x += width;
    };
    place (layout.recordButton, textWidth (recordLabelForLayout(), 12.0f) + 38);
    place (layout.tracksButton, 40);
    place (layout.makeVideoButton, n > 0 ? 34 : textWidth (TRANS ("Make video"), 12.0f) + 38);
    place (layout.takesButton, n > 0 ? 34 : textWidth (TRANS ("Takes"), 12.0f) + 38);
    x += 10;
    place (layout.micSetupButton, textWidth (TRANS ("Mic Setup"), 12.0f) + 38);
    place (layout.eqButton, textWidth (TRANS ("EQ"), 12.0f) + 38);
    place (layout.tuneButton, textWidth (TRANS ("Tune"), 12.0f) + 38);
}

void LarimonAudioProcessorEditor::layoutKnobCard (int IW)
{
    // 19. knob card
    const bool shown = quickControlsPanel == nullptr || quickPanelKnobsOpen();
    // knobCard and its cells stay empty here, which later steps take as "knobs closed".
    if (! shown)
        return;

    const int y0 = layout.quickControlsArea.getBottom() + 4;
    // Takes up any extra height. At the normal height it comes out at exactly 136: with the panel,
    // no tabs and no prompt, H is 476, y0 is 198 and the voice-colour row is at 342, so 342 - 198
    // - 8 = 136.
    layout.knobCard = { 10, y0, IW, juce::jmax (136, layout.voiceColourRow.getY() - y0 - 8) };
    const int yi = y0 + 10, hi = layout.knobCard.getHeight() - 20;
    const float a = (float) (IW - 16);
    const int w1 = (int) (a * 0.23f), w2 = (int) (a * 0.44f);
    auto& g = layout.knobGroups;
    g[0] = { 10, yi, w1, hi };
    g[1] = { 18 + w1, yi, w2, hi };
    // The third group takes what the first two leave, including their rounding. IW 740 gives
    // widths of 166, 318 and 240 with two 8 px gaps.
    g[2] = { g[1].getX() + w2 + 8, yi, IW - w1 - w2 - 16, hi };
    const int my = yi + (hi - 104) / 2;
    layout.levelMeters[0] = { g[0].getRight() - 14, my, 8, 104 };
    layout.levelMeters[1] = { g[1].getRight() - 14, my, 8, 104 };

    // Splits a group into equal columns stored from index first. The spans passed below stop short
    // of the level meter, so no knob cell runs under it.
    auto cells = [&] (int first, int count, const Rect& group, int span) {
        const int w = span / count;
        for (int i = 0; i < count; ++i)
            layout.knobCells[(size_t) (first + i)] = { group.getX() + 3 + i * w, yi, w, hi };
    };
    cells (0, 2, g[0], layout.levelMeters[0].getX() - g[0].getX() - 6);
    cells (2, 4, g[1], layout.levelMeters[1].getX() - g[1].getX() - 6);
    cells (6, 3, g[2], g[2].getWidth() - 6);

    for (int j = 0; j < 9; ++j)
    {
        const auto& c = layout.knobCells[(size_t) j];
        // 44 px of the cell are reserved: 21 above the knob and, below it, a 4 px gap and the 19
        // px value label. The knob takes what is left, between 46 and 72 px.
        const int s = juce::jlimit (46, 72, juce::jmin (c.getHeight() - 44, c.getWidth() - 6));
        const int ky = c.getY() + (c.getHeight() - 44 - s) / 2 + 21;
        if (auto* knob = knobSlider (j))
            knob->setBounds (c.getCentreX() - s / 2, ky, s, s);
        const int lw = juce::jmin (c.getWidth() - 6, 58);
        layout.knobValueLabels[(size_t) j] = { c.getCentreX() - lw / 2, ky + s + 4, lw, 19 };
    }
    // A value being edited during a resize keeps its text field on the label, slightly larger on
    // every side.
    if (editingKnob >= 0 && editingKnob < 9)
    {
        const auto& label = layout.knobValueLabels[(size_t) editingKnob];
        knobEditor().setBounds (label.getX() - 2, label.getY() - 1, juce::jmax (0, label.getWidth() + 4),
                                   juce::jmax (0, label.getHeight() + 2));
    }
}

void LarimonAudioProcessorEditor::layoutLevelAdvice()
{
    // 20. level advice chip, centred on the border between Music and Mic
    layout.levelAdviceChip = {};
    if (quickControlsPanel == nullptr)
        return;
    const auto& area = layout.quickControlsArea;
    if (inputs.levelAdviceShown && ! area.isEmpty())
    {
        // Both wordings are measured, with the placeholder still in them, and the wider one
        // counts. The chip therefore keeps its size when the advice changes between too loud and
        // too quiet.
        const int w = juce::jmax (textWidth (TRANS ("Voice too loud: needs %db% dB"), 10.5f),
                                  textWidth (TRANS ("Voice too quiet: needs %db% dB"), 10.5f)) + 29;
        const bool card = ! layout.knobCard.isEmpty();
        // With the knobs open, the border is the right edge of knob cell 0. With them closed, it
        // comes from the panel's card at position 1, whose bounds are relative to the panel, hence
        // the added area.getX().
        int centre = layout.knobCells[0].getRight();
        if (! card)
            for (int kind = 0; kind < 6; ++kind)
                if (QuickControlsPanel::positionOf (kind) == 1) // Mic: its slot starts 4 px past the gap's middle
                    centre = area.getX() + quickControlsPanel->getCardBounds (kind).getX() - 4;
        Rect chip { centre - w / 2, area.getBottom() - (card ? 5 : 7), w, 18 };
        const auto& handle = layout.quickControlsHandle;
        // If the chip would touch the handle or come within 6 px of it sideways, it moves to the
        // handle's left.
        if (chip.getRight() > handle.getX() - 6 && chip.getX() < handle.getRight() + 6
            && chip.getY() < handle.getBottom() && handle.getY() < chip.getBottom())
            chip.setX (handle.getX() - w - 6);
        layout.levelAdviceChip = chip;
    }

    // 21. what the panel keeps clear
    quickControlsPanel->passThroughAreas.clearQuick();
    for (auto r : { layout.quickControlsHandle, layout.levelAdviceChip })
        if (! r.isEmpty())
            quickControlsPanel->passThroughAreas.add (r - area.getPosition());
}

void LarimonAudioProcessorEditor::layoutChildren (int W, int H, int T)
{
    // 22. Livestream page, assistant panel
    if (livePage != nullptr && ! livePage->isDetached())
    {
        // The page starts below the prompt card if there is one and ends at the status bar. A
        // detached page is left alone.
        const int top = layout.promptCard.isEmpty() ? T : layout.promptCard.getBottom() + 3;
        livePage->setBounds (0, top, W, juce::jmax (0, layout.statusBar.getY() - top));
        if (liveTabActive)
            livePage->toFront (false);
        if (liveResizeBorder != nullptr)
        {
            // Covers the whole window and is raised after the page, so its edges stay above the
            // page. Passing false to toFront leaves the keyboard focus where it is.
            liveResizeBorder->setBounds (0, 0, W, H);
            if (liveTabActive)
                liveResizeBorder->toFront (false);
        }
    }
    layoutAssistantPanel();
}

//==================================================================== page tabs and size

bool LarimonAudioProcessorEditor::isLivestreamTabOffered() const
{
    // An existing page keeps its tab even if the server switches the feature off meanwhile; the
    // switch is consulted only while there is no page.
    return makeLivePage.load() != nullptr && context.application && getLivestreamAvailability().available
           && (livePage != nullptr || ! livestreamTurnedOffByServer());
}

void LarimonAudioProcessorEditor::updateSizeLimits()
{
    auto* constrainer = getConstrainer();
    if (constrainer == nullptr)
        return;
    if (liveTabActive)
    {
        // The Livestream page can be resized in both directions.
        constrainer->setSizeLimits (760, 600, 3840, 2400);
        return;
    }
    const bool docked = inputs.assistantVisible && inputs.assistantWidened;
    const int h = juce::jmax (0, contentHeight);
    // Equal minimum and maximum heights let the user change the width alone. A docked assistant
    // adds its 360 px to both width limits. contentHeight must be current before this call.
    constrainer->setSizeLimits (docked ? 1120 : 760, h, docked ? 1800 : 1440, h);
}

int LarimonAudioProcessorEditor::computeContentHeight()
{
    // The base height differs by 20 px because the quick controls area is 82 px high with the
    // panel and 62 without. 136 is the knob card's minimum and 36 the tab bar, so panel, open
    // knobs and tabs make 512.
    int h = quickControlsPanel != nullptr ? 340 : 320;
    if (quickControlsPanel == nullptr || quickPanelKnobsOpen())
        h += 136;
    if (isLivestreamTabOffered())
        h += 36;
    lastPromptHeight = 0;
    if (inputs.promptKind != 0)
    {
        const bool docked = inputs.assistantVisible && inputs.assistantWidened;
        // Remembered so that resized() can tell when a new width has changed the card's height.
        lastPromptHeight = promptCardHeight (getWidth() - (docked ? 360 : 0));
        h += lastPromptHeight + 8;
    }
    return h;
}

void LarimonAudioProcessorEditor::updateWindowSize()
{
    // The limits are built from this height, so it is computed first.
    contentHeight = computeContentHeight();
    updateSizeLimits();
    if (liveTabActive)
    {
        resized();
        return;
    }
    const bool docked = inputs.assistantVisible && inputs.assistantWidened;
    // A window this large keeps its size, and the knob card takes the spare height. Otherwise the
    // height follows the content: setSize triggers resized() when the size changes, and the last
    // branch calls it directly because the size is already right.
    if (getHeight() >= 640 && getWidth() - (docked ? 360 : 0) > 960)
        resized();
    else if (getHeight() != contentHeight)
        setSize (getWidth(), contentHeight);
    else
        resized();
}

void LarimonAudioProcessorEditor::updatePromptHeightLater()
{
    // The editor may be deleted before the message runs, in which case the SafePointer gives null.
    // The height is compared again because several calls can be queued: the first one updates
    // lastPromptHeight and the rest then do nothing.
    juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<LarimonAudioProcessorEditor> (this)] {
        auto* e = weak.getComponent();
        if (e == nullptr || e->inputs.promptKind == 0)
            return;
        const bool docked = e->inputs.assistantVisible && e->inputs.assistantWidened;
        if (e->promptCardHeight (e->getWidth() - (docked ? 360 : 0)) != e->lastPromptHeight)
            e->updateWindowSize();
    });
}

bool mainwindow::livestreamOffByServer()
{
    return livestreamTurnedOffByServer();
}
