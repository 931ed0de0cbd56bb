/*
 * Builds popup menus whose rows carry numbered icons and shows them next to a component.
 * toPopupMenu flattens the sections into one juce::PopupMenu, iconPopupMenuArea picks the place on
 * screen, and showIconPopupMenu opens the menu without blocking. A TargetWatch is shared with the
 * menu's callback, so it listens for the target's deletion while the menu is up. The result
 * reaches the caller's callback only after the watch has been told that the menu closed.
 */
#include "ui/ChoiceMenu.h"

namespace StudioIcons
{
MenuIcon::MenuIcon (int iconNumber, juce::Colour iconColour, bool informationRow)
    : icon (iconNumber), colour (iconColour), info (informationRow)
{
}

// PopupMenu copies an item's image through createCopy, so a field left out here would be lost
// whenever an item or a whole menu is copied.
std::unique_ptr<juce::Drawable> MenuIcon::createCopy() const
{
    return std::make_unique<MenuIcon> (icon, colour, info);
}

juce::Path MenuIcon::getOutlineAsPath() const
{
    return getIcon (icon);
}

// The bounds are the same for each icon, not the tight bounds of its outline, so icons of
// different shapes are scaled alike and line up in a column.
juce::Rectangle<float> MenuIcon::getDrawableBounds() const
{
    return { 0.0f, 0.0f, 24.0f, 24.0f };
}

void addMenuItem (juce::PopupMenu& menu, int id, const juce::String& text, int icon,
                  bool enabled, bool ticked, juce::Colour iconColour)
{
    juce::PopupMenu::Item item (text);
    item.setID (id)
        .setEnabled (enabled)
        .setTicked (ticked)
        .setImage (std::make_unique<MenuIcon> (icon, iconColour, false));
    menu.addItem (std::move (item));
}

void addMenuItemStyled (juce::PopupMenu& menu, int id, const juce::String& text, int icon, juce::Colour iconColour)
{
    juce::PopupMenu::Item item (text);
    item.setID (id)
        .setEnabled (false)
        .setTicked (false)
        .setImage (std::make_unique<MenuIcon> (icon, iconColour, true));
    menu.addItem (std::move (item));
}
} // namespace StudioIcons

juce::PopupMenu ChoiceMenu::toPopupMenu (const ChoiceMenu& choices)
{
    juce::PopupMenu menu;
    bool first = true;

    for (const auto& section : choices.sections)
    {
        // Skipped before `first` is cleared, so an empty section leaves neither a header nor a
        // separator. With an empty section followed by two untitled ones, only the second of those
        // gets a separator above it.
        if (section.choices.empty())
            continue;

        if (section.title.isNotEmpty())
            menu.addSectionHeader (section.title);
        else if (! first)
            menu.addSeparator();
        first = false;

        for (const auto& c : section.choices)
        {
            // A label "Mic" with the detail "USB" becomes the single text "Mic [USB]".
            juce::PopupMenu::Item item (c.detail.isEmpty() ? c.label : c.label + " [" + c.detail + "]");
            item.setID (c.id)
                .setTicked (c.ticked)
                .setEnabled (c.enabled && ! c.info);

            if (c.icon >= 0)
                item.setImage (std::make_unique<StudioIcons::MenuIcon> (c.icon, c.iconColour, c.info));
            else if (c.info)
                item.setImage (std::make_unique<StudioIcons::MenuIcon> (57, c.iconColour, true));

            menu.addItem (std::move (item));
        }
    }
    return menu;
}

void ChoiceMenu::show (const ChoiceMenu& choices, juce::Component* target, juce::Rectangle<int> area,
                       std::function<void (int)> callback)
{
    showIconPopupMenu (toPopupMenu (choices), target, area, std::move (callback));
}

juce::Rectangle<int> iconPopupMenuArea (juce::Component* target, juce::Rectangle<int> area)
{
    if (area.getWidth() > 0 && area.getHeight() > 0)
        return area;

    // A target 399 px wide is used as the area, one of 400 px is not: showIconPopupMenu takes the
    // area's width as the menu's minimum width, so a wide target would stretch the menu.
    if (target != nullptr && target->isShowing() && target->getWidth() < 400)
        return target->getScreenBounds();

    return juce::Rectangle<int> (1, 1).withPosition (juce::Desktop::getMousePosition());
}

namespace
{
// Closes the open menu when its target is deleted. JUCE's deletion check only turns the
// result into 0 once the menu closes by other means, so the menu would stay up.
class TargetWatch : private juce::ComponentListener
{
public:
    explicit TargetWatch (juce::Component& t) : target (&t) { t.addComponentListener (this); }

    ~TargetWatch() override
    {
        if (auto* t = target.get())
            t->removeComponentListener (this);
    }

    void menuClosed() { menuOpen = false; }

private:
    void componentBeingDeleted (juce::Component& c) override
    {
        // Unregistering must happen here, because once `target` is cleared the destructor has
        // nothing left to unregister from.
        c.removeComponentListener (this);
        target = nullptr;
        // dismissAllActiveMenus closes whichever menus are open, so it may run only while this
        // watch's own menu is still up.
        if (menuOpen)
            juce::PopupMenu::dismissAllActiveMenus();
    }

    juce::WeakReference<juce::Component> target;
    bool menuOpen = true;
};
} // namespace

void showIconPopupMenu (juce::PopupMenu menu, juce::Component* target, juce::Rectangle<int> area,
                        std::function<void (int)> callback)
{
    const auto screenArea = iconPopupMenuArea (target, area);

    // The menu is at least 240 px wide: an area of 1 px gives 240, one of 320 px gives 320.
    auto options = juce::PopupMenu::Options()
                       .withTargetScreenArea (screenArea)
                       .withMinimumWidth (juce::jmax (240, screenArea.getWidth()))
                       .withStandardItemHeight (30)
                       .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);

    std::shared_ptr<TargetWatch> watch;
    if (target != nullptr)
    {
        options = options.withDeletionCheck (*target);
        if (menu.getNumItems() > 0)
            watch = std::make_shared<TargetWatch> (*target);
    }

    // The lambda owns the watch, which therefore lives as long as the menu's callback does. It is
    // a shared_ptr because a std::function needs a copyable lambda, and the listener itself must
    // stay at one address.
    menu.showMenuAsync (options, [cb = std::move (callback), watch] (int result)
    {
        // This comes before the callback: if `cb` deletes the target, the watch must not dismiss a
        // menu that `cb` has just opened.
        if (watch != nullptr)
            watch->menuClosed();
        if (result != 0 && cb)
            cb (result);
    });
}
