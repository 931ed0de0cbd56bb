/*
 * Reports the Livestream tab as not available, with an untranslated reason.
 */
#include "LivestreamProbe.h"

LivestreamAvailability probeLivestreamAvailability()
{
    LivestreamAvailability a;
    a.available = false;
    a.reason = NEEDS_TRANS ("Livestream is not part of this version");
    return a;
}
