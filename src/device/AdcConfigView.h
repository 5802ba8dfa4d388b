// What the configuration window shows of the ADC configuration read and write, as texts: the view
// that AdcConfigMessages fills from each step's result.
//
// Thread rule: called on the thread that makes the texts (the read's or write's worker); an
// implementation that shows anything hands each call over to the window thread
// (device/widgets/AdcConfigPoster).
#pragma once

#include <optional>
#include <string>

#include "device/AdcConfigLists.h"

namespace orvane {

class AdcConfigView {
public:
    virtual ~AdcConfigView() = default;
    // The list shows that position; nothing: no selection.
    virtual void Select(AdcList list, std::optional<int> position) = 0;
    // "Firmware Version:" and "Serial Number:".
    virtual void ShowFirmware(const std::string& text) = 0;
    virtual void ShowSerial(const std::string& text) = 0;
    // Whether the groups only some firmware stores on their own can be chosen.
    virtual void EnableStoreOnlyGroups(bool enabled) = 0;
    // A failure, in an "Error" box without owner window.
    virtual void ShowError(const std::string& text) = 0;
};

}  // namespace orvane
