#pragma once

// Pages of mirel-gallery, the picture book of the interface.
//
// Register a page at namespace scope in tests/gallery/<area>Pages.cpp:
//
//     MIREL_GALLERY_PAGE ("kit/controls", 720, 480)
//     {
//         return std::make_unique<MyPage> (ctx.lookAndFeel);   // any juce::Component
//     }
//
// The body receives `ctx` (gallery::Context) and returns a gallery::Page. It runs once per theme
// and language, after the palette and the translation are applied, and builds the page from
// fixture data. The component is shown at the registered size in a desktop window with the
// program's look-and-feel installed; the picture is taken once the message loop has settled.
// A page may also open something after it is shown (Page::afterShown) and name a window to add
// to the picture (Page::capture: menus, top-level windows), drawn at its place on the screen.
// MIREL_GALLERY_PAGE_NEUTRAL registers a page that shows no text (its vi and en pictures may
// be the same). Names are "area/page"; pictures are OUTDIR/<area>_<page>.<theme>.<lang>.png.

#include "ModernLookAndFeel.h"

#include <functional>
#include <memory>
#include <vector>

namespace gallery
{
struct Context
{
    ModernLookAndFeel& lookAndFeel;
    const ThemePalette& palette;
    bool english;
    juce::String themeKey;
    // The gallery's fixed clock: pages that animate or show times use this, never the real clock.
    juce::Time now;
    double seconds; // seconds since the animation start, fixed
};

struct Page
{
    Page() = default;
    template <typename ComponentType>
    Page (std::unique_ptr<ComponentType> c) : content (std::move (c)) {}

    std::unique_ptr<juce::Component> content;
    // Runs once the page is showing (open a menu, a popup...).
    std::function<void()> afterShown;
    // The window to add to the picture, asked after afterShown has settled; null = none.
    std::function<juce::Component*()> capture;
    // The picture is taken from the screen, for a page holding another program's window (a
    // snapshot has none of its pixels).
    bool fromScreen = false;
    // The part of the page read from the screen, asked after afterShown; unset = the whole page.
    // A page larger than the screen reads only a part that lies on it.
    std::function<juce::Rectangle<int>()> screenArea;
};

using PageFactory = std::function<Page (const Context&)>;

struct PageInfo
{
    juce::String name;
    int width = 0, height = 0;
    bool neutral = false;
    PageFactory make;
};

std::vector<PageInfo>& pages();

struct Registrar
{
    Registrar (const char* name, int width, int height, bool neutral, PageFactory make);
};

// File name stem of a page name ("kit/controls" -> "kit_controls").
juce::String fileStemOf (const juce::String& pageName);

// Runs the message loop for a while (pages that need something to settle).
void runMessageLoopFor (int milliseconds);
} // namespace gallery

#define MIREL_GALLERY_JOIN2(a, b) a##b
#define MIREL_GALLERY_JOIN(a, b) MIREL_GALLERY_JOIN2 (a, b)

// Named by a counter rather than the line: sources compiled in one batch share the file scope.
#define MIREL_GALLERY_PAGE_WITH(name, width, height, neutral) MIREL_GALLERY_PAGE_NUMBERED (__COUNTER__, name, width, height, neutral)
#define MIREL_GALLERY_PAGE_NUMBERED(id, name, width, height, neutral)                                           \
    static gallery::Page MIREL_GALLERY_JOIN (galleryPage_, id) (const gallery::Context&);                      \
    static const gallery::Registrar MIREL_GALLERY_JOIN (galleryRegistrar_, id) (                                \
        name, width, height, neutral, &MIREL_GALLERY_JOIN (galleryPage_, id));                                 \
    static gallery::Page MIREL_GALLERY_JOIN (galleryPage_, id) ([[maybe_unused]] const gallery::Context& ctx)

#define MIREL_GALLERY_PAGE(name, width, height) MIREL_GALLERY_PAGE_WITH (name, width, height, false)
#define MIREL_GALLERY_PAGE_NEUTRAL(name, width, height) MIREL_GALLERY_PAGE_WITH (name, width, height, true)
