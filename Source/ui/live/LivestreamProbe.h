#pragma once

#include "LiveStudioHooks.h"

// Whether this computer can run the Livestream tab: a graphics device is tried (no software
// fallback) and released at once, and the capability report decides. Logs the answer with the
// adapter and the time taken. On the message thread, once per run.
LivestreamAvailability probeLivestreamAvailability();
