// Gallery pages of the Scenes screen: without a catalogue (the failed check), with a cached
// catalogue, thumbnails, own files, a pending scene downloading with the basic pack, the "Mine"
// filter with a complete pack, and the add tile while files are dragged over it, at 1240 x 776
// and at the page's minimum width.
#include "Gallery.h"

#include "PluginProcessor.h"
#include "camera/CameraLibrary.h"
#include "services/HttpClient.h"
#include "services/Sha256.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/TestWebServer.h"
#include "ui/live/LiveContext.h"
#include "ui/live/ScenesGrid.h"
#include "ui/live/ScenesLibraryBar.h"
#include "ui/live/ScenesView.h"

namespace
{
using mireltest::TestWebServer;

// One row feeds both sides of a test: writeCatalogue turns it into a catalogue entry, and the
// helpers below write or serve files for it. The id joins the two, so it must stay the same in the
// catalogue, in the media paths and in the lookups by findItem.
struct FixtureScene
{
    const char* id;
    const char* name;
    const char* group;
    bool basic;
    // Only top is tested for 0, so a row needs a top colour to get a thumbnail, whatever its
    // bottom colour.
    juce::uint32 top, bottom; // thumbnail colours; 0: no thumbnail
};

// Three rows are basic (studio.neon, studio.warm, nature.beach) and two have no thumbnail
// (nature.forest, stage.concert). The pages name some ids directly, so renaming a row means
// changing those too.
const FixtureScene fixtureScenes[] = {
    { "studio.neon", "Neon studio", "studio", true, 0xff3a2a78, 0xffe0709a },
    { "studio.warm", "Warm living room", "studio", true, 0xff7a4a22, 0xfff2c27a },
    { "studio.club", "Club lights", "studio", false, 0xff102a60, 0xff30d0e0 },
    { "nature.beach", "Beach at sunset with palm trees", "nature", true, 0xffe07040, 0xff3050a0 },
    { "nature.forest", "Forest", "nature", false, 0, 0 },
    { "nature.snow", "Snowy mountains", "nature", false, 0xffd0e0f0, 0xff506080 },
    { "stage.concert", "Concert stage", "stage", false, 0, 0 },
    { "stage.karaoke", "Karaoke bar", "stage", false, 0xff501040, 0xffd04080 },
};

// The same id and variant give the same bytes each time, so the hash in the catalogue, the file on
// disk and the server's reply agree. The filler is 14 * 400 = 5600 bytes; "studio.club portrait "
// adds 21, making 5621. The bytes are plain text, not a picture that can be decoded.
std::string fixtureContent (const juce::String& id, const char* variant)
{
    return (id + " " + variant + " " + juce::String::repeatedString ("scene picture ", 400)).toStdString();
}

// Hash and size are taken from the content itself, so they cannot drift apart. The key goes into
// the JSON unescaped and must not contain quotes or backslashes.
juce::String variantJson (const juce::String& key, const std::string& content)
{
    return "{\"key\": \"" + key + "\", \"sha256\": \"" + sha256Hex (content.data(), content.size()) + "\", \"bytes\": "
           + juce::String ((juce::int64) content.size()) + "}";
}

// A gradient picture with a bright disc, standing in for a scene's still.
juce::Image fixtureStill (juce::Colour top, juce::Colour bottom, int w, int h)
{
    // The software image type keeps drawing independent of the platform's native image type.
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) h, false));
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    const float r = (float) w * 0.18f;
    g.fillEllipse ((float) w * 0.6f - r, (float) h * 0.3f - r, r * 2, r * 2);
    g.setColour (bottom.darker (0.6f));
    // Integer division: for h = 214 the band starts at 160 and is 53 high.
    g.fillRect (0, h * 3 / 4, w, h / 4);
    return image;
}

void writePng (const juce::File& file, const juce::Image& image)
{
    file.getParentDirectory().createDirectory();
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    file.replaceWithData (out.getData(), out.getDataSize());
}

// A processor, a data folder with a cached catalogue (unless none is asked for), a web server
// serving the scene files slowly, and the Scenes screen over a context on them.
class ScenesHolder : public juce::Component
{
public:
    // The folder, the environment variable and the server are members with initialisers, so they
    // are ready before this body runs. The addresses and the catalogue file have to be in place
    // before the context is built, since its library works from them.
    ScenesHolder (ModernLookAndFeel& lookAndFeel, bool withCatalogue) : lf (lookAndFeel)
    {
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        mrcam::CameraLibrary::setCatalogAddressForTest (withCatalogue ? juce::String (server.baseUrl() + "/api/v1/public/camera-library")
                                                                      : juce::String ("http://127.0.0.1:9/api/v1/public/camera-library"));
        if (withCatalogue)
            writeCatalogue();
        // JUCE hands this type to the next processor constructed on this thread, so the call has
        // to come directly before the construction.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        // The pages run the message loop, which would otherwise let the processor's timer change
        // state in the middle of a page.
        processor->stopTimer();
        mrlive::LiveContext::Options options;
        options.startEngine = false;
        context = std::make_unique<mrlive::LiveContext> (*processor, lf, options);
    }

    // Tears down against the order of construction: the view refers to the context, and the
    // context to the processor. The two test settings are static and would otherwise carry over to
    // the next page, so they are cleared once nothing here uses them.
    ~ScenesHolder() override
    {
        view.reset();
        context.reset();
        processor.reset();
        mrcam::CameraLibrary::setCatalogAddressForTest ({});
        HttpClient::setTestCertificateAuthority ({});
    }

    // Called after the page has prepared files and scene state, so that the view starts from them.
    // The holder keeps ownership; addAndMakeVisible only adds a child.
    mrlive::ScenesView& makeView()
    {
        view = std::make_unique<mrlive::ScenesView> (*context);
        addAndMakeVisible (*view);
        return *view;
    }

    // The file of the item's variant, as downloaded; the thumbnail from the fixture colours.
    void markDownloaded (const FixtureScene& s, bool landscape)
    {
        auto& library = *context->library;
        // The scene has to be in the loaded catalogue: the item is used without a null check, so
        // this works only for a holder built with a catalogue.
        const auto* item = library.findItem (s.id);
        const auto key = library.variantKeyFor (s.id, landscape);
        const auto& variant = item->variants.at (key);
        // The variant key doubles as the variant word in the content. The bytes match the
        // catalogue's hash because writeCatalogue hashes the same text for "portrait" and
        // "landscape".
        const auto content = fixtureContent (s.id, key.toRawUTF8());
        const auto file = library.variantFile (s.id, key, variant);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (content.data(), content.size());
    }

    // Needs the loaded catalogue, since the file's path is derived from the item's thumb entry.
    // 120 x 214 is an upright 9:16 shape (120 * 16 / 9 = 213.3).
    void writeThumbnails()
    {
        auto& library = *context->library;
        for (const auto& s : fixtureScenes)
            if (s.top != 0)
                if (const auto* item = library.findItem (s.id))
                    writePng (library.variantFile (s.id, "thumb", item->thumb),
                              fixtureStill (juce::Colour (s.top), juce::Colour (s.bottom), 120, 214));
    }

    // An own file with a thumbnail already made.
    void addOwnFile (const juce::String& name, juce::Colour top, juce::Colour bottom)
    {
        // The file holds text, so no frame could be read from it; the thumbnail is therefore put
        // straight into the context's map. Its key is "file:" plus the full path, the same form
        // minePage uses for the background.
        const auto file = folder.folder.getChildFile ("Videos").getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("fixture clip");
        context->state.myMedia.add (file.getFullPathName());
        context->thumbnails["file:" + file.getFullPathName()] = fixtureStill (top, bottom, 120, 214);
    }

    // Has to run before a download starts. The path is the catalogue's base address plus the
    // variant key, for example /media/studio.club-portrait.jpg.
    void serveSlowly()
    {
        for (const auto& s : fixtureScenes)
            for (const char* key : { "portrait", "landscape" })
            {
                TestWebServer::Reply reply (200, fixtureContent (s.id, key), "image/jpeg");
                // At 1400 bytes every 700 ms, a file of about 5620 bytes needs five pieces, so it
                // is still under way when libraryPage stops waiting after 1600 ms.
                reply.dripIntervalMs = 700;
                reply.dripBytes = 1400;
                server.reply ("/media/" + juce::String (s.id).toStdString() + "-" + key + ".jpg", reply);
            }
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.windowBgTop); }
    void resized() override
    {
        // The view is missing until makeView has run, and a size may arrive before that.
        if (view != nullptr)
            view->setBounds (getLocalBounds());
    }

    ModernLookAndFeel& lf;
    // Declaration order matters from here on: the data path is built from the folder, and the
    // folder and server outlive the processor, context and view declared after them.
    mireltest::ScopedTempFolder folder { "mirel-gallery-scenes" };
    mireltest::ScopedEnvironmentVariable data { "MIREL_CAMERA_DATA", folder.folder.getChildFile ("Camera").getFullPathName() };
    TestWebServer server { TestWebServer::Kind::https };
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<mrlive::LiveContext> context;
    std::unique_ptr<mrlive::ScenesView> view;

private:
    // Runs before the context exists and after the server has started, because the server's
    // address is written into the text.
    void writeCatalogue()
    {
        juce::StringArray items;
        for (const auto& s : fixtureScenes)
        {
            const juce::String id (s.id);
            items.add ("{\"id\": \"" + id + "\", \"name\": \"" + s.name + "\", \"group\": \"" + s.group
                       + "\", \"kind\": \"scene\", \"basic\": " + (s.basic ? "true" : "false") + ", \"variants\": {\"portrait\": "
                       + variantJson (id + "-portrait.jpg", fixtureContent (id, "portrait")) + ", \"landscape\": "
                       + variantJson (id + "-landscape.jpg", fixtureContent (id, "landscape")) + "}, \"thumb\": "
                       + variantJson (id + "-thumb.png", "thumb of " + id.toStdString()) + "}");
        }
        // One item of another kind, with a single "image" variant and neither a basic flag nor a
        // thumb, so the catalogue does not consist of scenes alone.
        items.add ("{\"id\": \"fg.hearts\", \"name\": \"Hearts\", \"group\": \"stickers\", \"kind\": \"sticker\", \"variants\": "
                   "{\"image\": " + variantJson ("fg.hearts.png", "hearts") + "}}");
        const auto text = "{\"version\": 7, \"baseUrl\": \"" + server.baseUrl()
                          + "/media/\", \"groups\": [{\"id\": \"studio\", \"name\": \"Studio\"}, {\"id\": \"nature\", \"name\": "
                            "\"Nature\"}, {\"id\": \"stage\", \"name\": \"Stage\"}, {\"id\": \"stickers\", \"name\": \"Stickers\"}], "
                            "\"items\": ["
                          + items.joinIntoString (", ") + "]}";
        // This has to stay the Library folder below the path in MIREL_CAMERA_DATA.
        const auto library = folder.folder.getChildFile ("Camera").getChildFile ("Library");
        library.createDirectory();
        library.getChildFile ("catalog.json").replaceWithText (text);
    }
};

gallery::Page noCataloguePage (const gallery::Context&, ModernLookAndFeel& lf)
{
    auto holder = std::make_unique<ScenesHolder> (lf, false);
    // The page takes over the holder, so the callback keeps a plain pointer, valid as long as the
    // page owns the component.
    auto* raw = holder.get();
    raw->makeView();
    gallery::Page page (std::move (holder));
    page.afterShown = [raw] {
        // Waits at most 40 * 100 ms = 4 s and stops as soon as the check has ended. The refresh
        // afterwards brings the result into the view.
        for (int i = 0; i < 40 && raw->context->library->catalogState() == mrcam::CameraLibrary::CatalogState::checking; ++i)
            gallery::runMessageLoopFor (100);
        raw->view->refresh();
    };
    return page;
}

// The catalogue with thumbnails and two own files; the active background downloaded, another
// scene pending while the basic pack downloads.
gallery::Page libraryPage (const gallery::Context& ctx, bool dragOver)
{
    auto holder = std::make_unique<ScenesHolder> (ctx.lookAndFeel, true);
    auto* raw = holder.get();
    auto& live = *raw->context;
    raw->writeThumbnails();
    raw->addOwnFile ("Evening intro.mp4", juce::Colour (0xff20304a), juce::Colour (0xff70a0e0));
    raw->addOwnFile ("my.clip.mov", juce::Colour (0xff402010), juce::Colour (0xffd09060));
    // Set to 0 to go with the portrait files that markDownloaded writes below when passed false.
    live.activeSceneRef().landscape = 0;
    live.activeSceneRef().name = TRANS ("Evening show");
    for (const auto& s : fixtureScenes)
        if (juce::String (s.id) == "studio.warm" || juce::String (s.id) == "nature.snow")
            raw->markDownloaded (s, false);
    live.activeSceneRef().backgroundAsset = "studio.warm";
    live.state.basicDeclined = true;
    raw->serveSlowly();
    auto& view = raw->makeView();
    // Sets the grid's flag directly, as no real drag takes place. This variant starts no
    // downloads, so the add tile is the only thing that differs from a library at rest.
    if (dragOver)
        view.ui().grid->dragOver = true;
    gallery::Page page (std::move (holder));
    page.afterShown = [raw, dragOver] {
        if (! dragOver)
        {
            // studio.club has no file yet, so it has to be fetched and stays pending. Of the basic
            // pack, studio.warm is already on disk, which leaves studio.neon and nature.beach.
            raw->context->setSceneBackground ("studio.club");
            raw->context->downloadBasicScenePack();
        }
        gallery::runMessageLoopFor (1600);
        raw->view->refresh();
    };
    return page;
}

// "Mine" with a complete basic pack, checked on the gallery's day.
gallery::Page minePage (const gallery::Context& ctx)
{
    // Everything shown is already on disk or in memory, so the holder is returned without an
    // afterShown step.
    auto holder = std::make_unique<ScenesHolder> (ctx.lookAndFeel, true);
    auto* raw = holder.get();
    auto& live = *raw->context;
    raw->writeThumbnails();
    raw->addOwnFile ("Evening intro.mp4", juce::Colour (0xff20304a), juce::Colour (0xff70a0e0));
    live.activeSceneRef().landscape = 0;
    for (const auto& s : fixtureScenes)
        if (s.basic)
            raw->markDownloaded (s, false);
    live.activeSceneRef().backgroundAsset = "file:" + live.state.myMedia[0];
    const auto checked = live.library->folder().getChildFile ("catalog.checked");
    checked.replaceWithText ("{}");
    // Comes after the write, which would set the time to the present; with ctx.now the page looks
    // the same on each run.
    checked.setLastModificationTime (ctx.now);
    auto& view = raw->makeView();
    // The filter is set on the grid behind the view's back, so the view has to be refreshed.
    view.ui().grid->filter = "mine";
    view.refresh();
    return holder;
}
// Library bars in the texts the other pages do not reach: a check running, an unfinished basic
// pack, and a long error that wraps (the bar grows).
class BarTextsPage : public ScenesHolder
{
public:
    explicit BarTextsPage (ModernLookAndFeel& lookAndFeel) : ScenesHolder (lookAndFeel, false)
    {
        for (int i = 0; i < 3; ++i)
            addAndMakeVisible (*bars.emplace_back (std::make_unique<mrlive::ScenesView::LibraryBar> (*context)));
    }

    // The real check has to end first, and the refresh has to come before the fixed texts, so that
    // neither replaces them afterwards. The final resized call is needed because the bars' heights
    // depend on their texts.
    void settle()
    {
        for (int i = 0; i < 40 && context->library->catalogState() == mrcam::CameraLibrary::CatalogState::checking; ++i)
            gallery::runMessageLoopFor (100);
        for (auto& bar : bars)
            bar->refresh();
        bars[0]->statusText = TRANS ("Checking the scene library...");
        bars[0]->isError = false;
        bars[0]->checkButton.setEnabled (false);
        bars[1]->statusText = TRANS ("Basic pack not finished: %s").replace ("%s", TRANS ("The download was interrupted - try again"));
        bars[2]->statusText = TRANS ("The server sent an answer that could not be read. Check the connection, then press Try again; the scenes you already have keep working.");
        resized();
        repaint();
    }

    // Stacks the bars with a 16 pixel margin and 12 pixel gaps. At a page width of 520 each bar is
    // 488 wide and asks for the height its text needs at that width, so a wrapped text pushes the
    // following bars down.
    void resized() override
    {
        int y = 16;
        for (auto& bar : bars)
        {
            const int w = getWidth() - 32;
            bar->setBounds (16, y, w, bar->heightForWidth (w));
            y = bar->getBottom() + 12;
        }
    }

    // As members of the derived class, the bars are destroyed before the base destructor releases
    // the context they refer to.
    std::vector<std::unique_ptr<mrlive::ScenesView::LibraryBar>> bars;
};
} // namespace

MIREL_GALLERY_PAGE ("livestream/scenes-bar-texts", 520, 230)
{
    auto holder = std::make_unique<BarTextsPage> (ctx.lookAndFeel);
    auto* raw = holder.get();
    gallery::Page page (std::move (holder));
    page.afterShown = [raw] { raw->settle(); };
    return page;
}

MIREL_GALLERY_PAGE ("livestream/scenes-no-catalogue", 1240, 776)
{
    return noCataloguePage (ctx, ctx.lookAndFeel);
}

MIREL_GALLERY_PAGE ("livestream/scenes-library", 1240, 776)
{
    return libraryPage (ctx, false);
}

MIREL_GALLERY_PAGE ("livestream/scenes-library-narrow", 760, 600)
{
    return libraryPage (ctx, false);
}

MIREL_GALLERY_PAGE ("livestream/scenes-mine", 1240, 776)
{
    return minePage (ctx);
}

MIREL_GALLERY_PAGE ("livestream/scenes-drag-over", 760, 600)
{
    return libraryPage (ctx, true);
}
