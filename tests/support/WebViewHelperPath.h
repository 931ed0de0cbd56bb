#pragma once

namespace mireltest
{
// The web view's helper as built, or empty where WebKitGTK is not installed (no helper is built).
#ifdef MIREL_WEBVIEW_HELPER_PATH
inline const char* const webViewHelperPath = MIREL_WEBVIEW_HELPER_PATH;
#else
inline const char* const webViewHelperPath = "";
#endif
} // namespace mireltest
