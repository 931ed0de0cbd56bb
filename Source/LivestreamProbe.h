#pragma once

#include "LiveStudioHooks.h"

// This computer's check for the Livestream tab. This version has no live studio: not available.
LivestreamAvailability probeLivestreamAvailability();
