/*
 * Lays out the screen for choosing a scene background: library bar, filter chips and tiles on the
 * left, preview and info card on the right. A change announced by the context leads to refresh(),
 * which builds the chips from the library, settles the grid's filter, rebuilds the tiles and then
 * updates the bar, the count and the card. A chip click sets the filter and takes the same path.
 * Download progress takes a lighter one: the grid's timer calls downloadTick(), which touches the
 * info card alone.
 */
#include "ui/live/ScenesView.h"

#include "ModernLookAndFeel.h"
#include "camera/CameraLibrary.h"
#include "ui/KitDrawing.h"
#include "ui/KitText.h"
#include "ui/live/LiveContext.h"
#include "ui/live/LivePreview.h"
#include "ui/live/ScenesGrid.h"
#include "ui/live/ScenesLibraryBar.h"

namespace mrlive
{
namespace
{
const juce::Font& headingFont()
{
    static const juce::Font font (10.5f, juce::Font::bold);
    return font;
}

const juce::Font& titleFont()
{
    static const juce::Font font (13.0f, juce::Font::bold);
    return font;
}

const juce::Font& statusFont()
{
    static const juce::Font font (11.5f);
    return font;
}

struct InfoHeights
{
    int heading, title, status;
};

// Used for measuring and for painting, so the rows are drawn at the heights that were reserved.
// The 24 px are the 12 px margins on both sides; the minimums keep a row's height when its text is
// short or empty.
InfoHeights infoHeights (const ScenesView::Info::Texts& t, int width)
{
    const int w = width - 24;
    return { juce::jmax (16, kit::textHeight (t.heading, headingFont(), w)),
             juce::jmax (18, kit::textHeight (t.title, titleFont(), w)),
             juce::jmax (14, kit::textHeight (t.status, statusFont(), w)) };
}
} // namespace

// ---------------------------------------------------------------- Info

ScenesView::Info::Info (LiveContext& c) : context (&c)
{
    // Lets mouse clicks pass through the card to whatever lies behind it.
    setInterceptsMouseClicks (false, false);
}

ScenesView::Info::Texts ScenesView::Info::compose() const
{
    const auto& palette = context->lookAndFeel.palette;
    const auto& scene = context->scenes[(size_t) context->activeIndex];
    const bool landscape = scene.landscape != 0;
    // A background still waiting to be applied goes before the current one, so the card describes
    // what the user has just picked.
    const auto shown = context->pendingBackground.isNotEmpty() ? context->pendingBackground : scene.backgroundAsset;
    auto& library = *context->library;

    Texts t;
    t.heading = TRANS ("Background of %s").replace ("%s", scene.name);
    t.title = context->assetDisplayName (shown);
    t.statusColour = palette.textSecondary.getARGB();
    // Own files are settled before the library is asked. A running download goes before the check
    // for a finished one. An empty id, or one the library does not know, ends at the waiting text.
    if (shown.startsWith ("file:"))
        t.status = TRANS ("Your own file");
    else if (shown.isNotEmpty() && library.isDownloading (shown, landscape))
    {
        // The clamp turns a negative progress into 0; 0.374 shows as 37.
        const auto p = juce::jlimit (0.0f, 1.0f, library.downloadProgress (shown, landscape));
        t.status = TRANS ("Downloading %d %").replace ("%d", juce::String (juce::roundToInt (p * 100.0f)));
        t.statusColour = palette.accentText.getARGB();
    }
    else if (shown.isNotEmpty() && library.isVariantDownloaded (shown, landscape))
        t.status = TRANS ("Downloaded, works offline");
    else if (shown.isNotEmpty() && library.findItem (shown) != nullptr)
        t.status = TRANS ("Not downloaded yet");
    else
        t.status = TRANS ("Waiting for the library list");
    return t;
}

int ScenesView::Info::heightForWidth (int width) const
{
    const auto h = infoHeights (compose(), width);
    // The 14 px are 8 above and 6 below the rows. With each row at its minimum, 16 + 18 + 14 + 14
    // gives exactly 62.
    return juce::jmax (62, h.heading + h.title + h.status + 14);
}

void ScenesView::Info::paint (juce::Graphics& g)
{
    const auto& palette = context->lookAndFeel.palette;
    drawCard (g, palette, getLocalBounds().toFloat(), 9.0f);
    // Composed anew at each paint, so a plain repaint() is enough to show fresh progress.
    const auto t = compose();
    const auto h = infoHeights (t, getWidth());
    const float w = (float) (getWidth() - 24);
    const auto left = juce::Justification::centredLeft;
    kit::drawText (g, t.heading, headingFont(), palette.textMuted, { 12.0f, 8.0f, w, (float) h.heading }, left);
    kit::drawText (g, t.title, titleFont(), palette.textPrimary, { 12.0f, 8.0f + (float) h.heading, w, (float) h.title }, left);
    kit::drawText (g, t.status, statusFont(), juce::Colour (t.statusColour),
                   { 12.0f, 8.0f + (float) (h.heading + h.title), w, (float) h.status }, left);
}

// ---------------------------------------------------------------- the screen

ScenesView::Ui::Ui (ModernLookAndFeel& lookAndFeel)
    : left (lookAndFeel, TRANS ("Scene library"), 94), right (lookAndFeel, TRANS ("Preview"), 112)
{
}

ScenesView::ScenesView (LiveContext& c) : context (&c), parts (std::make_unique<Ui> (c.lookAndFeel))
{
    auto& p = *parts;
    auto& leftStack = p.left.getStack();
    auto& rightStack = p.right.getStack();

    // The stack takes over each part; the pointer that add() returns is kept for later calls. The
    // order of the calls is the order in the column.
    p.bar = leftStack.add (std::make_unique<LibraryBar> (c));
    p.chips = leftStack.add (std::make_unique<kit::Chips> (c.lookAndFeel));
    p.grid = leftStack.add (std::make_unique<Grid> (c));
    leftStack.add (std::make_unique<kit::Note> (
        c.lookAndFeel,
        TRANS ("The basic pack downloads once; any other scene downloads when you first pick it. Every file is checked (SHA-256) and stays on this computer, so the library works offline. New scenes arrive when you press Check for updates. Your own video plays in a loop; a short clip that loops cleanly looks best."),
        11.5f));
    p.chips->onClick = [this] (int index) { chipClicked (index); };
    p.preview = rightStack.add (std::make_unique<LivePreview> (c, 220));
    p.info = rightStack.add (std::make_unique<Info> (c));
    p.grid->onDownloadTick = [this] { downloadTick(); };
    rightStack.add (std::make_unique<kit::Note> (
        c.lookAndFeel, TRANS ("The background changes for the scene in use; save it as a new scene in Edit to keep both."), 11.5f));

    addAndMakeVisible (p.left);
    addAndMakeVisible (p.right);
    // Registered once the parts exist, since a change calls refresh(), which uses them without a
    // check.
    context->addChangeListener (this);
    refresh();
}

ScenesView::~ScenesView()
{
    // Has to come before the parts go, or a late change would run refresh() on a null pointer.
    context->removeChangeListener (this);
    parts.reset();
}

void ScenesView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void ScenesView::refresh()
{
    auto& p = *parts;
    const auto& library = *context->library;

    // filterKeys and labels grow in step, so a chip's index is also the index of its key. "all"
    // comes first and "mine" last.
    p.filterKeys = { "all" };
    std::vector<juce::String> labels { TRANS ("All") };
    for (const auto& group : library.groups())
    {
        const auto& items = library.items();
        // A group that holds just stickers, or nothing, gets no chip, because the grid leaves
        // stickers out and would be empty.
        const bool hasScene = std::any_of (items.begin(), items.end(),
                                           [&] (const auto& item) { return item.group == group.id && ! item.sticker; });
        if (hasScene)
        {
            p.filterKeys.push_back (group.id);
            labels.push_back (group.name);
        }
    }
    p.filterKeys.push_back ("mine");
    labels.push_back (TRANS ("Mine"));

    // If the filter's group has gone from the library, the choice falls back to index 0, "all",
    // and is written back before the grid reads it.
    int chosen = 0;
    for (size_t i = 0; i < p.filterKeys.size(); ++i)
        if (p.filterKeys[i] == p.grid->filter)
            chosen = (int) i;
    p.grid->filter = p.filterKeys[(size_t) chosen];

    // Replaced only when the labels differ, so an ordinary refresh leaves the chips in place. The
    // selection is set after this, as it refers to the new list.
    if (p.chips->getItems() != labels)
        p.chips->setItems (std::move (labels));
    p.chips->selected = chosen;
    p.chips->repaint();

    // Has to follow the settled filter and precede the count below, which reads the rebuilt tiles.
    p.grid->rebuild();
    p.bar->refresh();

    const auto& tiles = p.grid->getItems();
    // Counts what the filter shows, without the add tile: "mine" with two own files gives 2.
    const auto count = std::count_if (tiles.begin(), tiles.end(), [] (const auto& item) { return ! item.isAddTile; });
    p.left.subtitle = TRANS ("%d scenes").replace ("%d", juce::String ((int) count));

    p.left.resized();
    p.left.repaint();
    p.right.resized();
    p.info->repaint();
    layOutRightIfInfoChanged();
}

void ScenesView::layOutRightIfInfoChanged()
{
    auto& info = *parts->info;
    // The card's height depends on how its texts wrap. Comparing first spares the right column a
    // new layout at each progress step.
    if (info.heightForWidth (info.getWidth()) != info.getHeight())
        parts->right.resized();
}

void ScenesView::chipClicked (int index)
{
    auto& p = *parts;
    // The index comes from the chips, so it is checked against the current keys before use.
    if (index < 0 || index >= (int) p.filterKeys.size())
        return;
    p.grid->filter = p.filterKeys[(size_t) index];
    refresh();
}

void ScenesView::downloadTick()
{
    // The percentage is read again as the card paints; a longer or shorter status may then need
    // another height.
    parts->info->repaint();
    layOutRightIfInfoChanged();
}

void ScenesView::resized()
{
    const int inner = juce::jmax (getWidth() - 20, 0);
    // The right side takes a third, held between 220 and 300. A width of 1000 leaves 980 inside:
    // 300 on the right from x = 690 and 670 on the left, with 10 px between. In a very narrow
    // window the right side takes what there is and the left shrinks to 0.
    const int right = juce::jmin (inner, juce::jlimit (220, 300, inner / 3));
    const int height = juce::jmax (getHeight() - 20, 0);
    parts->right.setBounds (inner - right + 10, 10, right, height);
    parts->left.setBounds (10, 10, juce::jmax (inner - right - 10, 0), height);
}
} // namespace mrlive
