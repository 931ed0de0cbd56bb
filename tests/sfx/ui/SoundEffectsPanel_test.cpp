// The sound pads panel on a real processor and its quick controls (the test process's private
// home): layout of each tab, hit targets, the mouse and wheel, the repaint timer and the texts of
// tiles and Manage rows.

#include "SoundEffectsPanelFixture.h"

#include "ScopedEnvironmentVariable.h"

#include "GlobalHotkeys.h"


// Checks the panel by setting up state, laying it out and reading back plain values such as
// rectangles, targets and strings. Pads come from setPadCount or addFilePad, layOut gives the
// panel a size, and a query or simulated mouse event follows. Tile and Manage rectangles are in
// content coordinates, so tests pass them through onScreen before aiming at them, while the tabs
// and Stop all are already in panel coordinates. A click's effect on sound is read from the
// engine's slot progress after runEngine, where a negative value means silent. The SoundTileRules
// tests need no panel and check free functions and a static one.
TEST_F (SoundEffectsPanelTest, ConstructionFetchesTheCatalogueOnceAndTakesTheStoredTab)
{
    EXPECT_TRUE (quick().getLibrary().hasFetchedCatalog());
    EXPECT_EQ (panel->getTab(), SoundEffectsPanel::padsTab);
    // A stored tab outside 0 to 3 is pulled to the nearest end instead of being dropped: 7 becomes
    // 3 and -4 becomes 0.
    for (const auto& [stored, expected] : { std::pair { 2, 2 }, { 7, 3 }, { -4, 0 } })
    {
        quick().fxTab = stored;
        SoundEffectsPanel other (*processor, lookAndFeel, *modal);
        EXPECT_EQ (other.getTab(), expected) << stored;
    }
}

TEST_F (SoundEffectsPanelTest, PadGridByWidth)
{
    setPadCount (8);
    // A column needs at least 118 px plus an 8 px gap, so two columns start at 2 * 118 + 8 = 244
    // and three at 3 * 118 + 16 = 370. The cases sit on both sides of each limit. At 369 px two
    // columns share the spare width: (369 - 8) / 2 = 180.
    const struct
    {
        int width;
        bool single;
        int columns, tileWidth, tileHeight;
    } cases[] = {
        { 243, true, 1, 243, 42 },  { 244, false, 2, 118, 74 }, { 369, false, 2, 180, 74 },
        { 370, false, 3, 118, 74 }, { 1000, false, 8, 118, 74 },
    };
    for (const auto& c : cases)
    {
        layOut (c.width);
        SCOPED_TRACE (c.width);
        EXPECT_EQ (panel->isSingleColumn(), c.single);
        const auto& tiles = panel->getTileRects();
        ASSERT_EQ (tiles.size(), 9u); // eight pads and the Add tile
        EXPECT_TRUE (panel->hasAddTile());
        // A single column spans the panel exactly; in a grid the division is rounded down, so the
        // first tile has the plain width.
        EXPECT_EQ (tiles[0], Rect (0, 0, c.columns == 1 ? c.width : c.tileWidth, c.tileHeight));
        if (c.columns > 1)
        {
            // At 369 px the second column starts at 188 and runs to 369, which makes it 181 px
            // wide, one more than the first. Without this a thin strip would stay empty at the
            // right.
            const auto& last = tiles[(size_t) c.columns - 1];
            EXPECT_EQ (last.getX(), (c.columns - 1) * (c.tileWidth + 8));
            EXPECT_EQ (last.getRight(), c.width); // the last column takes what is left
        }
        // The tile at index columns is the first one of the second row. The modulo keeps the index
        // inside the nine tiles.
        const auto& below = tiles[(size_t) c.columns % 9];
        if (c.columns < 9)
        {
            EXPECT_EQ (below.getY(), c.tileHeight + 8);
        }
        // Rounds the row count up, and gaps count only between rows. Nine tiles in three columns
        // give 3 rows and 3 * 74 + 16 = 238 px.
        const int rows = (9 + c.columns - 1) / c.columns;
        EXPECT_EQ (panel->getContentHeight(), rows * c.tileHeight + 8 * (rows - 1));
    }
    // Still the 1000 px layout from the last case. The content starts at 40, below the 30 px tabs,
    // and is 326 px high, so 34 px remain under it in the 400 px panel.
    EXPECT_EQ (panel->getContentArea(), Rect (0, 40, 1000, 400 - 26 - 48));
}

TEST_F (SoundEffectsPanelTest, SixteenPadsLeaveNoAddTile)
{
    setPadCount (16);
    layOut (640);
    EXPECT_FALSE (panel->hasAddTile());
    EXPECT_EQ (panel->getTileRects().size(), 16u);
    // The limit of 16 counts all pads, not the ones this tab shows. With no file pads and no room
    // for another, the tab has no tiles at all.
    panel->setTab (SoundEffectsPanel::mySoundsTab);
    EXPECT_FALSE (panel->hasAddTile());
    EXPECT_TRUE (panel->getTileRects().empty());
    // One pad fewer brings the Add tile back without another layOut call, so the rectangles must
    // follow a change of the pad list by themselves.
    setPadCount (15);
    EXPECT_TRUE (panel->hasAddTile());
    EXPECT_EQ (panel->getTileRects().size(), 1u);
}

TEST_F (SoundEffectsPanelTest, MySoundsWithoutFilesShowsTheHintBelowOrBesideTheAddTile)
{
    setPadCount (3);
    panel->setTab (SoundEffectsPanel::mySoundsTab);
    const char* hint = "Drop WAV, MP3, FLAC or OGG files here, or click Add sound";

    layOut (300); // two columns: below
    ASSERT_EQ (panel->getTileRects().size(), 1u);
    EXPECT_EQ (panel->getEmptyText(), hint);
    // The hint starts 6 px under the 74 px tile and is 34 px high, so the content ends at 74 + 40
    // = 114.
    EXPECT_EQ (panel->getEmptyTextArea(), Rect (0, 74 + 6, 300, 34));
    EXPECT_EQ (panel->getContentHeight(), 74 + 40);

    layOut (200); // one column: below the 42 px row
    EXPECT_EQ (panel->getEmptyTextArea(), Rect (0, 42 + 6, 200, 34));

    layOut (400); // three columns: beside
    const auto tile = panel->getTileRects()[0];
    // Three columns in 400 px give a tile of (400 - 16) / 3 = 128 px. The hint then starts at 142
    // and takes the remaining 258 px, and the content stays one tile high.
    EXPECT_EQ (panel->getEmptyTextArea(), Rect (tile.getRight() + 14, 0, 400 - tile.getWidth() - 14, 74));
    EXPECT_EQ (panel->getContentHeight(), 74);

    addFilePad ("boom.wav");
    EXPECT_TRUE (panel->getEmptyText().isEmpty());
    // Shown pads are indices into the full pad list, not positions on this tab: the file was added
    // after three other pads, so it is 3.
    EXPECT_EQ (panel->getShownPads(), std::vector<int> { 3 });
}

TEST_F (SoundEffectsPanelTest, TabsShareTheWidthUntilALabelDoesNotFit)
{
    setPadCount (2);
    // Recomputes the tab rules for one width and compares them with the panel. It expects the
    // language and the selected tab to be set beforehand, since natural widths depend on the label
    // text.
    const auto check = [&] (int width, const char* language) {
        SCOPED_TRACE (juce::String (width) + " " + language);
        layOut (width);
        const auto& tabs = panel->getTabRects();
        // An equal share after three 5 px gaps. One label wider than this compresses all four
        // tabs, not just its own.
        const int u = (width - 15) / 4;
        int widest = 0;
        for (int t = 0; t < 4; ++t)
            widest = juce::jmax (widest, panel->tabNaturalWidth (t));
        EXPECT_EQ (panel->areTabsCompressed(), u < widest);
        const int natural = panel->tabNaturalWidth (panel->getTab());
        EXPECT_EQ (panel->isSelectedTabFull(), ! panel->areTabsCompressed() || natural <= width - 147);
        for (int t = 0; t < 4; ++t)
        {
            EXPECT_EQ (tabs[(size_t) t].getY(), 0);
            EXPECT_EQ (tabs[(size_t) t].getHeight(), 30);
            if (t > 0)
            {
                EXPECT_EQ (tabs[(size_t) t].getX(), tabs[(size_t) t - 1].getRight() + 5);
            }
        }
        // The last tab absorbs the rounding: at 500 px three tabs take 121 and the last one 122.
        // That is why the width loops below stop at t < 3.
        EXPECT_EQ (tabs[3].getRight(), width);
        if (panel->areTabsCompressed() && panel->isSelectedTabFull())
        {
            // When compressed, the selected tab gets its natural width and the others split what
            // is left. If even that does not fit, the tabs fall back to equal shares and no label
            // is shown.
            EXPECT_EQ (tabs[(size_t) panel->getTab()].getWidth(), natural);
            for (int t = 0; t < 3; ++t)
            {
                if (t != panel->getTab())
                {
                    EXPECT_EQ (tabs[(size_t) t].getWidth(), (width - natural - 15) / 3);
                }
            }
        }
        else
        {
            for (int t = 0; t < 3; ++t)
            {
                EXPECT_EQ (tabs[(size_t) t].getWidth(), u);
            }
        }
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ (panel->tabShowsLabel (t),
                       ! panel->areTabsCompressed() || (t == panel->getTab() && panel->isSelectedTabFull()));
    };

    layOut (1000);
    EXPECT_FALSE (panel->areTabsCompressed());
    EXPECT_EQ (panel->getTabRects()[0].getWidth(), 246);
    check (1000, "en");

    layOut (500);
    EXPECT_EQ ((500 - 15) / 4, 121);
    i18n::applyTranslation (false); // "Âm thanh của tôi" is wider than a quarter of 500 px
    panel->setTab (SoundEffectsPanel::mySoundsTab);
    EXPECT_GT (panel->tabNaturalWidth (SoundEffectsPanel::mySoundsTab), 121);
    check (500, "vi");
    EXPECT_TRUE (panel->areTabsCompressed());
    EXPECT_TRUE (panel->isSelectedTabFull());
    EXPECT_FALSE (panel->tabShowsLabel (SoundEffectsPanel::padsTab));

    // The selected tab keeps its label only while it fits beside 147 px.
    const int natural = panel->tabNaturalWidth (SoundEffectsPanel::mySoundsTab);
    // At this width the other three tabs get (147 - 15) / 3 = 44 px each. One pixel less and the
    // selected label is given up too.
    check (natural + 147, "vi");
    EXPECT_TRUE (panel->isSelectedTabFull());
    check (natural + 146, "vi");
    EXPECT_FALSE (panel->isSelectedTabFull());
    EXPECT_FALSE (panel->tabShowsLabel (SoundEffectsPanel::mySoundsTab));
    // The language is global, so it has to go back to English before other tests compare English
    // texts.
    i18n::applyTranslation (true);

    // Counts need 40 px: 171 px gives 39 px tabs.
    layOut (171);
    EXPECT_EQ (panel->getTabRects()[0].getWidth(), 39);
    EXPECT_FALSE (panel->tabShowsCount (SoundEffectsPanel::padsTab));
    layOut (175);
    EXPECT_EQ (panel->getTabRects()[0].getWidth(), 40);
    EXPECT_TRUE (panel->tabShowsCount (SoundEffectsPanel::padsTab));
    EXPECT_FALSE (panel->tabShowsCount (SoundEffectsPanel::manageTab)); // Manage has no count
}

TEST_F (SoundEffectsPanelTest, ManageRowsAndButtons)
{
    setPadCount (3);
    panel->setTab (SoundEffectsPanel::manageTab);
    // Rows turn compact below 430 px. The row rectangles stay the same in both forms; only the
    // flag differs.
    for (const auto& [width, compact] : { std::pair { 429, true }, { 430, false } })
    {
        layOut (width);
        SCOPED_TRACE (width);
        EXPECT_EQ (panel->hasCompactRows(), compact);
        const auto& buttons = panel->getManageButtonRects();
        // Rows start 38 px below the top of the last button: its 28 px height and a 10 px gap.
        int rowTop = 38;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (buttons[(size_t) i].getHeight(), 28);
            // The buttons flow like words in a line, so x = 0 after the first one marks a wrap.
            // The row pitch is 34 px, 28 for the button and 6 between rows.
            if (i > 0 && buttons[(size_t) i].getX() == 0)
            {
                EXPECT_EQ (buttons[(size_t) i].getY(), buttons[(size_t) i - 1].getY() + 34); // wrapped
            }
            else if (i > 0)
            {
                EXPECT_EQ (buttons[(size_t) i].getX(), buttons[(size_t) i - 1].getRight() + 6);
            }
            EXPECT_LE (buttons[(size_t) i].getRight(), width);
        }
        rowTop += buttons[3].getY();
        const auto& rows = panel->getManageRowRects();
        ASSERT_EQ (rows.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (rows[(size_t) i], Rect (0, rowTop + 48 * i, width, 44));
        // Each row counts 48 px here, so the content keeps the 4 px gap after the last row as
        // well.
        EXPECT_EQ (panel->getContentHeight(), rowTop + 3 * 48);
    }
    layOut (200); // every button on a row of its own
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel->getManageButtonRects()[(size_t) i].getPosition(), juce::Point<int> (0, 34 * i));

    setPadCount (0);
    EXPECT_EQ (panel->getEmptyText(), "No pads yet - add a library sound or a file from this computer");
    // The fourth button sits at 3 * 34 = 102, so the text starts at 140, where the first row would
    // have been.
    EXPECT_EQ (panel->getEmptyTextArea(), Rect (0, 3 * 34 + 38, 200, 40));
}

TEST_F (SoundEffectsPanelTest, TargetsByPoint)
{
    using T = SoundEffectsPanel::Target;
    setPadCount (5);
    layOut (640);
    const auto tile = panel->getTileRects()[1]; // pad 1
    const auto add = panel->getTileRects()[5];
    // Takes a point in content coordinates, as the tile rectangles are, and converts it to the
    // panel coordinates targetAt expects.
    const auto at = [&] (juce::Point<int> contentPoint) {
        const auto p = onScreen (contentPoint);
        return panel->targetAt (p.x, p.y);
    };
    // A target is a kind and an index, with -1 where no index applies. The dots cover 17 by 14 px
    // inside the tile, from right - 22 up to but not including right - 5, and from y + 5 up to but
    // not including y + 19. Points just outside must hit the tile body, or a click meant to play
    // would land on the dots.
    const struct
    {
        const char* name;
        juce::Point<int> point;
        T expected;
    } grid[] = {
        { "tile body", tile.getCentre(), { 2, 1 } },
        { "dots: left edge", { tile.getRight() - 22, tile.getY() + 5 }, { 3, 1 } },
        { "dots: left of it", { tile.getRight() - 23, tile.getY() + 5 }, { 2, 1 } },
        { "dots: right edge excluded", { tile.getRight() - 5, tile.getY() + 10 }, { 2, 1 } },
        { "dots: last column", { tile.getRight() - 6, tile.getY() + 18 }, { 3, 1 } },
        { "dots: above", { tile.getRight() - 10, tile.getY() + 4 }, { 2, 1 } },
        { "dots: bottom edge excluded", { tile.getRight() - 10, tile.getY() + 19 }, { 2, 1 } },
        { "add tile", add.getCentre(), { 4, -1 } },
        { "between tiles", { tile.getRight() + 3, tile.getCentreY() }, { 0, -1 } },
    };
    for (const auto& c : grid)
        EXPECT_EQ (at (c.point), c.expected) << c.name;
    EXPECT_EQ (panel->targetAt (panel->getTabRects()[2].getCentreX(), 15), (T { 1, 2 }));
    EXPECT_EQ (panel->targetAt (panel->getStopAllArea().getCentreX(), panel->getStopAllArea().getCentreY()), (T { 9, -1 }));
    EXPECT_EQ (panel->targetAt (100, 35), (T { 0, -1 })); // between the tabs and the content
    EXPECT_EQ (panel->targetAt (10, panel->getHeight() - 13), (T { 0, -1 })); // the slider's bar

    // In a 42 px row the dots cover 14 px around the middle, 14 to 28 from the top, so the point 5
    // px down that hit them in a grid tile now hits the body.
    layOut (200); // one column: the dots sit at the row's middle
    const auto row = panel->getTileRects()[2];
    EXPECT_EQ (at ({ row.getRight() - 10, row.getCentreY() - 7 }), (T { 3, 2 }));
    EXPECT_EQ (at ({ row.getRight() - 10, row.getCentreY() + 7 }), (T { 2, 2 }));
    EXPECT_EQ (at ({ row.getRight() - 10, row.getY() + 5 }), (T { 2, 2 }));

    panel->setTab (SoundEffectsPanel::manageTab);
    layOut (640);
    const auto r = panel->getManageRowRects()[3];
    // From the right edge, two zones of 32 px each, kinds 7 and 6; everything left of them is the
    // play zone, kind 5, down to x = 0.
    const struct
    {
        int x;
        T expected;
    } manage[] = { { r.getRight() - 32, { 7, 3 } }, { r.getRight() - 1, { 7, 3 } }, { r.getRight() - 33, { 6, 3 } },
                   { r.getRight() - 64, { 6, 3 } }, { r.getRight() - 65, { 5, 3 } }, { 0, { 5, 3 } } };
    for (const auto& c : manage)
        EXPECT_EQ (at ({ c.x, r.getCentreY() }), c.expected) << c.x;
    EXPECT_EQ (at (panel->getManageButtonRects()[2].getCentre()), (T { 8, 2 }));
}

TEST_F (SoundEffectsPanelTest, WheelScrollsWithinTheContentAndTargetsFollow)
{
    setPadCount (12);
    layOut (200, 200); // 13 rows of 42 in a 126 px view
    const int view = panel->getContentArea().getHeight();
    ASSERT_EQ (view, 200 - 26 - 48);
    // Thirteen rows with twelve gaps make 13 * 42 + 12 * 8 = 642 px, so the scroll can reach 642 -
    // 126 = 516.
    const int most = panel->getContentHeight() - view;
    ASSERT_GT (most, 0);
    const auto centre = panel->getContentArea().getCentre();
    const auto wheel = [&] (float deltaY) {
        juce::MouseWheelDetails d {};
        d.deltaY = deltaY;
        panel->mouseWheelMove (mireltest::mouseEventAt (*panel, centre.x, centre.y), d);
    };
    wheel (0.5f); // up at the top stays at 0
    EXPECT_EQ (panel->getScrollY(), 0);
    wheel (-0.25f);
    // A wheel delta of 1 moves 220 px, and a negative delta scrolls down: 0.25 * 220 = 55.
    EXPECT_EQ (panel->getScrollY(), 55);
    const auto target = panel->targetAt (10, panel->getContentArea().getY() + 1);
    // The point 1 px into the view is at 56 in the content once the scroll is added.
    EXPECT_EQ (target, (SoundEffectsPanel::Target { 2, 1 })); // row 1 spans 50..92 of the content
    // The content moved under a resting mouse, so the hover has to be worked out again by the
    // wheel handler itself.
    EXPECT_EQ (panel->getHover(), panel->targetAt (centre.x, centre.y));
    wheel (-10.0f);
    EXPECT_EQ (panel->getScrollY(), most);
    // Outside the content area nothing scrolls.
    juce::MouseWheelDetails d {};
    d.deltaY = 1.0f;
    panel->mouseWheelMove (mireltest::mouseEventAt (*panel, 10, 10), d);
    EXPECT_EQ (panel->getScrollY(), most);
    // A layout with less content pulls the scroll back into range.
    setPadCount (3);
    // Four rows are now 4 * 42 + 3 * 8 = 192 px high, so the scroll drops from 516 to 66.
    EXPECT_EQ (panel->getScrollY(), juce::jmax (0, panel->getContentHeight() - view));
    panel->setTab (SoundEffectsPanel::manageTab);
    // The Manage content is 140 + 3 * 48 = 284 px, so 66 would still be in range. The 0 shows that
    // a change of tab resets the scroll.
    EXPECT_EQ (panel->getScrollY(), 0);
}

TEST_F (SoundEffectsPanelTest, ClicksPlayStopAndSwitch)
{
    setPadCount (3);
    layOut (640);
    processor->sfxEngine.prepare (48000.0);
    const auto tile = onScreen (panel->getTileRects()[1].getCentre());

    clickAt (tile.x, tile.y); // pad 1 starts
    runEngine();
    EXPECT_GE (processor->sfxEngine.getSlotProgress (1), 0.0f);
    EXPECT_LT (processor->sfxEngine.getSlotProgress (0), 0.0f);
    clickAt (tile.x, tile.y); // and stops
    runEngine();
    EXPECT_LT (processor->sfxEngine.getSlotProgress (1), 0.0f);

    // Pad 1 is silent at this point, so a wrongly started sound would show up as a progress of 0
    // or more.
    clickAt (tile.x, tile.y, true); // the right button opens the menu, never plays
    runEngine();
    EXPECT_LT (processor->sfxEngine.getSlotProgress (1), 0.0f);

    clickAt (tile.x, tile.y);
    const auto other = onScreen (panel->getTileRects()[2].getCentre());
    clickAt (other.x, other.y);
    runEngine();
    EXPECT_GE (processor->sfxEngine.getSlotProgress (2), 0.0f);
    const auto stop = panel->getStopAllArea().getCentre();
    clickAt (stop.x, stop.y);
    runEngine();
    // Goes through all engine slots, not just the three pads, since Stop all must silence preview
    // slots too.
    for (int slot = 0; slot < SfxEngine::numSlots; ++slot)
        EXPECT_LT (processor->sfxEngine.getSlotProgress (slot), 0.0f) << slot;

    // A tab click switches, stores the tab and writes the file; the Manage button goes to Library.
    const auto file = QuickActions::quickControlsFile();
    const auto manageTab = panel->getTabRects()[3].getCentre();
    clickAt (manageTab.x, manageTab.y);
    EXPECT_EQ (panel->getTab(), SoundEffectsPanel::manageTab);
    EXPECT_EQ (quick().fxTab, 3);
    EXPECT_TRUE (file.loadFileAsString().contains ("fxTab=\"3\"")) << file.loadFileAsString();
    // The button rectangles are read after the click on the tab, because they belong to the Manage
    // layout.
    const auto toLibrary = onScreen (panel->getManageButtonRects()[1].getCentre());
    clickAt (toLibrary.x, toLibrary.y);
    EXPECT_EQ (panel->getTab(), SoundEffectsPanel::libraryTab);

    // The Manage row's play zone toggles the pad as the tile does.
    panel->setTab (SoundEffectsPanel::manageTab);
    const auto row = panel->getManageRowRects()[0];
    // 80 px from the right edge is beyond the two 32 px zones, so this hits the play zone.
    const auto play = onScreen ({ row.getRight() - 80, row.getCentreY() });
    clickAt (play.x, play.y);
    runEngine();
    EXPECT_GE (processor->sfxEngine.getSlotProgress (0), 0.0f);
}

TEST_F (SoundEffectsPanelTest, TheTimerRepaintsOnlyOnChangeOrWhilePlaying)
{
    setPadCount (4);
    layOut (640);
    EXPECT_EQ (panel->timerPeriod(), 33);
    panel->tick(); // the first tick takes the state in
    // Counting starts after the first tick, whose comparison with the initial state could ask for
    // a repaint of its own.
    auto& counter = mireltest::watchRepaints (*panel);
    const auto ticks = [&] (int n) {
        counter.requests = 0;
        for (int i = 0; i < n; ++i)
            panel->tick();
        return counter.requests;
    };
    EXPECT_EQ (ticks (30), 0); // idle

    // Writes the progress straight into the engine's atomics, so no audio has to run for a slot to
    // look busy.
    processor->sfxEngine.slotProgress[2].store (0.25f);
    EXPECT_EQ (ticks (30), 30); // a slot playing: every tick
    processor->sfxEngine.slotProgress[2].store (-1.0f);
    // One more repaint is needed after the stop to clear the last drawn progress; after that the
    // panel is idle again.
    EXPECT_EQ (ticks (30), 1); // it stopped: once
    processor->sfxEngine.slotProgress[17].store (0.5f); // a preview slot counts as busy too
    EXPECT_EQ (ticks (30), 30);
    processor->sfxEngine.slotProgress[17].store (-1.0f);
    // Uses up the single repaint owed for the stop, so that the next count covers the added pad
    // alone.
    ticks (1);

    quick().pads.push_back (quick().pads.front()); // a pad added
    EXPECT_EQ (ticks (30), 1);
    quick().failedSlots.insert (QuickActions::firstPadSlot + 1); // a hotkey that failed
    EXPECT_EQ (ticks (30), 1);
    // Slots are numbered from firstPadSlot, and there are five pads by now. The set of failed
    // slots did change, but the timer compares what is shown, not the set itself.
    quick().failedSlots.insert (QuickActions::firstPadSlot + 40); // no such pad: nothing to show
    EXPECT_EQ (ticks (30), 0);
}

TEST (SoundTileRules, IconsOfTheCatalogue)
{
    const struct
    {
        const char* id;
        int icon;
    } special[] = { { "cuoi-d-ong", 20 }, { "cuoi-2", 20 },     { "cuoi-3", 20 },      { "cuoi-4", 20 },
                    { "cuoi-deu", 20 },   { "tre-em-cuoi", 20 }, { "cuoi-nu", 20 },     { "cuoi-diem", 20 },
                    { "cuoi-ha-he", 20 }, { "cuoi-c-nit", 20 },  { "vo-tay", 18 },      { "tat", 18 },
                    { "ban-sung", 31 },   { "hon", 47 },         { "hon-2", 47 },       { "hong-le-nao", 47 },
                    { "win-pk-1", 49 },   { "win-pk-2", 49 },    { "win-pk-3", 49 },    { "hu-win", 49 },
                    { "open", 24 },       { "trong-30-s", 22 },  { "trong-25-s", 22 },  { "qua-keu", 19 } };
    // The rest by their group: music, meme, the others.
    PkLibrary library;
    ASSERT_EQ (library.getItems().size(), 63u);
    int found = 0;
    for (const auto& item : library.getItems())
    {
        int expected = item.group == "music" ? 11 : item.group == "meme" ? 19 : 1;
        // The comma ties both assignments to the if: a match replaces the icon of the group and is
        // counted.
        for (const auto& s : special)
            if (item.id == s.id)
                expected = s.icon, ++found;
        EXPECT_EQ (soundIconFor (item.id, item.group), expected) << item.id << " in " << item.group;
    }
    // Catches a table entry whose id is not in the catalogue, which the loop alone would pass over
    // silently.
    EXPECT_EQ (found, (int) std::size (special));
    // The first rule wins: an id that names a laugh is one whatever its group.
    EXPECT_EQ (soundIconFor ("cuoi-x", "music"), 20);
    // The start of the id is enough for this rule, so "winter" matches "win". The next two lines
    // show limits: the music group comes before the rule for "qua-keu", and "open" does not match
    // at the end of another id.
    EXPECT_EQ (soundIconFor ("winter", "meme"), 49);
    EXPECT_EQ (soundIconFor ("qua-keu", "music"), 11);
    EXPECT_EQ (soundIconFor ("x-open", "sfx"), 1);
}

TEST (SoundTileRules, SecondsAndMegabytes)
{
    // Halves round to the even second, so 2.5 gives 0:02 and 3.5 gives 0:04. Rounding comes before
    // the split into minutes, which turns 59.6 into 1:00 rather than 0:60, and anything below one
    // second shows as 0:01.
    for (const auto& [seconds, text] : { std::pair { 0.2, "0:01" }, { 0.0, "0:01" }, { 2.5, "0:02" }, { 3.5, "0:04" },
                                         { 61.0, "1:01" }, { 59.6, "1:00" }, { 600.0, "10:00" }, { -3.0, "0:01" } })
        EXPECT_EQ (formatSeconds (seconds), text) << seconds;
    // Units are decimal. From 100000 bytes the text is in MB, with one decimal below 10 MB and
    // none from there on. A file that is not empty shows at least 1 kB. The first pair fixes the
    // type as 64-bit, which the largest case needs.
    for (const auto& [bytes, text] : { std::pair<juce::int64, const char*> { 3450000, "3.5 MB" }, { 12700000, "13 MB" },
                                       { 0, "0 kB" }, { 9940000, "9.9 MB" }, { 10000000, "10 MB" },
                                       { 1500000000, "1500 MB" }, { 300, "1 kB" }, { 45000, "45 kB" },
                                       { 99400, "99 kB" }, { 100000, "0.1 MB" }, { 549000000000000LL, "549000000 MB" } })
        EXPECT_EQ (formatMegabytes (bytes), text) << bytes;
    for (const bool english : { true, false })
    {
        i18n::applyTranslation (english);
        EXPECT_EQ (soundCountText (1), english ? "1 sound" : juce::String::fromUTF8 ("1 âm thanh"));
        EXPECT_EQ (soundCountText (12), english ? "12 sounds" : juce::String::fromUTF8 ("12 âm thanh"));
        EXPECT_EQ (soundCountText (0), english ? "0 sounds" : juce::String::fromUTF8 ("0 âm thanh"));
    }
    // The loop ends in Vietnamese, so English is restored here.
    i18n::applyTranslation (true);
    auto p = ModernLookAndFeel().palette;
    EXPECT_EQ (groupColour ("music", p), p.catMusic);
    EXPECT_EQ (groupColour ("meme", p), p.catHarmony);
    EXPECT_EQ (groupColour ("sfx", p), p.catTune);
}

TEST_F (SoundEffectsPanelTest, TileAndRowTexts)
{
    quick().restoreDefaultPads();
    layOut (640);
    // Number keys are off outside a focused window: the tiles show the full shortcut.
    EXPECT_EQ (panel->padKeyLabel (0), hotkeyDisplayText (quick().pads[0].key));
    EXPECT_NE (panel->padKeyLabel (0), "1");
    quick().failedSlots.insert (QuickActions::firstPadSlot + 2);
    EXPECT_EQ (panel->padKeyLabel (2), "! " + hotkeyDisplayText (quick().pads[2].key));
    EXPECT_TRUE (panel->manageRowShortcut (2).startsWith ("! "));
    quick().setPadShortcut (3, {});
    // Without a shortcut the tile shows no key label at all, while the Manage row says so in
    // words.
    EXPECT_TRUE (panel->padKeyLabel (3).isEmpty());
    EXPECT_EQ (panel->manageRowShortcut (3), "No shortcut");

    EXPECT_EQ (SoundEffectsPanel::volumeText (0.5f), "Volume 50%");
    EXPECT_EQ (SoundEffectsPanel::volumeText (1.0f), "Volume 100%");
    EXPECT_EQ (SoundEffectsPanel::volumeText (1.25f), "Volume 125%");

    panel->setTab (SoundEffectsPanel::manageTab);
    layOut (640);
    EXPECT_EQ (panel->manageRowDetail (0), "PK library");
    const int file = addFilePad ("Boom take.wav");
    // The pad's source is a path, but the row shows just the file name.
    EXPECT_EQ (panel->manageRowDetail (file), juce::File (quick().pads[(size_t) file].source).getFileName());
    EXPECT_FALSE (panel->manageRowDetail (file).containsChar ('/'));
    quick().pads[(size_t) file].missing = true;
    // A missing file can only be chosen again, while a missing library sound can be downloaded, so
    // the two kinds of pad get different advice.
    EXPECT_EQ (panel->manageRowDetail (file), "The sound file is missing - choose it again");
    quick().pads[0].missing = true;
    EXPECT_EQ (panel->manageRowDetail (0), "Download this sound in the Library tab");
    layOut (429); // compact rows show the shortcut under the name
    EXPECT_EQ (panel->manageRowDetail (1), hotkeyDisplayText (quick().pads[1].key));
    // Pad 0 is still marked missing, and that message takes precedence over the shortcut in a
    // compact row.
    EXPECT_EQ (panel->manageRowDetail (0), "Download this sound in the Library tab");

    // Every state paints without fault, in both layouts.
    quick().pads[1].loading = true;
    // A progress above 1 checks that drawing copes with a value past the end of the sound. With
    // the loading pad and the missing ones, the loop below paints several states at once.
    processor->sfxEngine.slotProgress[1].store (1.7f);
    for (int tab : { 0, 2, 3 })
        for (int width : { 200, 640 })
        {
            panel->setTab (tab);
            layOut (width);
            // The image has the panel's own size: the given width and the 400 px height that
            // layOut uses by default.
            juce::Image image (juce::Image::ARGB, width, 400, true);
            juce::Graphics g (image);
            panel->paint (g);
        }
    processor->sfxEngine.slotProgress[1].store (-1.0f);
}

// The sound file chooser opens in the user's Music folder, else in the home folder.
TEST (SoundTileRules, TheChooserOpensInTheMusicFolder)
{
    mireltest::ScopedTempFolder home ("chooser-home");
    // The folder is deliberately not called Music, so a match can only come from the variable and
    // not from a default name.
    const auto music = home.folder.getChildFile ("Tunes");
    mireltest::ScopedEnvironmentVariable homeVariable ("HOME", home.folder.getFullPathName());
    mireltest::ScopedEnvironmentVariable musicVariable ("XDG_MUSIC_DIR", music.getFullPathName());
    // The variable is already set, but its folder does not exist, so the home folder is used. The
    // same call gives the music folder once it is created, so the choice is made anew on each
    // call.
    EXPECT_EQ (SoundEffectsPanel::soundChooserFolder(), home.folder); // no such folder yet
    ASSERT_TRUE (music.createDirectory());
    EXPECT_EQ (SoundEffectsPanel::soundChooserFolder(), music);
}
