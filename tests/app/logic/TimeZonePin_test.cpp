/*
 * Checks PinLocalTimeZone: with TZ unset it points TZ at the system zone file, and with TZ already
 * set it leaves it alone. TzGuard puts the process's TZ back afterwards.
 */
#include "app/logic/TimeZonePin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace orvane {
namespace {

// Restores TZ as it was when the test began.
class TzGuard {
public:
    TzGuard()
    {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
    }
    ~TzGuard()
    {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // tzset makes the C library read TZ again, so later time conversions use the restored
        // zone.
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST(TimeZonePin, NamesTheSystemZoneOnlyWhenTheUserNamedNone)
{
    TzGuard guard;
    unsetenv("TZ");
    PinLocalTimeZone();
    ASSERT_NE(std::getenv("TZ"), nullptr);
    EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");

    setenv("TZ", "Europe/Berlin", 1);
    PinLocalTimeZone();
    EXPECT_STREQ(std::getenv("TZ"), "Europe/Berlin");
}

}  // namespace
}  // namespace orvane
