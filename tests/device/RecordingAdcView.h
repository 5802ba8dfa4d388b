// An AdcConfigView that writes down every report as one line, in order: "Range 4", "Mode -",
// "firmware V142-0123", "serial S005", "store-only on", "error Range could not be read".
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "device/AdcConfigView.h"

namespace orvane::test {

class RecordingAdcView : public AdcConfigView {
public:
    void Select(AdcList list, std::optional<int> position) override
    {
        Add(Name(list) + " " + (position ? std::to_string(*position) : "-"));
    }
    void ShowFirmware(const std::string& text) override { Add("firmware " + text); }
    void ShowSerial(const std::string& text) override { Add("serial " + text); }
    void EnableStoreOnlyGroups(bool enabled) override { Add(enabled ? "store-only on" : "store-only off"); }
    void ShowError(const std::string& text) override { Add("error " + text); }

    std::vector<std::string> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static std::string Name(AdcList list)
    {
        switch (list) {
            case AdcList::Rate:
                return "Rate";
            case AdcList::Range:
                return "Range";
            case AdcList::Channels:
                return "Channels";
            case AdcList::Mode:
                return "Mode";
        }
        return "?";
    }
    void Add(std::string line)
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }

    std::mutex mutex_;  // guards lines_
    std::vector<std::string> lines_;
};

}  // namespace orvane::test
