/*
 * Presents the possible scene backgrounds as a grid of tiles and turns clicks, drops and picked
 * files into calls on the shared LiveContext. rebuild() turns the current filter into a flat item
 * list; height, hit test and painting then place tile i through the same geometryFor(), so an
 * index means the same tile in each of them. The filter has to be set before rebuild() runs.
 * Additions and removals go to the context and not to the item list, which changes at the next
 * rebuild(). A timer repaints while a listed library scene downloads.
 */
#include "ui/live/ScenesGrid.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "camera/CameraLibrary.h"
#include "ui/Icons.h"
#include "ui/KitText.h"
#include "ui/StudioToast.h"
#include "ui/live/LiveContext.h"

#include <cmath>

namespace mrlive
{
namespace
{
const juce::StringArray& acceptedExtensions()
{
    // Written without dots and compared without regard to case. The wildcard in openFilePicker()
    // repeats these eight extensions, so a change here has to be made there too.
    static const juce::StringArray list = juce::StringArray::fromTokens ("mp4;mov;m4v;png;jpg;jpeg;heic;webp", ";", {});
    return list;
}

const juce::Font& nameFont()
{
    static const juce::Font font (11.5f, juce::Font::bold);
    return font;
}

juce::Path roundedTile (juce::Rectangle<float> r)
{
    juce::Path p;
    p.addRoundedRectangle (r, 10.0f);
    return p;
}

bool landscapeOf (const LiveContext& c)
{
    // Relies on activeIndex being a valid index into scenes; there is no check here.
    return c.scenes[(size_t) c.activeIndex].landscape != 0;
}
} // namespace

juce::Rectangle<int> ScenesView::Grid::Geometry::tile (int index) const
{
    // Fills row by row with a 10 px gap. At width 340 there are 3 columns of 106 x 188 tiles, so
    // index 4 is column 1, row 1, at x = 116, y = 198.
    return { (tileWidth + 10) * (index % columns), (tileHeight + 10) * (index / columns), tileWidth, tileHeight };
}

ScenesView::Grid::Grid (LiveContext& c) : context (&c)
{
    showMenu = [this] (const ChoiceMenu& menu, std::function<void (int)> callback) {
        ChoiceMenu::show (menu, this, {}, std::move (callback));
    };
    startTimer (200);
}

ScenesView::Grid::~Grid() = default;

juce::String ScenesView::Grid::nameOfPath (const juce::String& path)
{
    // Without a "/" the search gives -1, so the name starts at 0. The dot counts only after the
    // first character of the name: "/a.b/clip" gives "clip", a name such as ".mp4" stays whole,
    // and "beach.v2.mp4" gives "beach.v2".
    const int start = path.lastIndexOfChar ('/') + 1;
    const int dot = path.lastIndexOfChar ('.');
    return dot > start ? path.substring (start, dot) : path.substring (start);
}

bool ScenesView::Grid::hasAcceptedExtension (const juce::String& path)
{
    // Cut down to the file name first, so that a dot in a folder name is not taken for the start
    // of an extension.
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    const int dot = name.lastIndexOfChar ('.');
    return dot >= 0 && acceptedExtensions().contains (name.substring (dot + 1), true);
}

void ScenesView::Grid::rebuild()
{
    items.clear();
    // Drops the scaled copies of tiles that may no longer be listed; those still shown are scaled
    // again when next painted.
    scaledThumbnails.clear();
    // The add tile comes first, then the own files, then the library scenes. A library group id as
    // the filter skips this block and so has no add tile.
    if (filter == "all" || filter == "mine")
    {
        items.push_back ({ true, {}, {}, false });
        // The "file:" prefix marks an own file's asset id; removeOwnFile() strips it again to find
        // the path in myMedia.
        for (const auto& path : context->state.myMedia)
            items.push_back ({ false, "file:" + path, nameOfPath (path), true });
    }
    if (filter != "mine")
        for (const auto& item : context->library->items())
            if (! item.sticker && (filter == "all" || item.group == filter))
                items.push_back ({ false, item.id, item.name, false });

    // The number of rows may have changed, and with it the preferred height, so the parent has to
    // lay out again.
    if (auto* parent = getParentComponent())
        parent->resized();
    repaint();
}

ScenesView::Grid::Geometry ScenesView::Grid::geometryFor (int w)
{
    Geometry g;
    // Each column takes at least 100 px plus a 10 px gap; the added 10 makes up for the last
    // column having no gap after it. Width 340 gives 350 / 110 = 3 columns, and below 320 it stays
    // at two.
    g.columns = juce::jmax (2, (w + 10) / 110);
    // The gaps are taken off before dividing: (340 - 30 + 10) / 3 = 106. The division rounds down,
    // which here leaves 2 px unused at the right edge. The height follows as 16:9 upright, 188.
    g.tileWidth = (w - 10 * g.columns + 10) / g.columns;
    g.tileHeight = 16 * g.tileWidth / 9;
    return g;
}

int ScenesView::Grid::heightForWidth (int width) const
{
    if (items.empty())
        return 0;
    const auto g = geometryFor (width);
    // The integer division has to come before the multiplication, as it counts the rows after the
    // first. Seven items in 3 columns: 6 / 3 = 2 further rows, so 188 + 2 * 198 = 584.
    return g.tileHeight + ((int) items.size() - 1) / g.columns * (g.tileHeight + 10);
}

int ScenesView::Grid::tileIndexAt (juce::Point<int> point) const
{
    const auto g = geometryFor (getWidth());
    for (int i = 0; i < (int) items.size(); ++i)
        if (g.tile (i).contains (point))
            return i;
    // A point in a gap between tiles also ends here, so hovering or clicking there hits nothing.
    return -1;
}

// ---------------------------------------------------------------- painting

void ScenesView::Grid::paint (juce::Graphics& g)
{
    const auto geometry = geometryFor (getWidth());
    const auto clip = g.getClipBounds();
    for (int i = 0; i < (int) items.size(); ++i)
    {
        const auto r = geometry.tile (i);
        // Skipping tiles outside the clip also puts off scaling their thumbnails until they scroll
        // into view.
        if (! clip.intersects (r))
            continue;
        if (items[(size_t) i].isAddTile)
            paintAddTile (g, r, i == hoverIndex);
        else
            paintMediaTile (g, items[(size_t) i], r, i == hoverIndex);
    }
}

void ScenesView::Grid::paintAddTile (juce::Graphics& g, juce::Rectangle<int> r, bool hovered) const
{
    const auto& p = context->lookAndFeel.palette;
    const auto box = r.toFloat();
    g.setColour (dragOver ? p.accentBlue.withAlpha (0.14f) : hovered ? p.controlHover : p.insetBg);
    g.fillRoundedRectangle (box, 10.0f);

    // Inset by 1 px so that the 1.2 px stroke, which is centred on the path, stays within the
    // tile.
    const auto outline = roundedTile ({ box.getX() + 1.0f, box.getY() + 1.0f, juce::jmax (box.getWidth() - 2.0f, 0.0f),
                                        juce::jmax (box.getHeight() - 2.0f, 0.0f) });
    juce::Path dashed;
    const float dashes[] = { 5.0f, 4.0f };
    // Turns the outline into a path of separate dashes, 5 px on and 4 px off, which is then filled
    // and not stroked.
    juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (dragOver || hovered ? p.accentBlue : p.comboBorder);
    g.fillPath (dashed);

    // Icon, title and hint are placed around the tile's middle. For a height of 188 they span 54
    // to 76, 82 to 100 and 102 to 132 from the top.
    const int x = r.getX(), y = r.getY(), tw = r.getWidth(), th = r.getHeight();
    StudioIcons::drawIcon (g, 115, { (float) (x + tw / 2 - 11), (float) (y + th / 2 - 40), 22.0f, 22.0f }, p.accentCyan, 1.8f);

    g.setColour (p.textPrimary);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawText (TRANS ("My videos"), juce::Rectangle<int> (x, y + th / 2 - 12, tw, 18), juce::Justification::centred, true);

    g.setColour (p.textMuted);
    g.setFont (juce::Font (10.5f));
    g.drawFittedText (TRANS ("Drop or pick MP4, MOV, a picture"),
                      juce::Rectangle<int> (x + 10, y + th / 2 + 8, juce::jmax (tw - 20, 0), 30),
                      juce::Justification::centredTop, 2);
}

void ScenesView::Grid::paintMediaTile (juce::Graphics& g, const Item& item, juce::Rectangle<int> r, bool hovered) const
{
    const auto& p = context->lookAndFeel.palette;
    auto& library = *context->library;
    const bool landscape = landscapeOf (*context);
    const auto box = r.toFloat();
    const float x = box.getX(), y = box.getY(), tw = box.getWidth(), th = box.getHeight();
    // Negative means that no download is running; own files get that value without the library
    // being asked.
    const float progress = item.isMyVideo ? -1.0f : library.downloadProgress (item.assetId, landscape);

    // Within the tile, the renderer's edge tables (clips, images, icons) span its lines only.
    juce::Graphics::ScopedSaveState inTile (g);
    g.reduceClipRegion (r);
    {
        juce::Graphics::ScopedSaveState saved (g);
        // The rounded clip ends with this block, so the badge, the download mark and the outlines
        // further down are cut by the plain rectangle alone.
        g.reduceClipRegion (roundedTile (box));

        const auto thumb = context->thumbnailFor (item.assetId);
        if (thumb.isValid())
        {
            // Images are drawn with the context's current opacity, so it is set here instead of
            // relying on what was drawn before.
            g.setOpacity (1.0f);
            g.drawImageAt (scaledThumbnail (item.assetId, thumb, r.getWidth(), r.getHeight()), r.getX(), r.getY());
        }
        else
        {
            // The uint8 cast picks the 0 to 255 overload of withAlpha; 0x59 is 89 / 255, about the
            // 0.35 used for the other end.
            g.setGradientFill (juce::ColourGradient (p.accentBlue.withAlpha ((juce::uint8) 0x59), x, y,
                                                     p.catViolet.withAlpha (0.35f), x + tw, y + th, false));
            g.fillRect (box);
            StudioIcons::drawIcon (g, 118, { x + (tw - 26.0f) / 2.0f, y + (th - 26.0f) / 2.0f - 10.0f, 26.0f, 26.0f },
                                   juce::Colours::white.withAlpha ((juce::uint8) 0xB2), 1.8f);
        }

        const float textWidth = tw - 16.0f;
        const int nameHeight = item.name.isEmpty() ? 0 : kit::textHeight (item.name, nameFont(), (int) textWidth);
        // The dark band behind the name grows with it: a name 30 px high gives 48, while 16 px or
        // less, or no name, gives 34. bandTop keeps the band from starting above the tile.
        const float band = (float) juce::jmax (nameHeight + 18, 34);
        const float bandTop = y + juce::jmax (th - band, 0.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, x, bandTop,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 0xB2), x, y + th, false));
        g.fillRect (juce::Rectangle<float> (x, bandTop, tw, y + th - bandTop));

        // The text ends 4 px above the bottom edge, which leaves exactly the strip that the
        // progress bar fills during a download.
        if (item.name.isNotEmpty() && textWidth > 0.0f)
            kit::drawText (g, item.name, nameFont(), juce::Colours::white,
                           { x + 8.0f, y + th - 4.0f - (float) nameHeight, textWidth, (float) nameHeight },
                           juce::Justification::bottomLeft);

        if (! item.isMyVideo && progress >= 0.0f)
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
            g.fillRect (juce::Rectangle<float> (x, y + th - 4.0f, tw, 4.0f));
            g.setColour (p.accentCyan);
            g.fillRect (juce::Rectangle<float> (x, y + th - 4.0f, juce::jmax (juce::jmin (progress, 1.0f) * tw, 0.0f), 4.0f));
        }
    }

    if (item.isMyVideo)
    {
        const juce::Font badgeFont (10.0f, juce::Font::bold);
        const auto mine = TRANS ("Mine");
        // Measured from the translated word, with 6 px on either side, so the pill fits in each
        // language.
        const float w = std::ceil (badgeFont.getStringWidthFloat (mine) + 12.0f);
        const juce::Rectangle<float> badge (x + 6.0f, y + 6.0f, w, 17.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8C));
        g.fillRoundedRectangle (badge, 8.5f);
        g.setColour (juce::Colours::white);
        g.setFont (badgeFont);
        g.drawText (mine, badge, juce::Justification::centred, false);
    }
    else if (library.findItem (item.assetId) != nullptr && ! library.isVariantDownloaded (item.assetId, landscape)
             && progress < 0.0f)
    {
        // The download mark: a scene the library knows, whose file for the active scene's
        // orientation is not on disk and is not being fetched.
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillEllipse (x + tw - 28.0f, y + 6.0f, 22.0f, 22.0f);
        StudioIcons::drawIcon (g, 61, { x + tw - 23.0f, y + 11.0f, 12.0f, 12.0f }, juce::Colours::white.withAlpha (0.9f), 1.9f);
    }

    const auto& scene = context->scenes[(size_t) context->activeIndex];
    const juce::Rectangle<float> thick (x + 1.0f, y + 1.0f, juce::jmax (tw - 2.0f, 0.0f), juce::jmax (th - 2.0f, 0.0f));
    // One outline at most, by priority: the background still pending, then the scene's current
    // one, then the hovered tile.
    if (context->pendingBackground.isNotEmpty() && item.assetId == context->pendingBackground)
    {
        g.setColour (p.accentCyan.withAlpha (0.7f));
        g.drawRoundedRectangle (thick, 10.0f, 2.0f);
    }
    else if (item.assetId == scene.backgroundAsset)
    {
        g.setColour (p.accentBlue);
        g.drawRoundedRectangle (thick, 10.0f, 2.0f);
    }
    else if (hovered)
    {
        g.setColour (p.textPrimary.withAlpha (0.35f));
        g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, juce::jmax (tw - 1.0f, 0.0f), juce::jmax (th - 1.0f, 0.0f) }, 10.0f, 1.0f);
    }
}

const juce::Image& ScenesView::Grid::scaledThumbnail (const juce::String& assetId, const juce::Image& thumb, int w, int h) const
{
    // A new entry starts with a null source, which differs from a valid thumbnail and so forces
    // the first scaling. Images compare by shared pixel data, not by content. The returned
    // reference stays good until rebuild() clears the map. The thumbnail has to be valid, since
    // its size is divided by below.
    auto& entry = scaledThumbnails[assetId];
    if (entry.source != thumb || entry.scaled.getWidth() != w || entry.scaled.getHeight() != h)
    {
        entry.source = thumb;
        entry.scaled = juce::Image (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true, juce::SoftwareImageType());
        juce::Graphics g (entry.scaled);
        // Fills the tile, centred, the overflow cut off.
        const float scale = juce::jmax ((float) w / (float) thumb.getWidth(), (float) h / (float) thumb.getHeight());
        // A 1920 x 1080 picture in a 106 x 188 tile is scaled by 188 / 1080 to about 334 x 188 and
        // drawn from x = -114, so some 114 px are lost on each side.
        const float sw = (float) thumb.getWidth() * scale, sh = (float) thumb.getHeight() * scale;
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (thumb, { ((float) w - sw) / 2.0f, ((float) h - sh) / 2.0f, sw, sh });
    }
    return entry.scaled;
}

// ---------------------------------------------------------------- mouse

void ScenesView::Grid::mouseMove (const juce::MouseEvent& e)
{
    const int i = tileIndexAt (e.getPosition());
    // Repaints when the pointer changes tiles, not at each mouse move.
    if (i == hoverIndex)
        return;
    hoverIndex = i;
    setMouseCursor (i >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ScenesView::Grid::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex < 0)
        return;
    hoverIndex = -1;
    repaint();
}

void ScenesView::Grid::mouseUp (const juce::MouseEvent& e)
{
    const int i = tileIndexAt (e.getPosition());
    if (i < 0)
        return;
    // A copy, not a reference: the calls below can lead to rebuild(), which empties the list, and
    // the name is still needed for the toast.
    const auto item = items[(size_t) i];
    if (item.isAddTile)
    {
        openFilePicker();
        return;
    }
    // The menu exists for own files alone; a popup click on a library tile goes on to the
    // selection below.
    if (item.isMyVideo && e.mods.isPopupMenu())
    {
        ChoiceMenu menu;
        menu.sections.push_back ({ {}, { MenuChoice::make (1, TRANS ("Remove from My videos")) } });
        // The menu answers later, when the grid may already be gone. An id other than 1 leaves the
        // list as it is.
        juce::WeakReference<Grid> weak (this);
        showMenu (menu, [weak, assetId = item.assetId] (int id) {
            if (id == 1 && weak != nullptr)
                weak->removeOwnFile (assetId);
        });
        return;
    }

    context->setSceneBackground (item.assetId);
    // Nothing pending after the call is taken to mean that the change has been made. Otherwise
    // there is no toast, and the tile is painted with the pending outline.
    if (context->pendingBackground.isEmpty())
        StudioToast::show (StudioToast::notice, TRANS ("Scene changed"), item.name, 3600, context->toastAnchor);
    repaint();
}

void ScenesView::Grid::removeOwnFile (const juce::String& assetId)
{
    // "file:" is 5 characters long, so "file:/clips/a.mp4" gives "/clips/a.mp4", matched with
    // case. The entry leaves the list; nothing here deletes the file itself.
    const auto path = assetId.startsWith ("file:") ? assetId.substring (5) : juce::String();
    context->state.myMedia.removeString (path, false);
    context->applyCameraSettings();
}

void ScenesView::Grid::openFilePicker()
{
    // Kept as a member because launchAsync() returns at once and the chooser has to live until the
    // dialog closes.
    chooser = std::make_unique<juce::FileChooser> (TRANS ("Pick a video or a picture for the background"), juce::File(),
                                                   "*.mp4;*.mov;*.m4v;*.png;*.jpg;*.jpeg;*.heic;*.webp");
    juce::WeakReference<Grid> weak (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [weak] (const juce::FileChooser& fc) {
                              if (weak == nullptr)
                                  return;
                              const auto file = fc.getResult();
                              // A cancelled dialog returns an empty File, which adds nothing.
                              if (file != juce::File() && file.existsAsFile())
                                  weak->context->addToMyVideos (file.getFullPathName());
                          });
}

// ---------------------------------------------------------------- drops and the timer

bool ScenesView::Grid::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One accepted file is enough to take the drag, whatever else is in it.
    for (const auto& f : files)
        if (hasAcceptedExtension (f))
            return true;
    return false;
}

void ScenesView::Grid::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void ScenesView::Grid::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void ScenesView::Grid::filesDropped (const juce::StringArray& files, int, int)
{
    // JUCE may not call fileDragExit() after a drop, so the highlight has to be cleared here as
    // well.
    dragOver = false;
    for (const auto& f : files)
        if (hasAcceptedExtension (f))
        {
            context->addToMyVideos (f);
            // Of several dropped files, just the first accepted one is added.
            break;
        }
    repaint();
}

void ScenesView::Grid::timerCallback()
{
    if (! isShowing())
        return;
    const bool landscape = landscapeOf (*context);
    // The first running download is enough, as one repaint covers the whole grid. Once none is
    // left the timer stops repainting, so the finished state has to arrive by another way, such as
    // a rebuild().
    for (const auto& item : items)
        if (! item.isAddTile && ! item.isMyVideo && context->library->isDownloading (item.assetId, landscape))
        {
            repaint();
            if (onDownloadTick)
                onDownloadTick();
            return;
        }
}
} // namespace mrlive
