/*
 * Lays out the sound pad panel, maps mouse positions to actions and decides when to repaint.
 * updateLayout turns the size, the tab and the pad list into stored rectangles; targetAt reads
 * them back to name what lies under a point, and mouseDown acts on that answer. Content rectangles
 * are kept unscrolled, relative to the top left of contentArea, while the tabs and the bottom bar
 * use panel coordinates. A change of tab, size or pads must therefore go through updateLayout
 * before the next hit test. A timer watches playback, hotkey and download state and repaints as
 * needed.
 */
#include "sfx/ui/SoundEffectsPanel.h"
#include "sfx/ui/PanelDrawing.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "dsp/ParamIDs.h"
#include "platform/WindowUtilities.h"
#include "quick/QuickActions.h"
#include "sfx/PkLibrary.h"

#include <cmath>

namespace
{
const char* const tabLabels[4] = { NEEDS_TRANS ("Pads"), NEEDS_TRANS ("Library"), NEEDS_TRANS ("My sounds"),
                                   NEEDS_TRANS ("Manage") };
const char* const manageLabels[4] = { NEEDS_TRANS ("Add from computer"), NEEDS_TRANS ("Add from library"),
                                      NEEDS_TRANS ("Restore defaults"), NEEDS_TRANS ("Shortcut options") };
const char* const stopAllLabel = NEEDS_TRANS ("Stop all");

bool isLibrarySource (const juce::String& source) { return source.startsWith ("lib:"); }

// Halves to even, as the wheel's step is rounded.
int roundHalfEven (double v) { return (int) std::nearbyint (v); }
} // namespace

SoundEffectsPanel::SoundEffectsPanel (LarimonAudioProcessor& p, ModernLookAndFeel& l, StudioModal& m)
    : processor (p), quickActions (*p.quickActions), lookAndFeel (l), modal (m)
{
    volumeSlider.setTooltip (TRANS ("Sound pad volume"));
    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addAndMakeVisible (volumeSlider);
    volumeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameters, ParamIDs::SFX_VOLUME, volumeSlider);
    // The stored tab is clamped because it indexes four-element arrays such as tabRects.
    tab = juce::jlimit (0, 3, quickActions.fxTab);
    quickActions.addChangeListener (this);
    auto& library = quickActions.getLibrary();
    if (! library.hasFetchedCatalog())
        library.refreshCatalog();
    // A 33 ms period gives about 30 steps a second, enough for moving progress displays.
    startTimer (33);
}

SoundEffectsPanel::~SoundEffectsPanel()
{
    // The timer and the listener go first, so neither calls into a panel that is being torn down.
    // The attachment refers to volumeSlider and has to go before it.
    stopTimer();
    quickActions.removeChangeListener (this);
    fileChooser.reset();
    volumeAttachment.reset();
}

void SoundEffectsPanel::setTab (int newTab)
{
    newTab = juce::jlimit (0, 3, newTab);
    // Choosing the current tab again changes nothing, so its scroll position is kept.
    if (newTab == tab)
        return;
    tab = newTab;
    scrollY = 0;
    // Hover indices mean different things on different tabs, so the old pair can't be carried
    // over.
    hoverKind = 0, hoverIndex = -1;
    // Saves only on a real difference; opening the panel on the stored tab writes nothing.
    if (quickActions.fxTab != tab)
    {
        quickActions.fxTab = tab;
        quickActions.save();
    }
    updateLayout();
}

// Returns indices into quickActions.pads, not positions on screen. With pads from library, file,
// library and file, My sounds gets {1, 3}. Pads and Manage get every index, the Library tab none.
std::vector<int> SoundEffectsPanel::padsForTab (int forTab) const
{
    std::vector<int> result;
    if (forTab == libraryTab)
        return result;
    for (int i = 0; i < (int) quickActions.pads.size(); ++i)
        if (forTab != mySoundsTab || ! isLibrarySource (quickActions.pads[(size_t) i].source))
            result.push_back (i);
    return result;
}

// The width a tab needs to show its label in full: the text plus 70, or plus 110 for Manage.
// updateLayout compares it with the equal share to decide on compression.
int SoundEffectsPanel::tabNaturalWidth (int forTab) const
{
    const juce::Font font (12.5f, juce::Font::bold);
    return sfxpanel::ceilWidth (tabLabel (forTab), font) + 70 + (forTab == manageTab ? 40 : 0);
}

juce::String SoundEffectsPanel::tabLabel (int forTab) { return TRANS (tabLabels[juce::jlimit (0, 3, forTab)]); }

juce::String SoundEffectsPanel::manageButtonLabel (int button) { return TRANS (manageLabels[juce::jlimit (0, 3, button)]); }

void SoundEffectsPanel::resized() { updateLayout(); }

// Rebuilds all rectangles from scratch and ends with a repaint, so callers need not ask for one.
// shownPads is refreshed here too, and targetAt and paint pair it with the rectangles by position.
void SoundEffectsPanel::updateLayout()
{
    const int w = getWidth(), h = getHeight();
    // Without a usable size the previous layout stays as it was.
    if (w < 1 || h < 1)
        return;
    const int padCount = (int) quickActions.pads.size();
    shownPads = padsForTab (tab);
    // The limit counts all pads, not just those shown, so My sounds can lose its add tile while it
    // lists few pads.
    showAddTile = (tab == padsTab || tab == mySoundsTab) && padCount <= QuickActions::maxPads - 1;

    // Tabs.
    int widest = 0;
    for (int t = 0; t < 4; ++t)
        widest = juce::jmax (widest, tabNaturalWidth (t));
    // Three gaps of 5 make the 15. A width of 415 gives four tabs of 100.
    const int u = (w - 15) / 4;
    tabsCompressed = u < widest;
    // 147 is the three gaps plus 44 for each of the other three tabs, so giving the selected tab
    // its natural width never squeezes the others below 44.
    selectedTabFull = ! tabsCompressed || tabNaturalWidth (tab) <= w - 147;
    int widths[3] = { u, u, u };
    if (tabsCompressed && selectedTabFull)
    {
        const int natural = tabNaturalWidth (tab);
        // With w = 400 and a natural width of 160, the other tabs get (400 - 160 - 15) / 3 = 75.
        const int others = (w - natural - 15) / 3;
        for (int t = 0; t < 3; ++t)
            widths[t] = t == tab ? natural : others;
    }
    tabRects[0] = { 0, 0, widths[0], 30 };
    tabRects[1] = { widths[0] + 5, 0, widths[1], 30 };
    tabRects[2] = { widths[0] + widths[1] + 10, 0, widths[2], 30 };
    // The last tab takes what is left, which absorbs the rounding and also gives Manage its
    // natural width when it is selected. For w = 418 the first three are 100 wide and the last is
    // 103, ending exactly at the right edge.
    const int lastX = widths[0] + widths[1] + widths[2] + 15;
    tabRects[3] = { lastX, 0, w - lastX, 30 };

    // Bottom bar.
    bottomBar = { 0, h - 26, w, 26 };
    // Measured from the translated text, so the button grows with the language.
    const int stopWidth = sfxpanel::ceilWidth (TRANS (stopAllLabel), juce::Font (11.5f, juce::Font::bold)) + 32;
    stopAllArea = { bottomBar.getRight() - stopWidth, bottomBar.getY() + 2, stopWidth, 22 };
    speakerIconArea = { bottomBar.getX() + 2, bottomBar.getY() + bottomBar.getHeight() / 2 - 7, 14, 14 };
    // The slider takes the room between the icon and the button, held between 40 and 200 pixels.
    volumeSlider.setBounds (speakerIconArea.getRight() + 6, bottomBar.getY() + bottomBar.getHeight() / 2 - 8,
                            juce::jmax (40, juce::jmin (200, stopAllArea.getX() - speakerIconArea.getX() - 14 - 16)), 16);

    // Starts 10 below the tabs and ends 8 above the bottom bar. At h = 300 the bar begins at 274
    // and the content runs from 40 to 266.
    contentArea = { 0, 40, w, juce::jmax (0, bottomBar.getY() - 48) };

    tileRects.clear();
    manageRowRects.clear();
    libraryGroups.clear();
    libraryRowIds.clear();
    libraryRowRects.clear();
    manageButtonRects = {};
    // paint draws emptyText whatever the tab, so a text left from the previous tab would show up
    // on this one.
    emptyText = {};
    emptyTextArea = {};
    int height = 0;

    if (tab == libraryTab)
    {
        layoutLibrary (w, height);
    }
    else if (tab == manageTab)
    {
        const juce::Font font (12.0f, juce::Font::bold);
        int x = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int bw = juce::jmin (w, sfxpanel::ceilWidth (manageButtonLabel (i), font) + 42);
            // Wraps a button that doesn't fit. The x > 0 test keeps the first button of a line in
            // place, and the cap on bw makes sure that one fits. With w = 400 and buttons 150
            // wide, the third would end at 462 and moves to the second line.
            if (x > 0 && x + bw > w)
                x = 0, height += 34;
            manageButtonRects[(size_t) i] = { x, height, bw, 28 };
            x += bw + 6;
        }
        // Button height 28 plus a gap of 10 before the rows.
        height += 38;
        compactRows = w < 430;
        for (size_t i = 0; i < shownPads.size(); ++i)
        {
            manageRowRects.push_back ({ 0, height, w, 44 });
            height += 48;
        }
        if (shownPads.empty())
        {
            emptyText = TRANS ("No pads yet - add a library sound or a file from this computer");
            emptyTextArea = { 0, height, w, 40 };
            height += 40;
        }
    }
    else
    {
        const int n = (int) shownPads.size() + (showAddTile ? 1 : 0);
        // A column needs 118 pixels plus a gap of 8, and the added 8 stands for the gap the last
        // column lacks. So w = 370 gives three columns and 369 gives two.
        int columns = (w + 8) / 126;
        singleColumn = columns < 2;
        if (singleColumn)
            columns = 1;
        const int tileHeight = singleColumn ? 42 : 74;
        const int tileWidth = (w - 8 * columns + 8) / columns;
        for (int i = 0; i < n; ++i)
        {
            const int col = i % columns, row = i / columns;
            const int x = col * (tileWidth + 8);
            // The last column runs to the right edge to take up the division's remainder: at w =
            // 372 the tiles are 118, 118 and 120 wide.
            tileRects.push_back ({ x, row * (tileHeight + 8), col == columns - 1 ? w - x : tileWidth, tileHeight });
        }
        // Rounds up, so seven tiles in three columns make three rows. With no tiles there are no
        // rows, and the jmax below keeps the height at 0 instead of -8.
        const int rows = (n + columns - 1) / columns;
        height = tileHeight * rows + 8 * juce::jmax (0, rows - 1);
        if (tab == mySoundsTab && shownPads.empty())
        {
            emptyText = TRANS ("Drop WAV, MP3, FLAC or OGG files here, or click Add sound");
            // The hint sits to the right of the add tile if there are at least three columns.
            // Otherwise, or when no tile exists because the pads are full, it goes below and adds
            // to the height.
            if ((singleColumn || columns < 3) || tileRects.empty())
            {
                emptyTextArea = { 0, height + 6, w, 34 };
                height += 40;
            }
            else
            {
                const auto t0 = tileRects.front();
                emptyTextArea = { t0.getRight() + 14, t0.getY(), w - t0.getWidth() - t0.getX() - 14, t0.getHeight() };
            }
        }
    }

    contentHeight = height;
    // Content may have shrunk or the view grown, so the old offset is pulled back into range.
    scrollY = juce::jlimit (0, juce::jmax (0, height - contentArea.getHeight()), scrollY);
    repaint();
}

// Kinds: 0 nothing, 1 tab, 2 pad tile, 3 its three-dot box, 4 add tile, 5 to 7 parts of a Manage
// row, 8 Manage button, 9 stop all, 10 library row, 11 its three-dot box, 12 group download, 13
// group menu. For 2, 3 and 5 to 7 the index is a pad index, for 10 and 11 a row position.
// mouseDown and the painting code use the same numbers.
SoundEffectsPanel::Target SoundEffectsPanel::targetAt (int x, int y) const
{
    const juce::Point<int> point (x, y);
    for (int t = 0; t < 4; ++t)
        if (tabRects[(size_t) t].contains (point))
            return { 1, t };
    if (stopAllArea.contains (point))
        return { 9, -1 };
    // Rejects points outside the view first, since a scrolled rectangle may lie beneath the tabs
    // or the bottom bar.
    if (! contentArea.contains (point))
        return {};
    // Into content coordinates: with contentArea at y = 40 and scrollY = 100, a mouse y of 60
    // becomes 120.
    const juce::Point<int> c (x - contentArea.getX(), y + scrollY - contentArea.getY());

    // The three-dot box of a tile in either layout.
    const auto inMoreButton = [this, c] (juce::Rectangle<int> r) {
        if (c.x < r.getRight() - 22 || c.x >= r.getRight() - 5)
            return false;
        if (singleColumn)
            return c.y >= r.getCentreY() - 7 && c.y < r.getCentreY() + 7;
        return c.y >= r.getY() + 5 && c.y < r.getY() + 19;
    };

    if (tab == libraryTab)
    {
        for (size_t g = 0; g < libraryGroups.size(); ++g)
        {
            if (libraryGroups[g].downloadButton.contains (c))
                return { 12, (int) g };
            if (libraryGroups[g].menuButton.contains (c))
                return { 13, (int) g };
        }
        for (size_t i = 0; i < libraryRowRects.size(); ++i)
            if (libraryRowRects[i].contains (c))
                return { inMoreButton (libraryRowRects[i]) ? 11 : 10, (int) i };
        return {};
    }
    if (tab == manageTab)
    {
        for (int i = 0; i < 4; ++i)
            if (manageButtonRects[(size_t) i].contains (c))
                return { 8, i };
        for (size_t i = 0; i < manageRowRects.size() && i < shownPads.size(); ++i)
        {
            const auto r = manageRowRects[i];
            if (! r.contains (c))
                continue;
            // The right 32 pixels remove the pad, the 32 before them open its menu, and the rest
            // plays it. In a row 400 wide the borders are at 336 and 368.
            const int kind = c.x >= r.getRight() - 32 ? 7 : c.x < r.getRight() - 64 ? 5 : 6;
            return { kind, shownPads[i] };
        }
        return {};
    }
    for (size_t i = 0; i < tileRects.size(); ++i)
    {
        if (! tileRects[i].contains (c))
            continue;
        // The tile after the last pad is the add tile.
        if (i >= shownPads.size())
            return { 4, -1 };
        return { inMoreButton (tileRects[i]) ? 3 : 2, shownPads[i] };
    }
    return {};
}

bool SoundEffectsPanel::numberKeysActive() const
{
    if (tab == manageTab || ! isShowing() || ! mirel::platform::foregroundIsOurs())
        return false;
    const auto* peer = getPeer();
    if (peer == nullptr || ! peer->isFocused())
        return false;
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) == nullptr;
}

bool SoundEffectsPanel::padPlaying (int padIndex) const
{
    // The range test comes first, so the engine is not asked about indices outside 0 to 19. A
    // progress of 0 already counts as playing.
    return juce::isPositiveAndBelow (padIndex, 20) && processor.sfxEngine.getSlotProgress (padIndex) >= 0.0f;
}

bool SoundEffectsPanel::padHotkeyFailed (int padIndex) const
{
    return quickActions.failedSlots.count (QuickActions::firstPadSlot + padIndex) > 0;
}

// Goes through all engine slots, not just those of the pads.
bool SoundEffectsPanel::anySlotPlaying() const
{
    for (int slot = 0; slot < SfxEngine::numSlots; ++slot)
        if (processor.sfxEngine.getSlotProgress (slot) >= 0.0f)
            return true;
    return false;
}

// Condenses what the tiles show into one number. A pad adds 3 when idle, 7 when playing, 14 when
// its hotkey failed and 18 for both, so the four states stay distinct. Unsigned arithmetic makes
// the overflow well defined.
int SoundEffectsPanel::stateHashNow() const
{
    const auto count = (std::uint32_t) quickActions.pads.size();
    std::uint32_t hash = count * 2654435761u;
    for (std::uint32_t i = 0; i < count; ++i)
        hash = hash * 31u + (padPlaying ((int) i) ? 4u : 0u) + (padHotkeyFailed ((int) i) ? 14u : 3u);
    return (int) hash;
}

void SoundEffectsPanel::timerCallback()
{
    const int hash = stateHashNow();
    const bool keys = numberKeysActive();
    // While something plays, each tick repaints everything because the progress moves. Otherwise a
    // full repaint needs a changed hash or a change in whether number keys work.
    if (anySlotPlaying() || hash != stateHash || keys != numberKeysShown)
    {
        stateHash = hash;
        numberKeysShown = keys;
        repaint();
        return;
    }
    repaintChangedDownloadButtons();
}

void SoundEffectsPanel::repaintChangedDownloadButtons()
{
    const auto& library = quickActions.getLibrary();
    // Replaces the old map at the end, so groups no longer downloading drop out and a later
    // download of the same group repaints on its first tick.
    std::map<juce::String, juce::String> shown;
    for (const auto& group : libraryGroups)
    {
        if (! library.isDownloading (group.groupId) || group.downloadButton.isEmpty())
            continue;
        // Only the button's text and bar move; they change with the whole percent.
        auto text = libraryButtonText (group.groupId);
        const auto before = downloadButtonTexts.find (group.groupId);
        if (before == downloadButtonTexts.end() || before->second != text)
            repaint (group.downloadButton.translated (contentArea.getX(), contentArea.getY() - scrollY)
                         .getIntersection (contentArea));
        shown[group.groupId] = std::move (text);
    }
    downloadButtonTexts = std::move (shown);
}

// A new layout and not just a repaint, since the number of pads may have changed.
void SoundEffectsPanel::changeListenerCallback (juce::ChangeBroadcaster*) { updateLayout(); }

void SoundEffectsPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto target = targetAt (e.x, e.y);
    // Moves within one target cost no repaint.
    if (target == getHover())
        return;
    hoverKind = target.kind, hoverIndex = target.index;
    setMouseCursor (target.kind != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void SoundEffectsPanel::mouseExit (const juce::MouseEvent&)
{
    hoverKind = 0, hoverIndex = -1;
    repaint();
}

void SoundEffectsPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int view = contentArea.getHeight();
    if (contentHeight <= view || ! contentArea.contains (e.getPosition()))
        return;
    // A positive delta scrolls towards the top; 0.1 moves 22 pixels. The early return above
    // guarantees a positive upper limit.
    scrollY = juce::jlimit (0, contentHeight - view, scrollY - roundHalfEven (wheel.deltaY * 220.0));
    // The content moved under a still pointer, so the hover is worked out again without waiting
    // for a mouse move.
    const auto target = targetAt (e.x, e.y);
    hoverKind = target.kind, hoverIndex = target.index;
    repaint();
}

void SoundEffectsPanel::mouseDown (const juce::MouseEvent& e)
{
    // Asks the top-level window to take the keyboard focus, because numberKeysActive refuses while
    // a text editor holds it.
    if (auto* top = getTopLevelComponent())
        top->grabKeyboardFocus();
    const bool left = ! e.mods.isRightButtonDown();
    const auto target = targetAt (e.x, e.y);
    auto& library = quickActions.getLibrary();
    switch (target.kind)
    {
        case 1: setTab (target.index); break;
        case 2:
        case 5:
            if (left)
                quickActions.triggerPad (target.index);
            else
                showPadMenu (target.index);
            break;
        case 3:
        case 6: showPadMenu (target.index); break;
        case 4:
            if (tab == mySoundsTab)
                chooseSoundFile (-1);
            else
                showAddSoundMenu();
            break;
        case 7: confirmRemovePad (target.index); break;
        case 8:
            // With all pads taken, a click on the first button matches none of these branches and
            // does nothing.
            if (target.index == 0 && (int) quickActions.pads.size() < QuickActions::maxPads)
                chooseSoundFile (-1);
            else if (target.index == 1)
                setTab (libraryTab);
            else if (target.index == 2)
                confirmRestoreDefaults();
            else if (target.index == 3)
                showShortcutOptions();
            break;
        case 9: processor.sfxEngine.stopAll(); break;
        case 10:
        case 11:
            if (juce::isPositiveAndBelow (target.index, (int) libraryRowIds.size()))
            {
                // A copy, so the id outlives a relayout, which clears libraryRowIds.
                const auto id = libraryRowIds[(size_t) target.index];
                if (target.kind == 11 || ! left)
                    showSoundMenu (id);
                else if (library.isAvailable (id))
                    quickActions.playLibrarySound (id);
                else if (const auto* item = library.findItem (id))
                    library.downloadGroup (item->group);
            }
            break;
        case 12:
            if (juce::isPositiveAndBelow (target.index, (int) libraryGroups.size()))
            {
                // A reference into libraryGroups, which updateLayout clears, so it must not be
                // used after that call.
                const auto& group = libraryGroups[(size_t) target.index].groupId;
                if (library.isDownloading (group))
                    library.cancelDownload (group);
                else
                    library.downloadGroup (group);
                updateLayout();
            }
            break;
        case 13: showGroupMenu (target.index); break;
        default:
            // A right click on empty space opens the shortcut options.
            if (! left)
                showShortcutOptions();
            break;
    }
    repaint();
}

