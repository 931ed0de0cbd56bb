// The Library tab: groups of the PK library with their sounds, the download buttons, and the
// sound and group menus.

#include "sfx/ui/SoundEffectsPanel.h"
#include "sfx/ui/PanelDrawing.h"

#include "GlobalHotkeys.h"
#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "quick/QuickActions.h"
#include "sfx/PkLibrary.h"
#include "ui/Icons.h"

#include <algorithm>
#include <cmath>

namespace
{
// Returns a pointer into the library's own group list, or nullptr when the id is unknown. Callers
// use the pointer within one call and store the group id instead, looking it up again when needed.
const PkLibrary::Group* findGroup (const PkLibrary& library, const juce::String& id)
{
    for (const auto& g : library.getGroups())
        if (g.id == id)
            return &g;
    return nullptr;
}

} // namespace

// Works from top to bottom: y comes in as the first free row and goes out below the last group.
// Entries are appended to libraryGroups, libraryRowIds and libraryRowRects without clearing them,
// so the lists must be empty before a new layout. libraryRowIds and libraryRowRects run in
// parallel, one entry per tile, and must be pushed together.
void SoundEffectsPanel::layoutLibrary (int width, int& y)
{
    const auto& library = quickActions.getLibrary();
    // A column needs 126 pixels, 118 for the tile and 8 for the gap. Adding 8 to the width makes
    // up for the last column, which has no gap after it. A width of 400 gives 408 / 126 = 3
    // columns, and anything under 244 falls back to one. That also covers a very small width, so
    // the division below never sees zero.
    int columns = (width + 8) / 126;
    singleColumn = columns < 2;
    if (singleColumn)
        columns = 1;
    const int tileHeight = singleColumn ? 42 : 74;
    // Takes the gaps out before dividing: at width 400 with 3 columns, (400 - 24 + 8) / 3 = 128.
    const int tileWidth = (width - columns * 8 + 8) / columns;
    const juce::Font buttonFont (11.5f, juce::Font::bold);
    for (const auto& group : library.getGroups())
    {
        const auto visible = library.listItems (group.id, false);
        const int hidden = library.countHidden (group.id);
        // A group with nothing to list and nothing hidden takes no space. A group whose sounds are
        // all hidden keeps its header, because its menu is the way to bring them back.
        if (visible.empty() && hidden == 0)
            continue;
        LibraryGroupLayout entry;
        entry.groupId = group.id;
        // The extra 14 pixels hold the error text that paintLibraryGroup draws under the name.
        entry.header = { 0, y, width, library.downloadError (group.id).isNotEmpty() ? 44 : 30 };
        // An embedded group gets the menu button only while it has hidden sounds, since its menu
        // offers nothing else. Otherwise the rectangle stays empty, which painting takes as no
        // button.
        if (! group.embedded || hidden > 0)
            entry.menuButton = { width - 26, y + 6, 24, 18 };
        // An empty text means there is nothing to fetch, so the button rectangle stays empty and
        // is not painted.
        if (const auto text = libraryButtonText (group.id); text.isNotEmpty())
        {
            // The button sits 6 pixels left of the menu button, or at the right edge when there is
            // none.
            const int right = entry.menuButton.isEmpty() ? width : entry.menuButton.getX() - 6;
            // The 40 extra pixels cover the icon and the padding: the text is painted 28 pixels in
            // and may use the width less 34, which leaves it 6 pixels spare. The cap at half the
            // width keeps room for the group name.
            const int w = juce::jmin (width / 2, sfxpanel::ceilWidth (text, buttonFont) + 40);
            entry.downloadButton = { right - w, y + 3, w, 24 };
        }
        y = entry.header.getBottom() + 6;
        libraryGroups.push_back (entry);
        for (size_t i = 0; i < visible.size(); ++i)
        {
            const int col = (int) i % columns, row = (int) i / columns;
            const int x = col * (tileWidth + 8);
            libraryRowIds.push_back (visible[i]->id);
            // The last column runs to the right edge and so takes up the pixels lost in the
            // integer division. At width 401 with 3 columns the tiles are 128 wide, the last one
            // starts at 272 and gets 129.
            libraryRowRects.push_back ({ x, y + row * (tileHeight + 8), col == columns - 1 ? width - x : tileWidth, tileHeight });
        }
        // Rounds up, so 7 tiles in 3 columns make 3 rows.
        const int rows = ((int) visible.size() + columns - 1) / columns;
        // Gaps lie between rows only, so 3 rows of 74 add 222 + 16 + 14 = 252. With no visible
        // tiles rows is 0, jmax keeps the gap part from going negative, and only the 14 pixels of
        // group spacing are added.
        y += rows * tileHeight + juce::jmax (0, rows - 1) * 8 + 14;
    }
}

// Gives the text of the download button in one of three states: a cancel label with progress while
// downloading, an empty string when nothing can be fetched, or a download label with the size.
// layoutLibrary uses the empty string to leave the button out, so what is returned here also
// decides whether the button exists.
juce::String SoundEffectsPanel::libraryButtonText (const juce::String& groupId) const
{
    const auto& library = quickActions.getLibrary();
    // Checked first, so a running download can be cancelled whatever the counts below would say. A
    // progress of 0.42 shows as 42%.
    if (library.isDownloading (groupId))
        return TRANS ("Cancel") + " " + juce::String (juce::roundToInt (library.downloadProgress (groupId) * 100.0f)) + "%";
    const auto packs = library.packsToDownload (groupId);
    int toFetch = 0;
    bool anyAvailable = false;
    for (const auto* item : library.listItems (groupId, false))
    {
        // Only sounds that a download can bring count: a usable id and a pack that is offered.
        const bool offered = std::any_of (packs.begin(), packs.end(), [item] (const PkLibrary::Pack* p) { return p->id == item->pack; });
        if (offered && isUsablePkId (item->id) && ! library.isUpToDate (*item))
            ++toFetch;
        // Counts every listed sound, offered or not, because it only picks the wording: a group
        // with something usable already says how many are new, an untouched one just says to
        // download.
        anyAvailable = anyAvailable || library.isAvailable (item->id);
    }
    if (toFetch == 0)
        return {};
    juce::int64 bytes = 0;
    // Each pack is limited on its own before it is added, so a negative or oversized size in the
    // pack data can't distort the total. The total covers whole packs, not just the sounds counted
    // in toFetch.
    for (const auto* pack : packs)
        bytes += juce::jlimit ((juce::int64) 0, PkLibrary::maxPackDownloadBytes, pack->bytes);
    const auto start = anyAvailable ? TRANS ("Get %count% new").replace ("%count%", juce::String (toFetch)) : TRANS ("Download");
    return start + " - " + formatMegabytes (bytes);
}

// Paints one header from the rectangles that layoutLibrary stored. The index is the group's place
// in libraryGroups and is compared with hoverIndex, while the group itself is looked up by id, so
// a layout entry whose group has gone from the library paints nothing.
void SoundEffectsPanel::paintLibraryGroup (juce::Graphics& g, const LibraryGroupLayout& layout, int index) const
{
    const auto& library = quickActions.getLibrary();
    const auto* group = findGroup (library, layout.groupId);
    if (group == nullptr)
        return;
    const auto& p = lookAndFeel.palette;
    const auto c = groupColour (group->id, p);
    const auto h = layout.header;
    const int x = h.getX(), y = h.getY(), w = h.getWidth(), hh = h.getHeight();

    StudioIcons::drawIcon (g, soundIconFor ({}, group->id), { (float) x + 2.0f, (float) y + 7.5f, 15.0f, 15.0f }, c, 1.9f);
    const juce::Font nameFont (13.0f, juce::Font::bold);
    const auto name = PkLibrary::displayName (*group);
    const int nameWidth = sfxpanel::ceilWidth (name, nameFont);
    g.setColour (p.textPrimary);
    g.setFont (nameFont);
    g.drawText (name, x + 24, y, nameWidth + 2, 30, juce::Justification::centredLeft, true);

    const int secondX = x + 24 + nameWidth + 2 + 6;
    // The second text ends 6 pixels before the leftmost thing on the right: the download button,
    // else the menu button, else the header's edge. With a long name the space can drop below
    // zero, which the jmax in the draw call turns into zero width.
    const int secondRight = (! layout.downloadButton.isEmpty() ? layout.downloadButton.getX()
                             : ! layout.menuButton.isEmpty() ? layout.menuButton.getX()
                                                             : h.getRight()) - 6;
    const auto second = group->embedded ? TRANS ("Comes with Mirel")
                                        : soundCountText ((int) library.listItems (group->id, false).size());
    g.setColour (p.textMuted);
    g.setFont (juce::Font (11.0f));
    g.drawText (second, secondX, y, juce::jmax (0, secondRight - secondX), 30, juce::Justification::centredLeft, true);

    if (const auto b = layout.downloadButton; ! b.isEmpty())
    {
        // Hover kind 12 is the download button of a group and 13 its menu button.
        const bool hovered = hoverKind == 12 && hoverIndex == index;
        const bool downloading = library.isDownloading (group->id);
        const auto bf = b.toFloat();
        g.setColour (hovered ? p.controlHover : sfxpanel::alpha (c, 0x1F));
        g.fillRoundedRectangle (bf, 6.0f);
        if (downloading)
        {
            g.setColour (sfxpanel::alpha (c, 0x47));
            // The filled part grows over the button's base colour with the progress: at 0.4 a
            // button 150 wide is filled for 60 pixels. The limit keeps the fill inside the button
            // if the progress leaves the range 0 to 1.
            g.fillRoundedRectangle (bf.withWidth (bf.getWidth() * juce::jlimit (0.0f, 1.0f, library.downloadProgress (group->id))), 6.0f);
        }
        g.setColour (sfxpanel::alpha (c, juce::roundToInt ((hovered ? 0.8 : 0.45) * 255.0)));
        g.drawRoundedRectangle (bf.reduced (0.5f), 6.0f, 1.0f);
        StudioIcons::drawIcon (g, downloading ? 25 : 61, { (float) b.getX() + 9.0f, bf.getCentreY() - 7.0f, 14.0f, 14.0f }, c, 1.9f);
        g.setColour (p.textPrimary);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        // Asks for the text again rather than keeping it from the layout, so the percentage moves
        // on with each repaint.
        g.drawText (libraryButtonText (group->id), b.getX() + 28, b.getY(), juce::jmax (0, b.getWidth() - 34), b.getHeight(),
                    juce::Justification::centredLeft, true);
    }
    if (const auto m = layout.menuButton; ! m.isEmpty())
    {
        const bool hovered = hoverKind == 13 && hoverIndex == index;
        if (hovered)
        {
            g.setColour (p.controlHover);
            g.fillRoundedRectangle (m.toFloat(), 4.0f);
        }
        const auto mf = m.toFloat();
        sfxpanel::drawDots (g, mf.getCentreX() - 4.5f - 1.1f, mf.getCentreY() - 1.1f, hovered ? p.textPrimary : p.textMuted);
    }
    // Uses the same test as layoutLibrary, which made the header 44 high for this case. The line
    // ends at 42 and so stays above the divider.
    if (const auto error = library.downloadError (group->id); error.isNotEmpty())
    {
        g.setColour (p.accentAmber);
        g.setFont (juce::Font (11.0f));
        g.drawText (error, x + 24, y + 28, w - 24, 14, juce::Justification::centredLeft, true);
    }
    g.setColour (sfxpanel::alpha (p.sectionBorder, 0x99));
    g.fillRect (x, y + hh + 2, w, 1);
}

// Paints in layers, and the order matters: card, icon and texts, pin, badge, progress bar, then
// either the veil for sounds that are not available or the hover menu button. Everything is read
// from the library and quickActions at paint time, so an id that no longer exists paints nothing.
void SoundEffectsPanel::paintLibraryTile (juce::Graphics& g, juce::Rectangle<int> rect, const juce::String& soundId,
                                          bool hovered, bool menuHovered) const
{
    const auto& library = quickActions.getLibrary();
    const auto* item = library.findItem (soundId);
    if (item == nullptr)
        return;
    const auto& p = lookAndFeel.palette;
    const bool available = library.isAvailable (soundId);
    const bool pending = quickActions.pendingPreviews.contains (soundId);
    // Starts below zero to mean that no preview slot plays this sound. All slots are checked and
    // the furthest progress wins, so a sound held by two slots at 0.2 and 0.6 shows 0.6.
    float progress = -1.0f;
    for (int i = 0; i < QuickActions::numPreviewSlots; ++i)
        if (quickActions.previewIds[(size_t) i] == soundId)
            progress = juce::jmax (progress, processor.sfxEngine.getSlotProgress (QuickActions::firstPreviewSlot + i));
    const bool playing = progress >= 0.0f;
    const int pad = quickActions.findPadByLibraryId (soundId);
    const auto c = groupColour (item->group, p);
    // Not being available wins over a pending preview, and both replace the sound's own icon.
    const int icon = ! available ? 61 : pending ? 62 : soundIconFor (item->id, item->group);
    const bool padKey = pad >= 0 && quickActions.pads[(size_t) pad].key.isValid();
    // A sound on a pad with a shortcut shows the key, every other sound its length. The colour on
    // the next line depends on the pad alone, so a sound on a pad without a shortcut shows its
    // length in the group colour.
    const auto detail = padKey ? hotkeyDisplayText (padKeyShown (pad)) : formatSeconds (item->seconds);
    const auto detailColour = pad >= 0 ? c : p.textMuted;
    const int x = rect.getX(), y = rect.getY(), w = rect.getWidth(), hh = rect.getHeight();
    const auto f = rect.toFloat();
    const auto inset = f.reduced (0.5f);

    g.setGradientFill (juce::ColourGradient::vertical (p.cardBgTop, f.getY(), p.cardBgBottom, f.getBottom()));
    g.fillRoundedRectangle (f, 8.0f);
    // Playing wins over hovering for the card's background and border, but the hover menu button
    // further down still appears on a playing tile.
    if (playing)
    {
        g.setColour (sfxpanel::alpha (c, 0x33));
        g.fillRoundedRectangle (f, 8.0f);
        g.setColour (c);
        g.drawRoundedRectangle (inset, 8.0f, 1.5f);
    }
    else if (hovered)
    {
        g.setColour (sfxpanel::alpha (p.controlHover, 0x8C));
        g.fillRoundedRectangle (f, 8.0f);
        g.setColour (sfxpanel::alpha (c, 0x8C));
        g.drawRoundedRectangle (inset, 8.0f, 1.0f);
    }
    else
    {
        g.setColour (p.cardBorder);
        g.drawRoundedRectangle (inset, 8.0f, 1.0f);
    }
    const auto iconColour = playing ? sfxpanel::lightened (c) : c;
    const auto nameColour = playing ? p.textPrimary : p.textSecondary;
    const juce::Font detailFont (10.0f, juce::Font::bold);
    const auto& name = item->name;
    if (singleColumn)
    {
        StudioIcons::drawIcon (g, icon, { (float) x + 12.0f, f.getCentreY() - 9.0f, 18.0f, 18.0f }, iconColour, 1.9f);
        // The wider margin makes room for the menu dots, which take the place of the detail text
        // on hover. In a tile 240 wide with a detail width of 38, the name gets 152 pixels, and
        // 136 when hovered.
        const int margin = hovered ? 26 : 10;
        const int detailWidth = sfxpanel::ceilWidth (detail, detailFont) + 8;
        g.setColour (nameColour);
        g.setFont (juce::Font (12.5f, juce::Font::bold));
        g.drawFittedText (name, { x + 40, y, w - margin - 40 - detailWidth, hh }, juce::Justification::centredLeft, 1, 1.0f);
        if (! hovered)
        {
            g.setColour (detailColour);
            g.setFont (detailFont);
            g.drawText (detail, x + w - margin - detailWidth, y, detailWidth, hh, juce::Justification::centredRight, false);
        }
    }
    else
    {
        StudioIcons::drawIcon (g, icon, { f.getCentreX() - 10.0f, (float) y + 9.0f, 20.0f, 20.0f }, iconColour, 1.9f);
        g.setColour (nameColour);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawFittedText (name, { x + 6, y + 34, w - 12, 16 }, juce::Justification::centred, 1, 1.0f);
        g.setColour (detailColour);
        g.setFont (detailFont);
        g.drawFittedText (detail, { x + 6, y + hh - 21, w - 12, 12 }, juce::Justification::centred, 1, 1.0f);
    }
    // In the grid the pin shares the top right corner with the menu dots, so it gives way on
    // hover. In a single column it sits beside the icon, clear of the dots, and stays.
    if (library.isPinned (soundId))
    {
        if (singleColumn)
            StudioIcons::drawIcon (g, 89, { (float) x + 30.0f, (float) y + 4.0f, 10.0f, 10.0f }, c, 1.8f);
        else if (! hovered)
            StudioIcons::drawIcon (g, 89, { (float) (x + w) - 17.0f, (float) y + 6.0f, 11.0f, 11.0f }, c, 1.8f);
    }
    if (library.isNew (soundId))
    {
        const juce::Font badgeFont (9.0f, juce::Font::bold);
        const auto text = TRANS ("NEW");
        const juce::Rectangle<float> badge (singleColumn ? (float) x + 4.0f : (float) x + 6.0f,
                                            singleColumn ? (float) y + 3.0f : (float) y + 6.0f,
                                            (float) sfxpanel::ceilWidth (text, badgeFont) + 10.0f, 14.0f);
        g.setColour (p.accentRed);
        g.fillRoundedRectangle (badge, 7.0f);
        g.setColour (p.onAccent);
        g.setFont (badgeFont);
        g.drawText (text, badge, juce::Justification::centred, false);
    }
    if (playing)
    {
        const float track = (float) (w - 12);
        g.setColour (sfxpanel::alpha (c, 0x40));
        g.fillRoundedRectangle ((float) x + 6.0f, (float) (y + hh) - 5.0f, track, 2.5f, 1.2f);
        g.setColour (c);
        // The limit keeps the bar within its track even if the progress goes past 1.
        g.fillRoundedRectangle ((float) x + 6.0f, (float) (y + hh) - 5.0f, track * juce::jlimit (0.0f, 1.0f, progress), 2.5f, 1.2f);
    }
    if (! hovered)
    {
        // The veil comes last so that it dims the whole tile, badge and pin included. A hovered
        // tile is left undimmed.
        if (! available)
        {
            g.setColour (sfxpanel::alpha (p.cardBgBottom, 0x8C));
            g.fillRoundedRectangle (f, 8.0f);
        }
        // Only a hovered tile goes on to the menu button below.
        return;
    }
    // Centres the 14 pixel button in the low single column tile and puts it near the top of a grid
    // tile.
    const float top = singleColumn ? (float) (y + hh / 2 - 7) : (float) (y + 5);
    if (menuHovered)
    {
        g.setColour (p.controlHover);
        g.fillRoundedRectangle ((float) (x + w - 22), top, 17.0f, 14.0f, 4.0f);
    }
    sfxpanel::drawDots (g, (float) (x + w) - 18.5f, top + 5.9f, menuHovered ? p.textPrimary : p.textMuted);
}

// Builds the menu without showing it. The numbers given to the choices are what handleSoundMenu
// switches on, so both must change together. An unknown sound gives a menu without sections.
ChoiceMenu SoundEffectsPanel::soundMenu (const juce::String& soundId) const
{
    const auto& library = quickActions.getLibrary();
    ChoiceMenu menu;
    const auto* item = library.findItem (soundId);
    if (item == nullptr)
        return menu;
    const bool available = library.isAvailable (soundId);
    const int pad = quickActions.findPadByLibraryId (soundId);
    const int padCount = (int) quickActions.pads.size();
    const bool pinned = library.isPinned (soundId);
    menu.title = item->name;
    if (const auto* group = findGroup (library, item->group))
        menu.note = PkLibrary::displayName (*group) + " - " + formatSeconds (item->seconds);
    menu.number = 5;
    MenuSection padSection { TRANS ("Pad"), {} };
    // The pad section has three forms: a download choice while the sound can't be played, shortcut
    // and removal for a sound that has a pad, and the two ways to add it otherwise.
    if (! available)
        padSection.choices.push_back (MenuChoice::make (6, TRANS ("Download this group first"), {}, false, true, 61));
    else if (pad >= 0)
    {
        const auto& key = quickActions.pads[(size_t) pad].key;
        padSection.choices.push_back (MenuChoice::make (3, TRANS ("Set shortcut..."), key.isValid() ? hotkeyDisplayText (key) : TRANS ("None")));
        padSection.choices.push_back (MenuChoice::make (4, TRANS ("Remove from pads")));
    }
    else
    {
        // At maxPads both add choices are passed room as false, and the first one also carries the
        // reason.
        const bool room = padCount < QuickActions::maxPads;
        const auto full = room ? juce::String()
                               : TRANS ("All %count% pads are in use - remove one first").replace ("%count%", "16");
        padSection.choices.push_back (MenuChoice::make (1, TRANS ("Add to pads"), full, false, room, 26));
        padSection.choices.push_back (MenuChoice::make (2, TRANS ("Add to pads with a shortcut..."), {}, false, room, 81));
    }
    menu.sections.push_back (std::move (padSection));
    MenuSection librarySection { TRANS ("Library"), {} };
    librarySection.choices.push_back (MenuChoice::make (13, pinned ? TRANS ("Unpin") : TRANS ("Pin to the top"), {}, false, true, 89));
    librarySection.choices.push_back (MenuChoice::make (14, TRANS ("Move to the start")));
    librarySection.choices.push_back (MenuChoice::make (10, TRANS ("Move earlier")));
    librarySection.choices.push_back (MenuChoice::make (11, TRANS ("Move later")));
    librarySection.choices.push_back (MenuChoice::make (12, TRANS ("Hide this sound"), TRANS ("Bring it back from the group's ... menu")));
    menu.sections.push_back (std::move (librarySection));
    return menu;
}

// Takes a snapshot of the pad index, the pinned state and the group as the menu opens, and hands
// it to handleSoundMenu with the choice. The handler compares it with the state at that time,
// since both can change while the menu is open. The group is copied because the item pointer is
// only good for this call.
void SoundEffectsPanel::showSoundMenu (const juce::String& soundId)
{
    const auto& library = quickActions.getLibrary();
    const auto* item = library.findItem (soundId);
    if (item == nullptr)
        return;
    const int pad = quickActions.findPadByLibraryId (soundId);
    const bool pinned = library.isPinned (soundId);
    showMenu (soundMenu (soundId), [soundId, pad, pinned, group = item->group] (SoundEffectsPanel& panel, int choice) {
        panel.handleSoundMenu (soundId, pad, pinned, group, choice);
    });
}

// Carries out a choice of soundMenu. The arguments pad, pinned and group describe the moment the
// menu opened, so the steps that depend on them check the present state first.
void SoundEffectsPanel::handleSoundMenu (const juce::String& soundId, int pad, bool pinned, const juce::String& group,
                                         int choice)
{
    auto& library = quickActions.getLibrary();
    // The capture dialog for the pad that plays the sound, looked up again when a key comes.
    const auto captureForSound = [soundId] (SoundEffectsPanel& panel) {
        const int now = panel.quickActions.findPadByLibraryId (soundId);
        // The pad may be gone by the time the delayed call runs, and then no dialog opens.
        if (now < 0)
            return;
        panel.showShortcutCapture (panel.quickActions.getPadDisplayName (now), [&panel, soundId] (const juce::KeyPress& key) {
            const int index = panel.quickActions.findPadByLibraryId (soundId);
            // False tells the capture dialog that the key was not set, here also when the pad was
            // removed while the dialog was open.
            return index >= 0 && panel.quickActions.setPadShortcut (index, key);
        });
    };
    switch (choice)
    {
        case 1: quickActions.addLibraryPad (soundId); break;
        case 2:
            // A negative result means no pad was added, so there is nothing to set a shortcut for.
            if (quickActions.addLibraryPad (soundId) >= 0)
                runLater (captureForSound);
            break;
        case 3:
            if (pad >= 0)
                runLater (captureForSound);
            break;
        case 4:
            // Removes the pad only if it still holds this sound at the index seen when the menu
            // opened. If the pads have shifted since, that index could belong to another sound.
            if (pad >= 0 && quickActions.findPadByLibraryId (soundId) == pad)
                quickActions.removePad (pad);
            break;
        case 6: library.downloadGroup (group); break;
        case 10:
        case 11: library.moveItem (soundId, choice == 10 ? -1 : 1); break;
        case 12:
            if (! library.isHidden (soundId))
                library.hide (soundId);
            break;
        case 13:
            // If the pinned state changed while the menu was open, the label the user picked no
            // longer fits, and acting on it would do the reverse. The choice is then dropped.
            if (library.isPinned (soundId) != pinned)
                break;
            if (pinned)
                library.unpin (soundId);
            else
            {
                // The label promises the top, so the sound is both marked as pinned and moved
                // there.
                library.pin (soundId);
                library.moveToTop (soundId);
            }
            break;
        case 14: library.moveToTop (soundId); break;
        default: break;
    }
    // Reached by every choice, because adding, hiding, moving or pinning changes what the tiles
    // show or where they are.
    updateLayout();
}

// Takes an index into libraryGroups, not a group id. An index out of range or a group that has
// gone gives a menu without sections, which showGroupMenu takes as nothing to show.
ChoiceMenu SoundEffectsPanel::groupMenu (int group) const
{
    ChoiceMenu menu;
    if (! juce::isPositiveAndBelow (group, (int) libraryGroups.size()))
        return menu;
    const auto& library = quickActions.getLibrary();
    const auto* g = findGroup (library, libraryGroups[(size_t) group].groupId);
    if (g == nullptr)
        return menu;
    menu.title = PkLibrary::displayName (*g);
    menu.note = g->embedded ? TRANS ("Comes with Mirel") : TRANS ("Downloaded from Mirel - your own sounds are never changed");
    menu.number = 5;
    const int hidden = library.countHidden (g->id);
    MenuSection section;
    section.choices.push_back (MenuChoice::make (1, TRANS ("Show hidden sounds"), hidden > 0 ? juce::String (hidden) : TRANS ("None"), false,
                                 hidden > 0, 51));
    if (! g->embedded)
    {
        bool installed = false;
        // Passes true so that hidden sounds count as well: a group whose only downloaded sounds
        // are hidden can still be cleared. A sound counts as downloaded when it is available and
        // does not come from the embedded copy.
        for (const auto* item : library.listItems (g->id, true))
            installed = installed || (library.isAvailable (item->id) && ! library.useEmbedded (item->id));
        section.choices.push_back (MenuChoice::make (2, TRANS ("Remove downloaded sounds"), TRANS ("Frees disk space - download them again any time"),
                                     false, installed, 68, lookAndFeel.palette.accentRed));
    }
    menu.sections.push_back (std::move (section));
    return menu;
}

void SoundEffectsPanel::showGroupMenu (int group)
{
    // A menu with sections also proves that the index is in range, so the access to libraryGroups
    // below needs no check of its own.
    const auto menu = groupMenu (group);
    if (menu.sections.empty())
        return;
    // Keeps the id and not the index, because a new layout while the menu is open can renumber
    // libraryGroups.
    showMenu (menu, [groupId = libraryGroups[(size_t) group].groupId] (SoundEffectsPanel& panel, int choice) {
        panel.handleGroupMenu (groupId, choice);
    });
}

// Other choice numbers change nothing in the library. The layout is redone in any case, as showing
// or removing sounds changes the tiles, the header buttons and the height of the group.
void SoundEffectsPanel::handleGroupMenu (const juce::String& groupId, int choice)
{
    auto& library = quickActions.getLibrary();
    if (choice == 1)
        library.unhideGroup (groupId);
    else if (choice == 2)
        library.removeGroup (groupId);
    updateLayout();
}
