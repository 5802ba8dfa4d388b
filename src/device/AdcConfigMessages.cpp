/*
 * Turns read steps and write results into calls on an AdcConfigView. A visitor picks the handling
 * by step kind, and each failure becomes a fixed error text for its list. Restore and store
 * results become a two-string FormMessage instead.
 */
#include "device/AdcConfigMessages.h"

#include <string>
#include <variant>

namespace orvane {

namespace {

const char* ReadFailure(AdcList list)
{
    switch (list) {
        case AdcList::Rate:
            return "Rate could not be read";
        case AdcList::Range:
            return "Range could not be read";
        case AdcList::Channels:
            return "Number of channels could not be read";
        case AdcList::Mode:
            // Mode breaks out of the switch, so the return after it covers Mode and any value
            // outside the enumerators.
            break;
    }
    return "Mode could not be read";
}

const char* WriteFailure(AdcList list)
{
    switch (list) {
        case AdcList::Rate:
            return "Rate not set";
        case AdcList::Range:
            return "Range not set";
        case AdcList::Channels:
            return "Channels not set";
        case AdcList::Mode:
            break;
    }
    return "Mode not set";
}

class ReadShown {
public:
    explicit ReadShown(AdcConfigView& view) : view_(view) {}

    void operator()(const AdcListRead& read) const
    {
        // A failed upload leaves the list's selection as it was. A code the list does not hold
        // gives an empty position, which selects nothing.
        if (read.result.Ok()) {
            view_.Select(read.list, read.Position());
        } else {
            view_.ShowError(ReadFailure(read.list));
        }
    }

    void operator()(const FirmwareRead& read) const
    {
        if (const std::optional<std::string> text = read.Text()) return view_.ShowFirmware(*text);
        view_.ShowError("SW Version could not be read.\nSerial number read aborted");
        view_.ShowFirmware(std::string(kUnknownText));
    }

    void operator()(const SerialRead& read) const
    {
        // No serial upload was made because the version is too old or could not be read; both
        // cases show the not-held text.
        if (!read.serial) {
            view_.EnableStoreOnlyGroups(read.storeOnlyGroups);
            view_.ShowSerial(std::string(kNotHeldText));
            return;
        }
        if (const std::optional<std::string> text = read.Text()) {
            view_.ShowSerial(*text);
        } else {
            view_.ShowError("Serial Number could not be read");
            view_.ShowSerial(std::string(kUnknownText));
        }
        // The store-only groups are set whether or not the serial could be read, since
        // storeOnlyGroups comes from the version number alone.
        view_.EnableStoreOnlyGroups(read.storeOnlyGroups);
    }

private:
    AdcConfigView& view_;
};

}  // namespace

void ShowAdcRead(const AdcReadStep& step, AdcConfigView& view)
{
    std::visit(ReadShown(view), step);
}

void ShowAdcWrite(const AdcListWrite& write, AdcConfigView& view)
{
    // A successful write leaves the view untouched.
    if (!write.result.Ok()) view.ShowError(WriteFailure(write.list));
}

FormMessage RestoreMessage(const SdoResult& result)
{
    if (result.Ok()) return {"Success", "Default configuration loaded successfully"};
    return {"Failure", "Default configuration load failure"};
}

FormMessage StoreMessage(const SdoResult& result)
{
    if (result.Ok()) return {"Success", "Configuration saved successfully"};
    return {"Failure", "Configuration save failure"};
}

}  // namespace orvane
