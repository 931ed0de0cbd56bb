/*
 * Replaces libjack's error and info handlers with empty ones, once per process through a static.
 */
#include "platform/JackMessages.h"

#include <jack/jack.h>

namespace mirel::platform
{
void silenceJackMessages()
{
    static const bool done = [] {
        jack_set_error_function ([] (const char*) {});
        jack_set_info_function ([] (const char*) {});
        return true;
    }();
    (void) done;
}
} // namespace mirel::platform
