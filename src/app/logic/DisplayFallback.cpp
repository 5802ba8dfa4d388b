/*
 * A value counts as set only when it is non-null and non-empty. The display is lacking only when
 * all three are unset.
 */
#include "app/logic/DisplayFallback.h"

namespace orvane {

namespace {
bool IsSet(const char* value)
{
    return value != nullptr && *value != '\0';
}
}  // namespace

bool LacksDisplay(const char* qpaPlatform, const char* display, const char* waylandDisplay)
{
    return !IsSet(qpaPlatform) && !IsSet(display) && !IsSet(waylandDisplay);
}

}  // namespace orvane
