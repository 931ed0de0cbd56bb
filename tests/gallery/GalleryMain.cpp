// mirel-gallery OUTDIR [NAME...] [--list]
// Renders every registered page (or the named ones) in both gallery themes and both languages
// into OUTDIR/<stem>.<theme>.<lang>.png and writes OUTDIR/index.html. --list prints
// "name<TAB>WIDTHxHEIGHT[<TAB>neutral]" per page instead. Exit code 0 only when every page rendered.

#include "Gallery.h"

#include "support/PrivateHome.h"
#include "I18n.h"
#include "sfx/PkLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace juce
{
// JUCE's own message pump on Linux, declared here by hand so the gallery can run the loop in short
// stretches. With true it returns false as soon as nothing is pending, where false would make it
// wait.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace gallery
{
// The list is made on first use. Registrars are static objects spread over several sources and run
// before main in no fixed order, so a plain global list might not exist yet when the first one
// adds its page.
std::vector<PageInfo>& pages()
{
    static std::vector<PageInfo> list;
    return list;
}

Registrar::Registrar (const char* name, int width, int height, bool neutral, PageFactory make)
{
    pages().push_back ({ name, width, height, neutral, std::move (make) });
}

juce::String fileStemOf (const juce::String& pageName)
{
    return pageName.replaceCharacter ('/', '_');
}

// Drains the queue, sleeps 2 ms and repeats until the time is up. The test comes last, so even 0
// ms handles what is already pending. The sleep keeps the wait from taking a whole processor core.
void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (2);
    } while (juce::Time::getMillisecondCounter() < end);
}
} // namespace gallery

namespace
{
// Two themes by two languages make four pictures per page. Rendering and the index both loop over
// these lists and build the same file names from them, so the two stay in step.
const char* const themeKeys[] = { "obsidian", "studio_light" };
const char* const languages[] = { "vi", "en" };

// No network: the service address points at a closed local port and proxies are dropped.
void cutNetwork()
{
    ::setenv ("MIREL_API_BASE_URL", "http://127.0.0.1:9", 1);
    PkLibrary::setCatalogAddressForTest ("http://127.0.0.1:9/api/v1/public/pk-library");
    // Programs read these names in either case, so both spellings are dropped.
    for (auto name : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        ::unsetenv (name);
}

// JUCE reads window-manager atoms that a bare X server (no window manager) lacks; they are made
// here, and the connection stays open so the server keeps them.
void prepareDisplay()
{
    // Static and never closed: a bare server forgets its atoms when its last client leaves. Having
    // no display is not reported here, since run checks the screen itself, after the point where
    // --list has returned.
    static Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    // The False passed for each name asks the server to create the atom when it is missing.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);
    // Waits until the server has handled the requests, so the atoms exist before JUCE connects and
    // looks them up.
    XSync (display, False);
}

juce::Time fixedClock()
{
    // Months count from 0 here, so 2 is March; the last argument reads the time as UTC and not as
    // local time.
    return juce::Time (2026, 2, 14, 20, 30, 0, 0, false); // 14 March 2026, 20:30 UTC
}

// The desktop window a page is shown in, at the screen's top left (a menu held inside the screen stays
// on the page): the page's background behind the page component.
class PageWindow : public juce::Component
{
public:
    // Content may be null, for a page that just captures another window; the background is then
    // all there is. The bounds are set last because they trigger resized, which sizes the content
    // already added. Opaque holds because paint fills the whole window.
    PageWindow (const ThemePalette& p, std::unique_ptr<juce::Component> c, int w, int h)
        : palette (p), content (std::move (c))
    {
        setOpaque (true);
        if (content != nullptr)
            addAndMakeVisible (*content);
        setBounds (0, 0, w, h);
    }

    ~PageWindow() override
    {
        if (content != nullptr)
            removeChildComponent (content.get());
    }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (palette.windowBgTop, 0.0f, 0.0f, palette.windowBgBottom, 0.0f,
                                                 (float) getHeight(), false));
        g.fillAll();
    }

    void resized() override
    {
        if (content != nullptr)
            content->setBounds (getLocalBounds());
    }

private:
    ThemePalette palette;

public:
    std::unique_ptr<juce::Component> content;
};

// Text carets blink on a timer of their own: hidden, so a picture never depends on the moment.
void hideCarets (juce::Component& c)
{
    // Walks the whole tree, so editors nested at any depth are found. It acts once on what exists
    // now, which is why renderPage calls it after afterShown has run.
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
        editor->setCaretVisible (false);
    for (auto* child : c.getChildren())
        hideCarets (*child);
}

// The screen every picture is taken on: menus and windows place themselves by it.
constexpr int screenWidth = 1280, screenHeight = 800;

// Checks about every 10 ms with the message loop running, so the awaited event can arrive. The
// condition is asked once more at the end to decide the result, so it must be one that can be
// asked repeatedly without changing anything.
bool waitUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        gallery::runMessageLoopFor (10);
    return done();
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream on an existing file appends, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    // The flush comes before the status is read; otherwise an error in writing the last buffered
    // bytes, such as a full disk, would pass as success.
    return png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

// What the screen shows of a part of a window, read back from the X server.
juce::Image grabFromScreen (juce::Component& window, juce::Rectangle<int> area)
{
    // Uses a connection of its own, closed again below. No peer, an empty area, no connection or a
    // failed read all give an invalid image, which callers test with isValid.
    auto* peer = window.getPeer();
    Display* d = peer != nullptr && ! area.isEmpty() ? XOpenDisplay (nullptr) : nullptr;
    if (d == nullptr)
        return {};
    juce::Image picture;
    XSync (d, False);
    // The area is relative to the window, not to the screen; the two agree because the page window
    // sits at 0, 0.
    if (XImage* shot = XGetImage (d, (Window) peer->getNativeHandle(), area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                  (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
    {
        picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                // The shifts fit a 24-bit layout with red on top, as on the screen depth run asks
                // for: 0x336699 splits into 0x33, 0x66 and 0x99.
                const auto p = XGetPixel (shot, x, y);
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p & shot->red_mask) >> 16), (juce::uint8) ((p & shot->green_mask) >> 8),
                                                           (juce::uint8) (p & shot->blue_mask)));
            }
        XDestroyImage (shot);
    }
    XCloseDisplay (d);
    return picture;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Pictures of different size differ, and the loop below relies on equal bounds to stay inside
    // both.
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                return false;
    return true;
}

// Compares with the top left pixel, so the image must be valid and not empty; the caller tests
// isValid first.
bool isOneColour (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto first = pixels.getPixelColour (0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y) != first)
                return false;
    return true;
}

// The screen once another program's window has drawn: two reads in a row alike and not one plain
// colour, within a few seconds (a loaded machine paints late); else the last read.
juce::Image settledFromScreen (juce::Component& window, juce::Rectangle<int> area)
{
    // Each round waits 150 ms, so 30 rounds give a window at least 4.5 s. One that stays plain or
    // keeps moving is not an error: its last read is returned. A failed read ends the loop and
    // comes back invalid, which renderPage reports.
    auto shot = grabFromScreen (window, area);
    for (int i = 0; i < 30 && shot.isValid(); ++i)
    {
        gallery::runMessageLoopFor (150);
        auto next = grabFromScreen (window, area);
        const bool settled = next.isValid() && ! isOneColour (next) && sameImages (shot, next);
        shot = next;
        if (settled)
            break;
    }
    return shot;
}

// A home of the page's own for one picture: nothing a page stores reaches a later page.
struct PageHome
{
    PageHome() : home (mireltest::makePrivateHome ("/tmp/mirel-gallery-page-XXXXXX")) {}
    ~PageHome() { home.deleteRecursively(); }
    juce::File home;
};

// Renders one page in one theme and language; an empty string on success, else the problem.
juce::String renderPage (const gallery::PageInfo& info, ModernLookAndFeel& lf, const char* themeKey, bool english,
                         const juce::File& file)
{
    // Declared first so it is destroyed last, after the page and its window are gone and can store
    // nothing more in it.
    const PageHome pageHome;
    if (pageHome.home == juce::File())
        return "cannot make the page's home";
    // Theme, language and palette are set before the page is made, since page bodies translate
    // their texts and copy colours while building.
    const int themeId = themeIdForKey (themeKey);
    theme::setCurrent (themeId);
    i18n::setLanguage (english);
    lf.applyPalette (theme::presetById (themeId).palette);

    const gallery::Context ctx { lf, lf.palette, english, themeKey, fixedClock(), 12.0 };
    gallery::Page page;
    try
    {
        page = info.make (ctx);
    }
    catch (const std::exception& e)
    {
        return juce::String ("the page threw: ") + e.what();
    }
    // Content alone or a capture alone is enough; a page with neither has nothing to draw.
    if (page.content == nullptr && ! page.capture)
        return "the page made nothing to show";

    // The pointer rests in the screen's far corner, where no page or window of one lies: nothing is
    // hovered by where the last page left it or by when the window appears under it.
    juce::Desktop::setMousePosition ({ screenWidth - 1, screenHeight - 1 });
    // From here the window owns the content and page.content is null, so later checks go through
    // window.content.
    PageWindow window (lf.palette, std::move (page.content), info.width, info.height);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (true);
    // The X server shows a window in its own time, so this waits up to 3 s before the page counts
    // as failed.
    if (! waitUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); }, 3000))
        return "the window did not show";
    gallery::runMessageLoopFor (150);

    if (page.afterShown)
    {
        page.afterShown();
        gallery::runMessageLoopFor (300);
    }

    // The page shows its windows whole: a part that reaches past its edge is a page too small.
    if (window.content != nullptr)
        for (auto* part : window.content->getChildren())
            if (part->isVisible() && ! window.content->getLocalBounds().contains (part->getBounds()))
            {
                // The union gives the size to register: on a 320 by 110 page, a part at 300, 10 of
                // 60 by 40 needs 360 by 110. Menus are dismissed before leaving, as afterShown may
                // have opened one that would stay up for the next page.
                const auto reach = part->getBounds().getUnion (window.content->getLocalBounds());
                juce::PopupMenu::dismissAllActiveMenus();
                return "a part of the page (" + part->getBounds().toString() + ") reaches beyond it: it needs "
                       + juce::String (reach.getRight()) + "x" + juce::String (reach.getBottom());
            }

    hideCarets (window);
    // Asked once and kept: the same window is measured and painted below. The short loop run after
    // it lets the hidden carets repaint.
    auto* extra = page.capture ? page.capture() : nullptr;
    if (extra != nullptr)
        hideCarets (*extra);
    gallery::runMessageLoopFor (20);

    juce::Image picture (juce::Image::RGB, info.width, info.height, true);
    {
        juce::Graphics g (picture);
        g.fillAll (lf.palette.windowBgTop);
        g.drawImageAt (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), 0, 0);
        if (page.fromScreen)
        {
            // The area serves both as a part of the window and as a place on the screen, which
            // works with the window at 0, 0. It must lie on the screen because pixels beyond its
            // edge cannot be read.
            const auto area = page.screenArea ? page.screenArea() : window.getLocalBounds();
            if (! juce::Rectangle<int> (screenWidth, screenHeight).contains (area))
                return "the part read from the screen (" + area.toString() + ") is not on the screen";
            const auto shot = settledFromScreen (window, area);
            if (! shot.isValid())
                return "cannot read the window from the screen";
            g.drawImageAt (shot, area.getX(), area.getY());
        }

        if (page.capture)
        {
            if (extra == nullptr)
            {
                juce::PopupMenu::dismissAllActiveMenus();
                return "the window to capture did not open";
            }
            // Painted into an image with alpha: a window's rounded corners show what is behind.
            const auto at = extra->getScreenPosition() - window.getScreenPosition();
            // Places the captured window relative to the page. On a 640 by 800 page, a menu at 24,
            // 40 of 300 by 700 ends at 324, 740 and fits. The union shows overruns to the right
            // and below; a start left of or above the page is tested by at.x and at.y.
            const auto reach = extra->getBounds().withPosition (at).getUnion ({ info.width, info.height });
            if (reach.getRight() > info.width || reach.getBottom() > info.height || at.x < 0 || at.y < 0)
            {
                juce::PopupMenu::dismissAllActiveMenus();
                return "the captured window (" + extra->getBounds().withPosition (at).toString()
                       + ") reaches beyond the page: it needs " + juce::String (reach.getRight()) + "x"
                       + juce::String (reach.getBottom());
            }
            // An image needs at least one pixel each way, hence the lower limit of 1.
            juce::Image shot (juce::Image::ARGB, juce::jmax (1, extra->getWidth()), juce::jmax (1, extra->getHeight()), true);
            {
                juce::Graphics wg (shot);
                extra->paintEntireComponent (wg, true);
            }
            g.drawImageAt (shot, at.x, at.y);
        }
    }

    // Menus close while the page that opened them still exists, and the loop run lets the closing
    // finish. After that the window leaves the desktop and the content is destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    gallery::runMessageLoopFor (30);
    window.removeFromDesktop();
    window.content.reset();

    if (! writePng (picture, file))
        return "cannot write " + file.getFullPathName();
    return {};
}

void writeIndex (const juce::File& dir, const std::vector<const gallery::PageInfo*>& shown)
{
    juce::String html;
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Mirel Studio gallery</title>\n"
         << "<style>body{font-family:sans-serif;background:#888}td,th{padding:6px;vertical-align:top}"
         << "img{max-width:420px;border:1px solid #444}</style></head><body>\n<table>\n<tr><th>page</th>";
    for (auto* theme : themeKeys)
        for (auto* lang : languages)
            html << "<th>" << theme << " " << lang << "</th>";
    html << "</tr>\n";
    // The cells follow the header's order, theme outside and language inside. Links are bare file
    // names, so the folder can be moved as a whole. A page that failed keeps its row without a
    // picture, since run deletes the file.
    for (auto* info : shown)
    {
        html << "<tr><td>" << info->name.replace ("&", "&amp;").replace ("<", "&lt;") << "<br>" << info->width << " x "
             << info->height << (info->neutral ? "<br>no text" : "") << "</td>";
        for (auto* theme : themeKeys)
            for (auto* lang : languages)
            {
                const auto png = gallery::fileStemOf (info->name) + "." + theme + "." + lang + ".png";
                html << "<td><a href=\"" << png << "\"><img src=\"" << png << "\"></a></td>";
            }
        html << "</tr>\n";
    }
    html << "</table>\n</body></html>\n";
    dir.getChildFile ("index.html").replaceWithText (html);
}

int run (const juce::StringArray& args)
{
    bool list = false;
    juce::String outDir;
    juce::StringArray names;
    // The first word that is not --list is OUTDIR, even when listing. So "--list recorder/idle"
    // lists all pages, while "out --list recorder/idle" lists that one.
    for (auto& a : args)
    {
        if (a == "--list")
            list = true;
        else if (outDir.isEmpty())
            outDir = a;
        else
            names.add (a);
    }
    if (outDir.isEmpty() && ! list)
    {
        std::cerr << "usage: mirel-gallery OUTDIR [NAME...] [--list]\n";
        return 2;
    }

    // The variable counts as set with any value, even an empty one. Without it fixture pages are
    // left out, and asking for one by name ends in "no page named".
    const bool fixtures = std::getenv ("MIREL_GALLERY_FIXTURES") != nullptr;
    std::vector<const gallery::PageInfo*> shown;
    juce::StringArray seen;
    int failures = 0;
    for (auto& p : gallery::pages())
    {
        // A repeated name would write the same files twice, so it makes the run fail, though the
        // rest is still rendered.
        if (seen.contains (p.name))
        {
            std::cerr << "page registered twice: " << p.name << "\n";
            ++failures;
        }
        seen.add (p.name);
        if (p.name.startsWith ("fixture/") && ! fixtures)
            continue;
        // Pointers into the registry hold because registration ended before main; adding a page
        // later could move the entries.
        if (names.isEmpty() || names.contains (p.name))
            shown.push_back (&p);
    }
    // Registration order depends on how the sources are linked; sorting gives the list and index a
    // fixed order.
    std::sort (shown.begin(), shown.end(), [] (auto* a, auto* b) { return a->name < b->name; });

    for (auto& n : names)
        if (std::none_of (shown.begin(), shown.end(), [&] (auto* p) { return p->name == n; }))
        {
            std::cerr << "no page named " << n << "\n";
            ++failures;
        }

    // Answers before the folder is made and the screen is checked, so listing needs neither.
    if (list)
    {
        for (auto* p : shown)
            std::cout << p->name << "\t" << p->width << "x" << p->height << (p->neutral ? "\tneutral" : "") << "\n";
        return failures == 0 ? 0 : 1;
    }

    // A relative OUTDIR is taken from the current folder; an absolute one is used as it is.
    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile (outDir);
    if (! dir.createDirectory())
    {
        std::cerr << "cannot make " << dir.getFullPathName() << "\n";
        return 1;
    }

    // Menus place themselves by the screen, so another size would give other pictures. It is
    // refused here, before anything is rendered.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        display == nullptr || display->totalArea != juce::Rectangle<int> (screenWidth, screenHeight))
    {
        std::cerr << "the gallery takes its pictures on a " << screenWidth << "x" << screenHeight
                  << " screen: run it under xvfb-run -a -s \"-screen 0 " << screenWidth << "x" << screenHeight << "x24\"\n";
        return 1;
    }

    // One look-and-feel serves all pages, with renderPage changing its palette. It has to outlive
    // their windows and is uninstalled below before it goes out of scope.
    ModernLookAndFeel lf;
    installDefaultLookAndFeel (&lf);

    for (auto* p : shown)
        for (auto* theme : themeKeys)
            for (auto* lang : languages)
            {
                const auto file = dir.getChildFile (gallery::fileStemOf (p->name) + "." + theme + "." + lang + ".png");
                const auto problem = renderPage (*p, lf, theme, juce::String (lang) == "en", file);
                if (problem.isNotEmpty())
                {
                    std::cerr << p->name << " (" << theme << ", " << lang << "): " << problem << "\n";
                    // Also removes a picture left by an earlier run, so a failed page cannot pass
                    // for a fresh one. The loop goes on, and one run reports all problems.
                    file.deleteFile();
                    ++failures;
                }
                else
                    std::cout << file.getFileName() << "\n";
            }

    writeIndex (dir, shown);
    removeInstalledLookAndFeel (&lf);
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // A home of the gallery's own, so no picture depends on the user's settings.
    const auto home = mireltest::makePrivateHome ("/tmp/mirel-gallery-XXXXXX");
    if (home == juce::File())
        return 1;
    ::setenv ("TZ", "UTC", 1);
    ::tzset();
    cutNetwork();
    // The environment, time zone and atoms are prepared before JUCE starts below, so its first
    // look at them already finds the gallery's values.
    prepareDisplay();

    int result = 0;
    {
        // The block shuts JUCE down before the home is deleted, so nothing running under it still
        // uses the folder.
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = run (args);
    }
    home.deleteRecursively();
    return result;
}
