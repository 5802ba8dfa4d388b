// What the "TOVA Configuration" window says of the results of its ADC read and write and of its
// EEPROM requests:
//
//   a list read:   the list shows the code read (no selection for a code the list does not hold);
//                  a failure says "Range could not be read", "Rate could not be read", "Mode could
//                  not be read" or "Number of channels could not be read" and leaves the list;
//   the firmware:  "V142-0123" (the build digits when they could be read); a version that could
//                  not be read says "SW Version could not be read.\nSerial number read aborted"
//                  and shows "<Unknown>";
//   the serial:    its four characters, or "Serial Number could not be read" and "<Unknown>"; a
//                  version without one shows "<Not held in version>"; then the store-only groups
//                  are enabled or not;
//   a list write:  a failure says "Range not set", "Rate not set", "Mode not set" or "Channels
//                  not set"; success says nothing;
//   restore:       "Default configuration loaded successfully" ("Success") or "Default
//                  configuration load failure" ("Failure");
//   store:         "Configuration saved successfully" ("Success") or "Configuration save failure"
//                  ("Failure").
//
// Thread rule: pure functions; the view is called on the caller's thread.
#pragma once

#include <string_view>

#include "canopen/SdoClientForm.h"
#include "device/AdcConfigRead.h"
#include "device/AdcConfigView.h"
#include "device/AdcConfigWrite.h"

namespace orvane {

inline constexpr std::string_view kUnknownText = "<Unknown>";
inline constexpr std::string_view kNotHeldText = "<Not held in version>";

void ShowAdcRead(const AdcReadStep& step, AdcConfigView& view);
void ShowAdcWrite(const AdcListWrite& write, AdcConfigView& view);
FormMessage RestoreMessage(const SdoResult& result);
FormMessage StoreMessage(const SdoResult& result);

}  // namespace orvane
