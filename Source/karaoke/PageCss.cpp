/*
 * Writes the video page's style sheet rule by rule: fixed rules first, then those chosen by the
 * options, then the player-only block, which is always included but matches only while the page
 * carries its class.
 */
#include "karaoke/PageCss.h"
#include "services/DecimalText.h"

namespace karaoke
{
juce::String pageCss (const PageStyleOptions& options, const juce::String& background, const juce::String& border,
                      float cornerRadius)
{
    juce::String css;
    const auto line = [&css] (const juce::String& text) { css << text << "\n"; };

    line ("html { scrollbar-width: none !important; }");
    line ("::-webkit-scrollbar { width: 0 !important; height: 0 !important; display: none !important; }");
    line ("#masthead-ad, #player-ads, ytd-ad-slot-renderer, ytd-in-feed-ad-layout-renderer, "
          "ytd-banner-promo-renderer { display: none !important; }");
    if (options.hideMasthead)
    {
        line ("#masthead-container, ytd-masthead { display: none !important; }");
        // Hiding the header alone would leave its space reserved, so its height variable and the
        // page's top margin go to zero too.
        line ("ytd-app { --ytd-masthead-height: 0px !important; }");
        line ("#page-manager.ytd-app { margin-top: 0 !important; }");
    }
    if (options.hideComments)
        line ("#comments, ytd-comments { display: none !important; }");
    if (options.hideRelated)
    {
        line ("ytd-watch-flexy #secondary { display: none !important; }");
        // Lifts the main column's width limit so that it can fill the space of the hidden side
        // column.
        line ("ytd-watch-flexy[flexy] #primary.ytd-watch-flexy { max-width: none !important; }");
    }

    // Each selector in a comma list stands alone, so every one needs this prefix; one without it
    // would apply in the normal view as well.
    const auto p = juce::String ("html.mirel-player-only");
    // The :has() part matches every ancestor of the player, whose own backgrounds could otherwise
    // show.
    line (p + ", " + p + " body, " + p + " *:has(#movie_player) { background: " + background + " !important; }");
    line (p + ", " + p + " body { overflow: hidden !important; }");
    line (p + " #masthead-container, " + p + " ytd-masthead, " + p + " #secondary, " + p + " #below, " + p + " #guide, "
          + p + " tp-yt-app-drawer, " + p + " ytd-mini-guide-renderer { display: none !important; }");
    // With border-box the 1px border counts inside the 100vw by 100vh, so nothing spills over the
    // window. A radius of 8 is written as "8.0px".
    line (p + " #movie_player { position: fixed !important; inset: 0 !important; width: 100vw !important; "
              "height: 100vh !important; max-width: none !important; max-height: none !important; "
              "z-index: 2147483000 !important; background: #000 !important; box-sizing: border-box !important; "
              "overflow: hidden !important; border-radius: "
          + fixedDecimalText (cornerRadius, 1) + "px !important; border: 1px solid " + border + " !important; }");
    line (p + " #movie_player .html5-video-container { width: 100% !important; height: 100% !important; }");
    line (p + " #movie_player .ytp-spinner { display: none !important; }");
    // "contain" fits the whole picture inside the player, with bars where the shape differs, and
    // crops nothing.
    line (p + " #movie_player video.html5-main-video { position: absolute !important; left: 0 !important; "
              "top: 0 !important; width: 100% !important; height: 100% !important; object-fit: contain !important; }");
    return css;
}
} // namespace karaoke
