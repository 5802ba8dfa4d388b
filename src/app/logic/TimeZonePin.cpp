/*
 * Sets TZ to the system zone file once, unless TZ is already set.
 */
#include "app/logic/TimeZonePin.h"

#include <cstdlib>
#include <ctime>

namespace orvane {

void PinLocalTimeZone()
{
    if (std::getenv("TZ") != nullptr) return;
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
}

}  // namespace orvane
