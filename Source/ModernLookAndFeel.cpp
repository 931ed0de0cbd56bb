/*
 * Paints the JUCE widgets of the interface from one ThemePalette and chooses their fonts. Applying
 * a palette stores a copy and also writes the matching colour ids; the paint methods read some
 * colours from the copy and others through findColour, so the two have to change together.
 * Measuring and painting are paired: menu rows and tooltips are sized with the same spacing and
 * text splitting that their drawing methods assume. The embedded typefaces are loaded once per
 * process and shared between instances. A process-wide registry decides which look and feel is
 * JUCE's default, and two string helpers split bracketed menu texts and upper-case section titles.
 */
#include "ModernLookAndFeel.h"

#include "Resources.h"
#include "ui/Icons.h"
#include "ui/KitText.h"
#include "platform/WindowUtilities.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace
{
using juce::Colour;
using juce::Rectangle;

// Corner radius of the popup menus' background, and of their window without a compositor.
constexpr float popupCornerRadius = 9.0f;

// Alpha byte multiplied by k, nearest whole number, at most 255.
Colour alphaTimes (Colour c, float k)
{
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (c.getAlpha() * k)));
}

// Sets the alpha outright, where alphaTimes scales the one already there. Values outside 0 to 255
// are clamped before the cast, which would otherwise wrap them round.
Colour withAlphaByte (Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha));
}

// Takes the alpha as a share of full opacity: 0.14 gives 35.7, rounded to 36, and 0.06 gives 15.3,
// rounded to 15.
Colour withAlphaFraction (Colour c, float f)
{
    return withAlphaByte (c, juce::roundToInt (255.0f * f));
}

// Curved joints and rounded ends, so that ticks, chevrons and knob arcs have no sharp corners. The
// round cap reaches half the stroke width beyond the end point of a path.
juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// Strokes the points as one open path, in the order given. A single path matters at the corners:
// separate lines would overlap there and show darker spots with a translucent colour.
void strokePolyline (juce::Graphics& g, std::initializer_list<juce::Point<float>> points, float width)
{
    juce::Path p;
    bool first = true;
    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }
    g.strokePath (p, roundStroke (width));
}

// Either pointer may be null when its resource is absent or unreadable, so users of this struct
// test the face they need first.
struct EmbeddedFaces
{
    juce::Typeface::Ptr regular, bold;
};

// Counts runs of the loading block in embeddedFaces, not single faces: one run creates both faces
// and adds 1.
std::atomic<int> facesCreated { 0 };

// Yields a null pointer when the resource is not found or is empty; getTypefaceForFont then falls
// back to the base class instead of failing.
juce::Typeface::Ptr faceFromResource (const char* name)
{
    int size = 0;
    const char* data = mirel::getNamedResource (name, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// Loads both faces on the first call, from whichever thread comes first; call_once makes other
// callers wait until they are complete. A face that came back null stays null, because the block
// does not run again after it has finished.
const EmbeddedFaces& embeddedFaces()
{
    static std::once_flag once;
    static EmbeddedFaces faces;
    std::call_once (once, []
    {
        faces.regular = faceFromResource ("BeVietnamProMedium_ttf");
        faces.bold = faceFromResource ("BeVietnamProSemiBold_ttf");
        facesCreated.fetch_add (1);
    });
    return faces;
}

// The offsets are fixed pixels around the centre, so the mark does not scale with the area. It
// spans about 9 by 7 pixels, plus the 2 pixel stroke, and fits both the icon column and the 20
// pixel column of a menu row.
void drawTickMark (juce::Graphics& g, Rectangle<float> area, Colour colour)
{
    const auto c = area.getCentre();
    g.setColour (colour);
    strokePolyline (g, { { c.x - 4.5f, c.y + 0.2f }, { c.x - 1.4f, c.y + 3.3f }, { c.x + 4.8f, c.y - 3.6f } }, 2.0f);
}

// Angles run clockwise from the top, as in JUCE's addCentredArc, with y growing downwards. Angle 0
// gives (cx, cy - radius) and a quarter turn gives (cx + radius, cy). The ticks and the dot of a
// knob line up with its arc only because both share this convention.
juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}
} // namespace

// Starts with the dark factory palette, so that the stored palette and the colour ids are both
// filled before any widget is painted. A later applyPalette replaces it.
ModernLookAndFeel::ModernLookAndFeel()
{
    palette = ThemePalette();
    ThemePalette dark;
    makeDarkFactoryPalette (dark);
    applyPalette (dark);
}

juce::Typeface::Ptr ModernLookAndFeel::regularTypeface() { return embeddedFaces().regular; }
juce::Typeface::Ptr ModernLookAndFeel::boldTypeface() { return embeddedFaces().bold; }
// Stays 0 until some call first needs a face, and is 1 once the loading block has run.
int ModernLookAndFeel::timesTypefacesCreated() { return facesCreated.load(); }

// Stores colours only and asks no component to repaint, so a caller that switches palettes while
// widgets are showing has to trigger the repaint itself.
void ModernLookAndFeel::applyPalette (const ThemePalette& p)
{
    palette = p;

    // This has to come before the table below: LookAndFeel_V4 resets its colour ids from the
    // scheme here and would overwrite entries set earlier. The nine colours are positional:
    // window, widget and menu background, outline, default text, default fill, highlighted text,
    // highlighted fill, menu text.
    setColourScheme ({ p.sectionBg, p.comboBg, p.popupBg, p.comboBorder, p.textPrimary, p.accentBlue,
                       juce::Colours::white, p.accentBlue, p.textPrimary });

    using namespace juce;
    const Colour none = Colours::transparentBlack;
    // These entries override what the scheme has just set. The popup background is kept slightly
    // below full alpha because JUCE makes a menu window opaque when this id is opaque, and the
    // area outside the rounded corners could then not be see-through. The fill itself is painted
    // from palette.popupBg.
    const std::pair<int, Colour> ids[] = {
        { ComboBox::backgroundColourId, p.comboBg },
        { ComboBox::outlineColourId, p.comboBorder },
        { ComboBox::textColourId, p.textPrimary },
        { ComboBox::arrowColourId, p.textSecondary },
        { ComboBox::focusedOutlineColourId, p.accentBlue },
        { PopupMenu::backgroundColourId, withAlphaByte (p.popupBg, 252) },
        { PopupMenu::textColourId, p.textPrimary },
        { PopupMenu::headerTextColourId, p.textMuted },
        { PopupMenu::highlightedBackgroundColourId, withAlphaFraction (p.accentBlue, p.isDark ? 0.28f : 0.10f) },
        { PopupMenu::highlightedTextColourId, p.textPrimary },
        { TextButton::buttonColourId, p.comboBg },
        { TextButton::buttonOnColourId, p.accentBlue },
        { TextButton::textColourOffId, p.textPrimary },
        { TextButton::textColourOnId, p.onAccent },
        { ToggleButton::textColourId, p.textPrimary },
        { ToggleButton::tickColourId, Colours::white },
        { ToggleButton::tickDisabledColourId, p.comboBorder },
        { ListBox::backgroundColourId, p.cardBgBottom },
        { ListBox::outlineColourId, p.cardBorder },
        { ListBox::textColourId, p.textPrimary },
        { ScrollBar::thumbColourId, withAlphaByte (p.textMuted, 115) },
        { ScrollBar::trackColourId, none },
        { TooltipWindow::backgroundColourId, p.tooltipBg },
        { TooltipWindow::textColourId, Colours::white },
        { TooltipWindow::outlineColourId, none },
        { Label::textColourId, p.textPrimary },
        { ResizableWindow::backgroundColourId, p.sectionBg },
        { DocumentWindow::textColourId, p.textPrimary },
        { Slider::rotarySliderFillColourId, p.accentCyan },
        // Selected text of every field: the scheme's white on blue vanishes over a light field.
        { TextEditor::highlightColourId, withAlphaByte (p.accentBlue, 0x4C) },
        { TextEditor::highlightedTextColourId, p.textPrimary },
    };
    for (auto& [id, colour] : ids)
        setColour (id, colour);
}

// ---------------------------------------------------------------- scroll bar

void ModernLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                       bool vertical, int thumbStart, int thumbSize, bool mouseOver, bool mouseDown)
{
    // The thumb is centred across the bar and grows from 4 to 6 pixels under the mouse. Along the
    // bar it loses 2 pixels at each end: a vertical thumb at 20 with size 30 is drawn from 22 with
    // length 26.
    const float t = (mouseOver || mouseDown) ? 6.0f : 4.0f;
    const auto thumb = vertical
        ? Rectangle<float> ((float) x + ((float) width - t) / 2.0f, (float) thumbStart + 2.0f, t, (float) thumbSize - 4.0f)
        : Rectangle<float> ((float) thumbStart + 2.0f, (float) y + ((float) height - t) / 2.0f, (float) thumbSize - 4.0f, t);

    // The stored thumb colour is translucent on purpose, which leaves room to strengthen it: alpha
    // 115 becomes 184 while the thumb is dragged.
    auto colour = bar.findColour (juce::ScrollBar::thumbColourId);
    if (mouseDown)
        colour = alphaTimes (colour, 1.6f);
    else if (mouseOver)
        colour = alphaTimes (colour, 1.3f);

    // Trimming the ends makes the length zero or negative for a thumb of 4 pixels or less, and
    // then nothing is drawn.
    if (thumb.getWidth() <= 0 || thumb.getHeight() <= 0)
        return;
    g.setColour (colour);
    g.fillRoundedRectangle (thumb, t / 2.0f);
}

int ModernLookAndFeel::getDefaultScrollbarWidth() { return 10; }

// ---------------------------------------------------------------- fonts

juce::Typeface::Ptr ModernLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& faces = embeddedFaces();
    // Only fonts that ask for the default sans-serif placeholder name get the embedded faces; a
    // font naming a concrete typeface goes to the base class. So does a request whose embedded
    // face is null.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
    {
        // A substring test, so that a combined style such as "Bold Italic" also selects the bold
        // face.
        const bool bold = font.getTypefaceStyle().contains ("Bold");
        if (bold && faces.bold != nullptr)
            return faces.bold;
        if (! bold && faces.regular != nullptr)
            return faces.regular;
    }
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

// ---------------------------------------------------------------- buttons

void ModernLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool highlighted, bool down)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // The half pixel inset puts the centre of the 1 pixel outline on pixel centres, which keeps it
    // crisp and inside the button. The clamps keep the size from going negative on a button with
    // no width or height.
    const Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));
    // The radius follows the height up to a limit of 8: a button 21 high gets 0.3 * 20 = 6, one 40
    // high gets 8.
    const float radius = juce::jmin (0.3f * juce::jmax (0.0f, h - 1.0f), 8.0f);
    const bool on = button.getToggleState();

    // A button that is switched on takes its fill from the colour id; otherwise the colour passed
    // in by the caller counts. Pressed wins over hovered, and on buttons are darkened or
    // brightened while off buttons are blended towards a palette colour.
    auto base = on ? button.findColour (juce::TextButton::buttonOnColourId) : backgroundColour;
    if (down)
        base = on ? base.darker (0.15f) : base.interpolatedWith (palette.accentBlue, 0.12f);
    else if (highlighted)
        base = on ? base.brighter (0.08f) : base.interpolatedWith (palette.controlHover, 0.85f);

    // Fading comes after the state blends, so that it halves the alpha of the final fill whichever
    // state was chosen.
    if (! button.isEnabled())
        base = alphaTimes (base, 0.5f);

    g.setColour (base);
    g.fillRoundedRectangle (r, radius);

    if (! on)
    {
        g.setColour (highlighted || down ? withAlphaByte (palette.accentBlue, 140) : palette.comboBorder);
        g.drawRoundedRectangle (r, radius, 1.0f);
    }
}

juce::Font ModernLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Half the button height, limited to 13, a size reached at a height of 26.
    return { juce::jmin (0.5f * (float) buttonHeight, 13.0f), juce::Font::bold };
}

void ModernLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const float h = (float) button.getHeight();
    // Box and text shrink with low buttons. At height 24 the box is 16 at y 4 and the font 13.5;
    // at height 16 the box is 12 at y 2 and the font 12.
    const float s = juce::jmin (h - 4.0f, 16.0f);
    const float f = juce::jmin (0.75f * h, 13.5f);

    drawTickBox (g, button, 4.0f, (h - s) / 2.0f, s, s, button.getToggleState(), button.isEnabled(), highlighted, down);

    auto colour = button.findColour (juce::ToggleButton::textColourId);
    if (! button.isEnabled())
        colour = alphaTimes (colour, 0.5f);
    g.setColour (colour);
    // Changes only the height, so the typeface already set in the graphics context is kept.
    g.setFont (g.getCurrentFont().withHeight (f));

    // The box starts at 4 and the text at box + 12, which leaves a gap of 8 between them; the
    // width of box + 14 less than the button leaves 2 pixels free at the right.
    const int box = juce::roundToInt (s);
    g.drawFittedText (button.getButtonText(),
                      Rectangle<int> (box + 12, 0, juce::jmax (0, button.getWidth() - box - 14), button.getHeight()),
                      juce::Justification::centredLeft, 10);
}

void ModernLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                     bool ticked, bool enabled, bool highlighted, bool /*down*/)
{
    // The box is a square of at most 16, centred in the area given, so callers may pass a
    // rectangle of another shape.
    const float s = juce::jmin (w, h, 16.0f);
    const float bx = x + (w - s) / 2.0f, by = y + (h - s) / 2.0f;
    const Rectangle<float> box (bx, by, s, s);

    if (ticked)
    {
        g.setColour (enabled ? palette.accentBlue : palette.textMuted);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        // The mark is placed in fractions of the box side, its stroke included, and therefore
        // scales with the box, unlike the mark used in menu rows.
        strokePolyline (g, { { bx + 0.24f * s, by + 0.52f * s }, { bx + 0.43f * s, by + 0.7f * s },
                             { bx + 0.78f * s, by + 0.3f * s } }, 0.12f * s);
        return;
    }

    g.setColour (palette.comboBg);
    g.fillRoundedRectangle (box, 4.0f);

    Colour outline;
    if (highlighted && enabled)
        outline = palette.accentBlue;
    else
    {
        // Shifts the border colour away from its stored value: brighter in a dark theme, slightly
        // darker in a light one. A channel of 100 becomes 142 in dark and 90 in light, as the cast
        // truncates. The limit matters for bright channels: 200 would give 285 in dark and is held
        // at 255. Alpha is left as it was.
        const double k = palette.isDark ? 1.0 / 0.7 : 1.0 / 1.1;
        auto channel = [k] (juce::uint8 c) { return (juce::uint8) juce::jmin (255, (int) (c * k)); };
        const auto b = palette.comboBorder;
        outline = Colour (channel (b.getRed()), channel (b.getGreen()), channel (b.getBlue()), b.getAlpha());
    }
    g.setColour (outline);
    g.drawRoundedRectangle ({ bx + 0.5f, by + 0.5f, juce::jmax (0.0f, s - 1.0f), juce::jmax (0.0f, s - 1.0f) }, 4.0f, 1.2f);
}

// ---------------------------------------------------------------- text editor

void ModernLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Fields placed directly in an alert window keep the stock appearance; only the immediate
    // parent is tested.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr)
    {
        juce::LookAndFeel_V4::fillTextEditorBackground (g, width, height, editor);
        return;
    }

    auto colour = editor.findColour (juce::TextEditor::backgroundColourId);
    // A transparent background id is the way for an editor to ask for no fill at all, and the
    // outline method treats its own ids the same way.
    if (colour.isTransparent())
        return;
    if (! editor.isEnabled())
        colour = alphaTimes (colour, 0.5f);
    g.setColour (colour);
    g.fillRoundedRectangle ({ 0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f), juce::jmax (0.0f, (float) height - 1.0f) },
                            juce::jmin (0.3f * (float) height, 8.0f));
}

void ModernLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    // Passing true also counts focus held by a child of the editor. A read-only field keeps the
    // plain outline even with focus, since nothing can be typed there.
    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    const auto colour = editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                                   : juce::TextEditor::outlineColourId);
    if (colour.isTransparent())
        return;

    // The rectangle is inset by half the stroke, so the line stays within the editor at either
    // thickness: a 1.5 wide stroke centred at 0.75 covers 0 to 1.5.
    const float d = focused ? 1.5f : 1.0f;
    g.setColour (colour);
    g.drawRoundedRectangle ({ d / 2.0f, d / 2.0f, juce::jmax (0.0f, (float) width - d), juce::jmax (0.0f, (float) height - d) },
                            juce::jmin (0.3f * (float) height, 8.0f), d);
}

// ---------------------------------------------------------------- popup menus

namespace
{
// Keeps a menu window cut to its rounded background while it lives; deletes itself with it.
class PopupCornerCutter : private juce::ComponentListener
{
public:
    // Must be created with new and on a window that is still alive, because the object owns itself
    // and ends with delete this. The first cut is made here, as the window may already have its
    // size and get no further resize.
    explicit PopupCornerCutter (juce::Component& w) : window (w)
    {
        window.addComponentListener (this);
        cut();
    }

private:
    void cut() { mirel::platform::cutRoundedCornersOf (window, popupCornerRadius); }
    // The cut depends on the size of the window and not on its position, so plain moves are
    // ignored.
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            cut();
    }
    void componentVisibilityChanged (juce::Component&) override { cut(); }
    // Unregisters before deleting, so that the window's listener list keeps no pointer to a dead
    // object. Nothing may use a member after the delete.
    void componentBeingDeleted (juce::Component&) override
    {
        window.removeComponentListener (this);
        delete this;
    }

    juce::Component& window;
};
} // namespace

// The desktop test is made once, at the time of the call, so the window has to be on the desktop
// by then. A menu shown inside a parent component has no native window to cut and is left alone.
// Each call adds another cutter, so one call per window is enough.
void ModernLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    // Without a compositor the transparent corners of a menu would show as a solid colour.
    if (window.isOnDesktop())
        new PopupCornerCutter (window);
}

void ModernLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Inset by half a pixel like the other outlined shapes. The radius is the one
    // PopupCornerCutter passes on, so the painted edge and the cut window have matching corners.
    const Rectangle<float> r (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setColour (palette.popupBg);
    g.fillRoundedRectangle (r, popupCornerRadius);
    g.setColour (palette.popupBorder);
    g.drawRoundedRectangle (r, popupCornerRadius, 1.0f);
}

int ModernLookAndFeel::getPopupMenuBorderSize() { return 6; }

juce::Font ModernLookAndFeel::getPopupMenuFont() { return juce::Font (12.5f); }

// Has to agree with drawPopupMenuItem about the layout: both call splitBracketBadge on the same
// text, so a row painted on two lines has also been given the height for two.
void ModernLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardHeight,
                                                   int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }

    auto font = getPopupMenuFont();
    // Reduces the font for low rows: a standard height of 13 allows 10, while from about 16.3
    // upwards the normal 12.5 fits. A standard height of zero or less means that no limit is set.
    if (standardHeight > 0 && font.getHeight() > (float) standardHeight / 1.3f)
        font.setHeight ((float) standardHeight / 1.3f);

    juce::String label, detail;
    if (splitBracketBadge (text, label, detail))
    {
        idealHeight = 42;
        // The label is measured in bold, the wider form it takes when the item is ticked.
        const auto labelWidth = (int) std::ceil (font.boldened().getStringWidthFloat (label));
        const auto detailWidth = (int) std::ceil (juce::Font (11.0f).getStringWidthFloat (detail));
        // The 72 covers what drawPopupMenuItem takes from a ticked row with an icon: 14 at the
        // sides, 24 for the icon, 6 for the gap, 20 for the tick and 8 of space at the right.
        idealWidth = juce::jmax (labelWidth, detailWidth) + 72;
    }
    else
    {
        idealHeight = standardHeight >= 1 ? standardHeight : 30;
        idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 72;
    }
    // Caps very long entries, whose text then has to fit into the narrower column when it is
    // drawn.
    idealWidth = juce::jmin (idealWidth, 560);
}

void ModernLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (isSeparator)
    {
        g.setColour (palette.popupBorder);
        g.fillRect ((float) (x + 8), (float) (y + h / 2), (float) juce::jmax (0, w - 16), 1.0f);
        return;
    }

    // An icon of the MenuIcon type is not painted as a drawable: it carries an icon, a colour and
    // the info flag, which the code below uses to draw it in theme colours. Other drawables, and
    // null, give a null pointer here.
    const auto* menuIcon = dynamic_cast<const StudioIcons::MenuIcon*> (icon);
    // An info row keeps full-strength text and icon even when it is inactive, and gets no tinted
    // background when ticked.
    const bool info = menuIcon != nullptr && menuIcon->info;

    const Rectangle<float> background ((float) (x + 4), (float) (y + 1), (float) juce::jmax (0, w - 8), (float) juce::jmax (0, h - 2));
    if (isTicked && ! info)
    {
        g.setColour (withAlphaFraction (palette.accentBlue, palette.isDark ? 0.14f : 0.06f));
        g.fillRoundedRectangle (background, 6.0f);
    }
    // Painted after the ticked tint, so on a row that is both, the translucent highlight lies over
    // the tint. Inactive rows show no highlight.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (background, 6.0f);
    }

    // Order of precedence: info, then inactive, then highlighted, and only then the colour
    // supplied with the item. A custom colour is therefore replaced while the mouse is over the
    // row.
    Colour c = textColour != nullptr ? *textColour : palette.textPrimary;
    if (info)
        c = palette.textPrimary;
    else if (! isActive)
        c = withAlphaByte (palette.textMuted, 178);
    else if (isHighlighted)
        c = findColour (juce::PopupMenu::highlightedTextColourId);

    // Columns: icon, gap, then the text column, which gives up space on its right.
    const int contentX = x + 10;
    // Each column takes no more than what remains, so no width turns negative in a narrow row. For
    // w = 200 there are 186 pixels, 162 after the icon and 156 after the gap, and the text starts
    // at x + 40.
    int remaining = juce::jmax (0, juce::jmax (0, w - 8) - 6);
    const int iconWidth = juce::jmin (24, remaining);
    remaining -= iconWidth;
    const int gap = juce::jmin (6, remaining);
    remaining -= gap;
    const int textX = contentX + iconWidth + gap;
    int textWidth = remaining;
    const Rectangle<float> iconColumn ((float) contentX, (float) y, (float) iconWidth, (float) h);

    // Cuts a column off the right end of the text column and returns it. It shrinks textWidth
    // itself, so the order of calls sets the order from the right edge inwards, and text must be
    // drawn after the last call. From 156, a tick leaves 136, a submenu arrow 118 and the final
    // space 110.
    auto takeRight = [&] (int wanted)
    {
        const int taken = juce::jmin (textWidth, wanted);
        textWidth -= taken;
        return Rectangle<float> ((float) (textX + textWidth), (float) y, (float) taken, (float) h);
    };

    const auto tickColour = isActive ? palette.accentBlue : c;
    if (menuIcon != nullptr)
    {
        auto colour = menuIcon->colour;
        // A transparent icon colour stands for "follow the theme": accent for ticked or
        // highlighted rows, secondary text colour otherwise.
        if (colour.isTransparent())
            colour = (isTicked || (isHighlighted && isActive)) ? palette.accentBlue : palette.textSecondary;
        if (! isActive && ! info)
            colour = alphaTimes (colour, 0.5f);
        StudioIcons::drawIcon (g, menuIcon->icon, iconColumn.withSizeKeepingCentre (16.0f, 16.0f), colour, 1.7f);
        // The icon already fills the left column, so the tick moves to the right; without an icon
        // it is drawn in the icon column instead.
        if (isTicked)
            drawTickMark (g, takeRight (20), tickColour);
    }
    else if (icon != nullptr)
    {
        icon->drawWithin (g, iconColumn.reduced (4.0f), juce::RectanglePlacement::centred, 1.0f);
    }
    else if (isTicked)
    {
        drawTickMark (g, iconColumn, tickColour);
    }

    if (hasSubMenu)
    {
        const auto column = takeRight (18);
        const float ax = column.getCentreX(), cy = (float) y + (float) h / 2.0f;
        g.setColour (alphaTimes (c, 0.7f));
        strokePolyline (g, { { ax - 2.0f, cy - 4.0f }, { ax + 2.0f, cy }, { ax - 2.0f, cy + 4.0f } }, 1.6f);
    }

    // Space between the text and whatever was taken on the right. The returned rectangle is not
    // needed, only the reduction of textWidth.
    takeRight (8);

    auto font = getPopupMenuFont();
    if (isTicked)
        font = font.boldened();

    juce::String label, detail;
    const bool split = splitBracketBadge (text, label, detail);
    // Splits the row around its middle with a small gap. In a row of 42 the label is set at the
    // bottom of the first 20 pixels and the detail at the top of the 19 that begin at 23.
    const int half = h / 2;
    if (split)
    {
        g.setColour (c);
        g.setFont (font);
        g.drawFittedText (label, { textX, y, textWidth, juce::jmax (0, half - 1) }, juce::Justification::bottomLeft, 1);

        g.setColour ((! isActive && ! info) ? withAlphaByte (palette.textMuted, 153) : palette.textSecondary);
        g.setFont (juce::Font (11.0f));
        g.drawFittedText (detail, { textX, y + half + 2, textWidth, juce::jmax (0, h - half - 2) },
                          juce::Justification::topLeft, 1, 1.0f);
    }
    else
    {
        g.setColour (c);
        g.setFont (font);
        mrlive::kit::drawTextWithTildes (g, text, { textX, y, textWidth, h }, juce::Justification::centredLeft, 1, 0.0f);
    }

    if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (palette.textMuted);
        g.setFont (juce::Font (12.0f));
        // On a two-line row the shortcut shares the lower half with the detail, which leaves the
        // label line free.
        const Rectangle<int> band = split ? Rectangle<int> (textX, y + half, textWidth, h - half)
                                          : Rectangle<int> (textX, y, textWidth, h);
        g.drawText (shortcutKeyText, band, juce::Justification::centredRight, true);
    }
}

void ModernLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    g.setColour (withAlphaByte (palette.accentCyan, 217));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawFittedText (toUpperCaseVi (sectionName),
                      { area.getX() + 12, area.getY() + 4, juce::jmax (0, area.getWidth() - 24), juce::jmax (0, area.getHeight() - 4) },
                      juce::Justification::centredLeft, 1);
}

// ---------------------------------------------------------------- combo box

void ModernLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // An open list takes precedence over hovering: the hover fill is skipped and the outline
    // becomes full accent instead of a translucent one.
    const bool open = box.isPopupActive();
    const bool hovered = box.isEnabled() && box.isMouseOver (true);
    const float fw = (float) width, fh = (float) height;
    const float r = juce::jmin (0.32f * fh, 8.0f);
    const Rectangle<float> body (0.5f, 0.5f, fw - 1.0f, fh - 1.0f);

    auto fill = box.findColour (juce::ComboBox::backgroundColourId);
    if (hovered && ! open)
        fill = fill.interpolatedWith (palette.controlHover, 0.85f);
    g.setColour (fill);
    g.fillRoundedRectangle (body, r);

    Colour outline;
    if (open)
    {
        g.setColour (withAlphaByte (palette.accentBlue, 46));
        g.drawRoundedRectangle ({ -1.0f, -1.0f, juce::jmax (0.0f, fw + 2.0f), juce::jmax (0.0f, fh + 2.0f) }, r + 1.5f, 3.0f);
        outline = palette.accentBlue;
    }
    else if (hovered)
        outline = withAlphaByte (palette.accentBlue, 140);
    else
        outline = box.findColour (juce::ComboBox::outlineColourId);
    g.setColour (outline);
    g.drawRoundedRectangle (body, r, 1.0f);

    // The sign of k turns the chevron over: with 2 its middle point lies below the ends and it
    // points down, with -2 it points up.
    const float ax = fw - 14.0f, my = fh / 2.0f, k = open ? -2.0f : 2.0f;
    g.setColour (open || hovered ? palette.accentBlue : box.findColour (juce::ComboBox::arrowColourId));
    strokePolyline (g, { { ax - 4.0f, my - k }, { ax, my + k }, { ax + 4.0f, my - k } }, 1.6f);

    // Instead of fading each colour, a half-transparent layer of the section background goes over
    // the finished box. It has to come last to dim the arrow and the outline as well.
    if (! box.isEnabled())
    {
        g.setColour (withAlphaByte (palette.sectionBg, 128));
        g.fillRoundedRectangle (body, r);
    }
}

juce::Font ModernLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Follows the box height up to 13: a box 20 high gets 10.8, one 25 high is already at the
    // limit.
    return juce::Font (juce::jmin (0.54f * (float) box.getHeight(), 13.0f));
}

void ModernLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    const auto font = getLabelFont (label);
    // Works out the same text area that the label itself uses, so the placeholder sits where a
    // selected entry would appear.
    const auto area = label.getBorderSize().subtractedFrom (label.getBounds());
    g.setColour (placeholderTextColour());
    g.setFont (font);
    // Allows as many lines as fit: an area 40 high with a 13 high font gives 3. An area lower than
    // the font still gets one line.
    g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());
}

juce::Colour ModernLookAndFeel::placeholderTextColour() const
{
    return palette.textSecondary;
}

void ModernLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBorderSize ({ 1, 0, 1, 0 });
    // Text runs from 10 to width - 20, just short of the arrow, whose points lie between width -
    // 18 and width - 10 in drawComboBox. A change to one of these needs a matching change to the
    // other.
    label.setBounds (10, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    // A scale of 1 forbids squeezing the letters, so an entry that is too long is shortened
    // instead.
    label.setMinimumHorizontalScale (1.0f);
}

// ---------------------------------------------------------------- sliders

void ModernLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float, float, juce::Slider::SliderStyle style, juce::Slider&)
{
    // Any style other than LinearVertical is drawn as a horizontal bar with a round handle.
    if (style == juce::Slider::LinearVertical)
    {
        const float top = (float) y + 8.0f, bottom = (float) (y + height) - 8.0f, cx = (float) x + (float) width / 2.0f;
        g.setColour (palette.knobTrack);
        g.fillRoundedRectangle ({ cx - 2.5f, top, 5.0f, bottom - top }, 2.5f);

        // The upper limit is raised to top when the slider is too low for its margins, as jlimit
        // needs ordered bounds. With y 0 and height 12, top is 8 and bottom 4, and t becomes 8.
        const float t = juce::jlimit (top, juce::jmax (top, bottom), sliderPos);
        g.setGradientFill (juce::ColourGradient (palette.accentCyan, cx, t, palette.accentBlue, cx, bottom, false));
        g.fillRoundedRectangle ({ cx - 2.5f, t, 5.0f, bottom - t }, 2.5f);

        const Rectangle<float> thumb (cx - 9.0f, t - 5.0f, 18.0f, 10.0f);
        g.setColour (palette.isDark ? juce::Colours::white : palette.accentBlue);
        g.fillRoundedRectangle (thumb, 3.0f);
        g.setColour (palette.cardBorder);
        g.drawRoundedRectangle (thumb, 3.0f, 1.0f);
        return;
    }

    const float left = (float) x + 6.0f, right = (float) (x + width) - 6.0f, cy = (float) y + (float) height / 2.0f;
    g.setColour (palette.knobTrack);
    g.fillRoundedRectangle ({ left, cy - 2.5f, right - left, 5.0f }, 2.5f);

    const float t = juce::jlimit (left, juce::jmax (left, right), sliderPos);
    // At the minimum there is nothing to fill, and the gradient's two end points would coincide.
    if (t > left)
    {
        g.setGradientFill (juce::ColourGradient (palette.accentBlue, left, cy, palette.accentCyan, t, cy, false));
        g.fillRoundedRectangle ({ left, cy - 2.5f, t - left, 5.0f }, 2.5f);
    }

    // The halo goes down first, then the white disc and its ring, so that only the outer 2 pixels
    // of the halo show around the handle.
    g.setColour (withAlphaByte (palette.accentCyan, 76));
    g.fillEllipse (t - 9.0f, cy - 9.0f, 18.0f, 18.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (t - 7.0f, cy - 7.0f, 14.0f, 14.0f);
    g.setColour (palette.accentBlue);
    g.drawEllipse (t - 7.0f, cy - 7.0f, 14.0f, 14.0f, 1.8f);
}

void ModernLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    // One factor fades the whole knob when it is disabled. It is already contained in fillColour
    // and track, while the colours taken straight from the palette further down need it applied
    // there.
    const float m = slider.isEnabled() ? 1.0f : 0.35f;
    const auto fillColour = alphaTimes (slider.findColour (juce::Slider::rotarySliderFillColourId), m);
    const auto track = alphaTimes (palette.knobTrack, m);
    const float cx = (float) x + (float) width / 2.0f, cy = (float) y + (float) height / 2.0f;
    // Outer radius from the shorter side with 2 pixels kept free at each edge: a 64 by 64 area
    // gives 30, with the arc at 22.5 and the body at 17.3.
    const float R = ((float) juce::jmin (width, height) - 4.0f) / 2.0f;
    const float a = startAngle + pos * (endAngle - startAngle);

    for (int i = 0; i <= 12; ++i)
    {
        const float angle = startAngle + ((float) i / 12.0f) * (endAngle - startAngle);
        // Lights the marks up to the value, with 0.01 of tolerance against rounding. At pos 0.5
        // the marks 0 to 6 are lit, as mark 7 needs 0.583. The first condition keeps mark 0 dark
        // when the knob is at its minimum.
        const bool lit = pos > 0.005f && pos + 0.01f >= (float) i / 12.0f;
        g.setColour (lit ? fillColour : track);
        g.drawLine ({ onCircle (cx, cy, R - 3.5f, angle), onCircle (cx, cy, R, angle) }, 1.6f);
    }

    // The track and the value share this path builder, so they have the same centre, radius and
    // start and differ only in where they end.
    auto arc = [&] (float to)
    {
        juce::Path p;
        p.addCentredArc (cx, cy, R - 7.5f, R - 7.5f, 0.0f, startAngle, to, true);
        return p;
    };

    g.setColour (track);
    g.strokePath (arc (endAngle), roundStroke (3.8f));

    if (pos > 0.005f)
    {
        const auto value = arc (a);
        // The wide faint stroke is a glow and must be painted before the narrow one, which would
        // otherwise be tinted by it.
        g.setColour (alphaTimes (fillColour, palette.isDark ? 0.24f : 0.14f));
        g.strokePath (value, roundStroke (7.8f));
        g.setColour (fillColour);
        g.strokePath (value, roundStroke (3.8f));
    }

    const float k = R - 12.7f;
    // Small knobs consist of marks and arc only. The body needs a shorter side of about 42: that
    // gives R = 19 and k = 6.3, while 41 gives 5.8.
    if (k > 6.0f)
    {
        g.setGradientFill (juce::ColourGradient (alphaTimes (palette.knobBodyTop, m), cx - 0.3f * k, cy - 0.5f * k,
                                                 alphaTimes (palette.knobBodyBottom, m), cx + 0.3f * k, cy + k, true));
        g.fillEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k);
        g.setColour (alphaTimes (palette.knobBorder, m));
        g.drawEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k, 1.2f);

        // The pointer dot uses the same angle as the end of the value arc, so it stays visible as
        // a position even at the minimum, where no value arc is drawn.
        const auto dot = onCircle (cx, cy, 0.62f * k, a);
        g.setColour (alphaTimes (fillColour, 0.35f));
        g.fillEllipse (Rectangle<float> (7.2f, 7.2f).withCentre (dot));
        g.setColour (palette.isDark ? fillColour.brighter (0.25f) : fillColour);
        g.fillEllipse (Rectangle<float> (4.2f, 4.2f).withCentre (dot));
    }
}

// ---------------------------------------------------------------- window corner

void ModernLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool mouseOver, bool dragging)
{
    g.setColour (mouseOver || dragging ? palette.accentBlue : withAlphaByte (palette.textMuted, 140));
    const float step = (float) juce::jmin (w, h) / 4.0f;
    // Six dots in a triangle that fills the bottom right corner: three in the lowest row, then
    // two, then one. For a 16 by 16 area the step is 4, and the lowest row starts at x 0.8, 4.8
    // and 8.8.
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 4 - row; ++col)
            g.fillEllipse ((float) w - (float) col * step - 3.2f, (float) h - (float) row * step - 3.2f, 2.4f, 2.4f);
}

// ---------------------------------------------------------------- tooltips

juce::Rectangle<int> ModernLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    const juce::Font font (12.5f, juce::Font::bold);
    int lines = 0, widest = 0;
    for (auto& line : juce::StringArray::fromLines (tipText))
    {
        const int wd = (int) std::ceil (font.getStringWidthFloat (line));
        lines += juce::jmax (1, (int) std::ceil ((double) wd / 398.0));
        widest = juce::jmax (widest, wd);
    }

    const int width = juce::jmin (widest + 24, 420);
    // 17 pixels per line plus 9: two lines give 43, from which drawTooltip gets back (43 - 9) / 17
    // = 2. The font and these numbers have to stay the same in both methods. Empty text is given
    // the height of one line.
    const int height = 17 * juce::jmax (1, lines) + 9;
    // The tip opens towards the middle of the parent area: left of the pointer in the right half,
    // above it in the lower half. The final constraint moves it back inside if it still sticks
    // out.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - width - 12 : screenPos.x + 16;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - height - 8 : screenPos.y + 20;
    return Rectangle<int> (x, y, width, height).constrainedWithin (parentArea);
}

void ModernLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (Rectangle<int> (width, height).toFloat(), 6.0f);
    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawFittedText (text, { 11, 4, juce::jmax (0, width - 22), juce::jmax (0, height - 8) },
                      juce::Justification::centredLeft, juce::jmax (1, (height - 9) / 17), 1.0f);
}

// ---------------------------------------------------------------- registry

juce::Array<juce::LookAndFeel*>& lookAndFeelRegistry()
{
    static juce::Array<juce::LookAndFeel*> registry;
    return registry;
}

// Installing the same object again makes it the default but adds no second entry and does not move
// it within the registry.
void installDefaultLookAndFeel (juce::LookAndFeel* lookAndFeel)
{
    lookAndFeelRegistry().addIfNotAlreadyThere (lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel);
    // Cached typefaces were chosen by the previous default; clearing them makes JUCE ask
    // getTypefaceForFont again.
    juce::Typeface::clearTypefaceCache();
}

// The last entry left becomes the default, whichever object was the default before. With A and B
// installed in that order, removing B brings back A; removing A too passes null, which returns
// JUCE to its built-in look.
void removeInstalledLookAndFeel (juce::LookAndFeel* lookAndFeel)
{
    auto& registry = lookAndFeelRegistry();
    registry.removeAllInstancesOf (lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (registry.isEmpty() ? nullptr : registry.getLast());
    juce::Typeface::clearTypefaceCache();
}

// ---------------------------------------------------------------- text functions

bool splitBracketBadge (const juce::String& text, juce::String& label, juce::String& detail)
{
    label.clear();
    detail.clear();
    if (! text.endsWithChar (']'))
        return false;
    // The bracket that opens the final part, brackets inside it included: "[a [3] b]".
    int open = -1;
    // Walks backwards and counts nesting, so inner brackets stay in the detail. "Reverb [hall
    // [2]]" reaches depth 2, drops to 1 at the inner bracket and to 0 at index 7, which gives
    // "Reverb" and "hall [2]". If the brackets do not balance, open stays -1.
    for (int i = text.length() - 1, depth = 0; i >= 0 && open < 0; --i)
    {
        if (text[i] == ']')
            ++depth;
        else if (text[i] == '[' && --depth == 0)
            open = i;
    }
    if (open < 0)
        return false;

    detail = text.substring (open + 1, text.length() - 1).trim();
    label = text.substring (0, open).trimEnd();
    return label.isNotEmpty() && detail.isNotEmpty();
}

// Maps one character to one character, so the length in characters is kept. Characters outside the
// handled ranges pass through unchanged.
juce::String toUpperCaseVi (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = (juce::uint32) p.getAndAdvance();
        // In ASCII and in the Latin-1 letters, capitals lie 32 below the small ones. 0xF7 sits
        // among those letters but is the division sign and has to be left out.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            c -= 32;
        else if (((c >= 0x1EA1 && c <= 0x1EF9) && (c & 1) != 0)
                 || c == 0x0103 || c == 0x0111 || c == 0x0129 || c == 0x0169 || c == 0x01A1 || c == 0x01B0)
            c -= 1;
        out += juce::String::charToString ((juce::juce_wchar) c);
    }
    return out;
}
