/*
 * Holds the expected style sheet as literal pieces and compares it character by character with
 * what pageCss returns. The first test varies the four switches with fixed colours and radius; the
 * second varies those values with the switches off. Both join the pieces in order and put the
 * player-only rules last. A change to a selector, a space or the rule order in pageCss therefore
 * needs the same change here.
 */
#include "karaoke/PageCss.h"

#include <gtest/gtest.h>

namespace cssgolden
{
// Expected whatever the switches say. Each piece ends in a newline, so pieces join by plain
// concatenation.
const juce::String always =
        "html { scrollbar-width: none !important; }\n"
        "::-webkit-scrollbar { width: 0 !important; height: 0 !important; display: none !important; }\n"
        "#masthead-ad, #player-ads, ytd-ad-slot-renderer, ytd-in-feed-ad-layout-renderer, ytd-banner-promo-renderer { display: none !important; }\n";
// Besides hiding the bar, the height variable and the top margin go to zero, so that no empty
// strip is kept for it.
const juce::String masthead =
        "#masthead-container, ytd-masthead { display: none !important; }\n"
        "ytd-app { --ytd-masthead-height: 0px !important; }\n"
        "#page-manager.ytd-app { margin-top: 0 !important; }\n";
const juce::String comments =
        "#comments, ytd-comments { display: none !important; }\n";
// With the side column gone, the main column loses its width limit so that it can grow into the
// space.
const juce::String related =
        "ytd-watch-flexy #secondary { display: none !important; }\n"
        "ytd-watch-flexy[flexy] #primary.ytd-watch-flexy { max-width: none !important; }\n";
// @B@ the background, @R@ the radius, @C@ the border.
const juce::String playerOnlyRules =
        "html.mirel-player-only, html.mirel-player-only body, html.mirel-player-only *:has(#movie_player) { background: @B@ !important; }\n"
        "html.mirel-player-only, html.mirel-player-only body { overflow: hidden !important; }\n"
        "html.mirel-player-only #masthead-container, html.mirel-player-only ytd-masthead, html.mirel-player-only #secondary, html.mirel-player-only #below, html.mirel-player-only #guide, html.mirel-player-only tp-yt-app-drawer, html.mirel-player-only ytd-mini-guide-renderer { display: none !important; }\n"
        "html.mirel-player-only #movie_player { position: fixed !important; inset: 0 !important; width: 100vw !important; height: 100vh !important; max-width: none !important; max-height: none !important; z-index: 2147483000 !important; background: #000 !important; box-sizing: border-box !important; overflow: hidden !important; border-radius: @R@px !important; border: 1px solid @C@ !important; }\n"
        "html.mirel-player-only #movie_player .html5-video-container { width: 100% !important; height: 100% !important; }\n"
        "html.mirel-player-only #movie_player .ytp-spinner { display: none !important; }\n"
        "html.mirel-player-only #movie_player video.html5-main-video { position: absolute !important; left: 0 !important; top: 0 !important; width: 100% !important; height: 100% !important; object-fit: contain !important; }\n";

juce::String playerOnly (const juce::String& background, const juce::String& radius, const juce::String& border)
{
    // The markers are filled one after another, so a background containing @R@ or @C@ would itself
    // be changed by the later replacements. The radius comes without a unit because px follows its
    // marker in the template.
    return playerOnlyRules.replace ("@B@", background).replace ("@R@", radius).replace ("@C@", border);
}
} // namespace cssgolden

TEST (PageCss, PiecesFollowTheOptionsInTheirFixedOrder)
{
    struct Case
    {
        bool playerOnly, hideMasthead, hideRelated, hideComments;
        juce::String expectedWithoutPlayerRules;
    };
    // The comments piece comes before the related one, although the switches are listed the other
    // way round. The first two rows differ just in playerOnly and expect the same text: those
    // rules are in the sheet either way and take effect through the mirel-player-only class on
    // html.
    for (const auto& c : { Case { false, false, false, false, cssgolden::always }, Case { true, false, false, false, cssgolden::always },
                           Case { false, true, true, true, cssgolden::always + cssgolden::masthead + cssgolden::comments + cssgolden::related },
                           Case { true, true, true, true, cssgolden::always + cssgolden::masthead + cssgolden::comments + cssgolden::related },
                           Case { false, false, true, false, cssgolden::always + cssgolden::related },
                           Case { false, true, false, true, cssgolden::always + cssgolden::masthead + cssgolden::comments } })
    {
        const karaoke::PageStyleOptions options { c.playerOnly, c.hideMasthead, c.hideRelated, c.hideComments };
        EXPECT_EQ (karaoke::pageCss (options, "#0B1020", "#2A3350", 12.0f),
                   c.expectedWithoutPlayerRules + cssgolden::playerOnly ("#0B1020", "12.0", "#2A3350"))
            << c.playerOnly << c.hideMasthead << c.hideRelated << c.hideComments;
    }
}

TEST (PageCss, ColoursGoInAsGivenAndTheRadiusWithOneDecimal)
{
    struct Case
    {
        juce::String background, border;
        float radius;
        juce::String radiusText;
    };
    // 7.26 becomes 7.3, and whole numbers keep their .0. Colours are not checked: rgba text, a
    // name and even an empty string go unchanged into the rule.
    for (const auto& c : { Case { "#FFFFFF", "#000000", 12.0f, "12.0" }, Case { "rgba(1, 2, 3, .5)", "red", 0.0f, "0.0" },
                           Case { "", "#ABCDEF", 7.26f, "7.3" }, Case { "#123456", "", 100.0f, "100.0" } })
    {
        const karaoke::PageStyleOptions off { false, false, false, false };
        EXPECT_EQ (karaoke::pageCss (off, c.background, c.border, c.radius), cssgolden::always + cssgolden::playerOnly (c.background, c.radiusText, c.border))
            << c.background << " " << c.radius;
    }
}
