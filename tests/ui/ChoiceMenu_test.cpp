/*
 * Checks how a description made of sections and choices turns into a juce::PopupMenu, and how such
 * a menu behaves on screen. The building tests convert a description and read the items back
 * without opening a window. The showing tests open real menus on a private X server, pass keys
 * straight to the menu window and record the ids that are called back. They run the message loop
 * between steps, because JUCE opens and closes menus and delivers their results asynchronously.
 */
#include "ui/ChoiceMenu.h"
#include "support/MenuWindows.h"

// A display of this process's own: menus close when their application loses the keyboard
// focus, so test processes sharing one X server would close each other's menus.
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using StudioIcons::MenuIcon;

// Copies the top-level items out, so the result stays usable after the menu is gone; callers pass
// temporary menus. Copying a JUCE item clones its image through createCopy, so the icons seen by
// the tests have been through MenuIcon::createCopy. Sub-menus are not entered.
std::vector<juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    return items;
}

// Null when the item has no image and also when the image is some other Drawable. The pointer
// belongs to the item, so the list from itemsOf must stay alive while it is used.
const MenuIcon* iconOf (const juce::PopupMenu::Item& item)
{
    return dynamic_cast<const MenuIcon*> (item.image.get());
}

// The other fields keep their defaults, which the first test pins down for "Plain": enabled, not
// ticked and without an icon.
MenuChoice choice (int id, const juce::String& label)
{
    MenuChoice c;
    c.id = id;
    c.label = label;
    return c;
}

bool haveDisplay()
{
    return xserver.available();
}

using mireltest::openMenuWindow;

// Counts all modal components, not just menus, so 0 means that nothing modal is left behind.
int numOpenMenus()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

// Calls the handler directly, so it does not depend on which window has the keyboard focus. The
// outcome of the key still needs the message loop.
void press (juce::Component& menuWindow, int keyCode)
{
    menuWindow.keyPressed (juce::KeyPress (keyCode));
}

// A window on the X server that menus can be opened for.
struct TargetWindow
{
    explicit TargetWindow (int width)
    {
        // The window covers y 100 to 160; a menu opened for it is expected from its bottom edge
        // downwards.
        window.setBounds (100, 100, width, 60);
        window.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        window.setVisible (true);
        window.toFront (true);
        // Gives the X server time to map the window, so that it counts as showing before a menu is
        // opened for it.
        mireltest::runMessageLoopFor (100);
    }

    juce::Component window;
};

struct CallLog
{
    std::vector<int> ids;
    // The function keeps a pointer to this log, so the log must not move or go away while a menu
    // can still call it. Every call is stored, which makes a double callback visible.
    std::function<void (int)> callback() { return [this] (int id) { ids.push_back (id); }; }
};
} // namespace

// ---------------------------------------------------------------- building

TEST (ChoiceMenu, ItemTextsFlagsAndIcons)
{
    ChoiceMenu menu;
    // Title, note and number must leave no trace in the popup menu; the count of exactly five
    // items below shows that they add no row.
    menu.title = "Not shown";
    menu.note = "Not shown either";
    menu.number = 5;

    MenuSection section;
    auto plain = choice (1, "Plain");
    auto detailed = choice (2, "Streaming");
    // The detail is joined to the label in square brackets, giving "Streaming [-14 LUFS]".
    detailed.detail = "-14 LUFS";
    detailed.ticked = true;
    detailed.icon = 17;
    detailed.iconColour = juce::Colour (0xff112233);
    auto disabled = choice (3, "Unavailable");
    disabled.enabled = false;
    disabled.icon = 59;
    // An information row without an icon of its own gets icon 57, while infoWithIcon keeps its 56.
    // Both come out disabled.
    auto info = choice (4, "Status line");
    info.info = true;                      // enabled stays true: info still wins
    info.iconColour = juce::Colour (0x80ff0000);
    auto infoWithIcon = choice (5, "Warning line");
    infoWithIcon.info = true;
    infoWithIcon.icon = 56;
    section.choices = { plain, detailed, disabled, info, infoWithIcon };
    menu.sections = { section };

    const auto items = itemsOf (ChoiceMenu::toPopupMenu (menu));
    ASSERT_EQ (items.size(), 5u);

    // An icon of -1 stands for no image at all. A colour of 0 is a default juce::Colour, meaning
    // that none was chosen.
    struct Expect { int id; const char* text; bool ticked, enabled; int icon; juce::uint32 colour; bool info; };
    const Expect expected[] = {
        { 1, "Plain", false, true, -1, 0, false },
        { 2, "Streaming [-14 LUFS]", true, true, 17, 0xff112233, false },
        { 3, "Unavailable", false, false, 59, 0, false },
        { 4, "Status line", false, false, 57, 0x80ff0000, true },
        { 5, "Warning line", false, false, 56, 0, true },
    };
    for (size_t i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE (expected[i].text);
        const auto& item = items[i];
        EXPECT_EQ (item.itemID, expected[i].id);
        EXPECT_EQ (item.text, juce::String (expected[i].text));
        EXPECT_EQ (item.isTicked, expected[i].ticked);
        EXPECT_EQ (item.isEnabled, expected[i].enabled);
        EXPECT_FALSE (item.isSeparator);
        EXPECT_FALSE (item.isSectionHeader);
        EXPECT_EQ (item.subMenu, nullptr);

        const auto* icon = iconOf (item);
        if (expected[i].icon < 0)
        {
            EXPECT_EQ (item.image, nullptr);
            // Without an image there is no MenuIcon to look into.
            continue;
        }
        ASSERT_NE (icon, nullptr);
        EXPECT_EQ (icon->icon, expected[i].icon);
        EXPECT_EQ (icon->colour.getARGB(), expected[i].colour);
        EXPECT_EQ (icon->info, expected[i].info);
    }
}

TEST (ChoiceMenu, SeparatorsBetweenUntitledSectionsHeadersForTitledOnes)
{
    auto section = [] (const juce::String& title, std::vector<MenuChoice> choices)
    {
        MenuSection s;
        s.title = title;
        s.choices = std::move (choices);
        return s;
    };

    struct Case
    {
        const char* name;
        std::vector<MenuSection> sections;
        std::vector<juce::String> expected; // "-" separator, "#X" header X, else item text
    };
    // A header appears for a titled section that has choices. A separator appears before an
    // untitled one, but only if items came before it. In the third case the first two sections are
    // empty and vanish, so "a" has nothing above it; "Two" brings its header and no separator, and
    // the untitled section after it brings "-".
    const std::vector<Case> cases = {
        { "untitled after untitled",
          { section ({}, { choice (1, "a") }), section ({}, { choice (2, "b") }) },
          { "a", "-", "b" } },
        { "titled sections get headers only",
          { section ("One", { choice (1, "a") }), section ("Two", { choice (2, "b") }) },
          { "#One", "a", "#Two", "b" } },
        { "empty sections are skipped, also for the first one",
          { section ({}, {}), section ("Empty", {}), section ({}, { choice (1, "a") }), section ({}, {}),
            section ("Two", { choice (2, "b") }), section ({}, { choice (3, "c"), choice (4, "d") }) },
          { "a", "#Two", "b", "-", "c", "d" } },
        { "no choices at all", { section ("Only a title", {}), section ({}, {}) }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChoiceMenu menu;
        menu.sections = c.sections;
        std::vector<juce::String> got;
        // The popup menu is a temporary that is gone once the loop starts; the loop is valid
        // because itemsOf returned copies.
        for (const auto& item : itemsOf (ChoiceMenu::toPopupMenu (menu)))
            got.push_back (item.isSeparator ? juce::String ("-")
                                            : item.isSectionHeader ? "#" + item.text : item.text);
        EXPECT_EQ (got, c.expected);
    }
}

TEST (ChoiceMenu, MenuItemHelpers)
{
    juce::PopupMenu menu;
    StudioIcons::addMenuItem (menu, 7, "Headphones", 38, true, true, juce::Colour (0xff00ff00));
    StudioIcons::addMenuItem (menu, 8, "Off", 106, false, false);
    // A styled item is a row to read: it keeps its id but comes out disabled and marked as
    // information.
    StudioIcons::addMenuItemStyled (menu, 9, "Livestream (OBS / TikTok): off", 33, juce::Colour (0xffabcdef));

    const auto items = itemsOf (menu);
    ASSERT_EQ (items.size(), 3u);

    EXPECT_EQ (items[0].itemID, 7);
    EXPECT_TRUE (items[0].isEnabled);
    EXPECT_TRUE (items[0].isTicked);
    EXPECT_TRUE (items[0].shortcutKeyDescription.isEmpty());
    // The colour passed in goes to the icon; the item's own text colour stays unset.
    EXPECT_FALSE (items[0].colour.isOpaque());
    ASSERT_NE (iconOf (items[0]), nullptr);
    EXPECT_EQ (iconOf (items[0])->icon, 38);
    EXPECT_EQ (iconOf (items[0])->colour, juce::Colour (0xff00ff00));
    EXPECT_FALSE (iconOf (items[0])->info);

    EXPECT_FALSE (items[1].isEnabled);
    ASSERT_NE (iconOf (items[1]), nullptr);
    EXPECT_EQ (iconOf (items[1])->colour.getARGB(), 0u);

    EXPECT_EQ (items[2].itemID, 9);
    EXPECT_FALSE (items[2].isEnabled);
    EXPECT_FALSE (items[2].isTicked);
    ASSERT_NE (iconOf (items[2]), nullptr);
    EXPECT_EQ (iconOf (items[2])->icon, 33);
    EXPECT_TRUE (iconOf (items[2])->info);
}

TEST (ChoiceMenu, MenuIconCopiesAndOutline)
{
    const MenuIcon original (62, juce::Colour (0x40102030), true);
    // The copy must still be a MenuIcon with the same fields. JUCE clones images whenever items
    // are copied, so a plain Drawable here would lose the icon number and colour in shown menus.
    const auto copy = original.createCopy();
    const auto* icon = dynamic_cast<const MenuIcon*> (copy.get());
    ASSERT_NE (icon, nullptr);
    EXPECT_EQ (icon->icon, 62);
    EXPECT_EQ (icon->colour, juce::Colour (0x40102030));
    EXPECT_TRUE (icon->info);

    // The bounds are a fixed 24 by 24 box, whatever the shape inside it.
    EXPECT_EQ (original.getDrawableBounds(), juce::Rectangle<float> (0, 0, 24, 24));
    EXPECT_TRUE (original.getOutlineAsPath() == StudioIcons::getIcon (62));
    EXPECT_TRUE (original.getTransform().isIdentity());
    // Icon -1 gives an empty path instead of a lookup with a negative index.
    EXPECT_TRUE (MenuIcon (-1, {}, false).getOutlineAsPath().isEmpty());
}

// ---------------------------------------------------------------- showing (needs an X server)

class ShownMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // FAIL is fatal in SetUp, so googletest skips the test body and no menu is opened without
        // a display.
        if (! haveDisplay())
            FAIL() << "no private X server: " << xserver.problem();
    }

    // Runs even when an ASSERT ended the test early, so an open menu cannot leak into the next
    // test. The short loop lets the closing finish.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        mireltest::runMessageLoopFor (50);
    }

    // The information row comes first on purpose: one press of Down must pass over it and land on
    // id 11.
    static ChoiceMenu twoChoices()
    {
        ChoiceMenu menu;
        MenuSection section;
        auto info = choice (1, "Status");
        info.info = true;
        section.choices = { info, choice (11, "First"), choice (12, "Second") };
        menu.sections = { section };
        return menu;
    }
};

TEST_F (ShownMenu, OpeningAreaFollowsTheTargetAndItsWidth)
{
    // Widths on both sides of the 400 px limit and exactly on it.
    TargetWindow narrow (300), wide (500), edge (400);
    // Never made visible or put on the desktop, so it has bounds but is not showing.
    juce::Component hidden;
    hidden.setBounds (0, 0, 100, 20);

    juce::Desktop::setMousePosition ({ 321, 234 });
    mireltest::runMessageLoopFor (50);
    // The position is read back instead of assumed to be 321, 234, in case the server places the
    // pointer elsewhere. The expected area is a single pixel there.
    const auto mouse = juce::Rectangle<int> (1, 1).withPosition (juce::Desktop::getMousePosition());

    struct Case { const char* name; juce::Component* target; juce::Rectangle<int> area; juce::Rectangle<int> expected; };
    // The order of the rules: a given area with a real size wins; next comes the target's screen
    // bounds if it is showing and narrower than 400 px; otherwise the mouse. An area of 70 by 0
    // counts as not given, so the 300 px target is used.
    const Case cases[] = {
        { "given area wins", &wide.window, { 5, 6, 70, 20 }, { 5, 6, 70, 20 } },
        { "narrow target", &narrow.window, {}, narrow.window.getScreenBounds() },
        { "area without height", &narrow.window, { 5, 6, 70, 0 }, narrow.window.getScreenBounds() },
        { "wide target opens at the mouse", &wide.window, {}, mouse },
        { "400 px is already wide", &edge.window, {}, mouse },
        { "target not showing", &hidden, {}, mouse },
        { "no target", nullptr, {}, mouse },
    };
    for (const auto& c : cases)
        EXPECT_EQ (iconPopupMenuArea (c.target, c.area), c.expected) << c.name;
}

TEST_F (ShownMenu, ChoosingAnItemCallsBackOnceWithItsId)
{
    TargetWindow target (300);
    CallLog log;
    // The empty area makes the menu open for the target's own bounds, as 300 is below the 400 px
    // limit.
    ChoiceMenu::show (twoChoices(), &target.window, {}, log.callback());
    mireltest::runMessageLoopFor (100);

    auto* window = openMenuWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_GE (window->getWidth(), 300);                  // at least as wide as the target
    EXPECT_GE (window->getY(), target.window.getScreenBounds().getBottom() - 1); // below it

    press (*window, juce::KeyPress::downKey);             // skips the information row
    press (*window, juce::KeyPress::returnKey);
    mireltest::runMessageLoopFor (100);

    // Exactly one call, with the id of the choice and not its row number.
    EXPECT_EQ (log.ids, std::vector<int> { 11 });
    EXPECT_EQ (openMenuWindow(), nullptr);
}

TEST_F (ShownMenu, DismissingCallsNothing)
{
    TargetWindow target (300);
    CallLog log;

    ChoiceMenu::show (twoChoices(), &target.window, {}, log.callback());
    mireltest::runMessageLoopFor (100);
    ASSERT_NE (openMenuWindow(), nullptr);
    // Escape is the first way to dismiss and dismissAllActiveMenus the second. Both end without a
    // chosen item, and that must not reach the callback as an id.
    press (*openMenuWindow(), juce::KeyPress::escapeKey);
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (openMenuWindow(), nullptr);

    ChoiceMenu::show (twoChoices(), &target.window, {}, log.callback());
    mireltest::runMessageLoopFor (100);
    ASSERT_NE (openMenuWindow(), nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (openMenuWindow(), nullptr);

    EXPECT_TRUE (log.ids.empty());
}

TEST_F (ShownMenu, DeletingTheTargetClosesTheMenuWithoutACallback)
{
    CallLog log;
    // Held by pointer so that it can be deleted while its menu is still open.
    auto target = std::make_unique<TargetWindow> (300);
    ChoiceMenu::show (twoChoices(), &target->window, {}, log.callback());
    mireltest::runMessageLoopFor (100);
    auto* window = openMenuWindow();
    ASSERT_NE (window, nullptr);
    press (*window, juce::KeyPress::downKey);             // an item is highlighted

    target.reset();
    // Waits longer than the other tests, because no key or call tells the menu to close; it has to
    // notice that its target is gone.
    mireltest::runMessageLoopFor (300);

    EXPECT_EQ (openMenuWindow(), nullptr);
    // A menu that vanished but stayed modal would go on blocking input to the other windows.
    EXPECT_EQ (numOpenMenus(), 0);
    EXPECT_TRUE (log.ids.empty());
}

TEST_F (ShownMenu, ChoosingWithoutACallbackDoesNothing)
{
    TargetWindow target (300);
    juce::PopupMenu menu;
    StudioIcons::addMenuItem (menu, 3, "Only", 46);
    // The last argument is an empty std::function. Calling it would throw, so the menu code has to
    // test it before reporting the choice. The given area lies right below the target window.
    showIconPopupMenu (std::move (menu), &target.window, { 100, 160, 80, 20 }, {});
    mireltest::runMessageLoopFor (100);

    auto* window = openMenuWindow();
    ASSERT_NE (window, nullptr);
    press (*window, juce::KeyPress::downKey);
    press (*window, juce::KeyPress::returnKey);
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (openMenuWindow(), nullptr);
}
