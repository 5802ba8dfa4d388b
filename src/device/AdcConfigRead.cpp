#include "device/AdcConfigRead.h"

#include <optional>

#include "canopen/SdoClient.h"
#include "device/AdcConfigView.h"
#include "device/FirmwareVersion.h"

namespace orvane {

namespace {

struct ListStep {
    AdcList list;
    const char* failure;
};

constexpr ListStep kListSteps[] = {
    {AdcList::Range, "Range could not be read"},
    {AdcList::Rate, "Rate could not be read"},
    {AdcList::Mode, "Mode could not be read"},
    {AdcList::Channels, "Number of channels could not be read"},
};

class ReadSequence {
public:
    ReadSequence(SdoClient& sdo, int nodeId, AdcConfigView& view, std::stop_token stop)
        : sdo_(sdo), nodeId_(nodeId), view_(view), stop_(std::move(stop))
    {
    }

    void Run()
    {
        for (const ListStep& step : kListSteps) {
            if (!ReadList(step)) return;
        }
        const std::optional<SdoResult> version = Upload(tova::kSoftwareVersion);
        if (!version) return;
        if (!version->Ok()) {
            view_.ShowError("SW Version could not be read.\nSerial number read aborted");
            view_.ShowFirmware(std::string(kUnknownText));
            return ShowNoSerial();
        }
        const std::string versionText = AnswerText(version->answer);
        const int number = VersionNumber(versionText);
        if (!ShowFirmware(versionText, number)) return;
        if (!HoldsSerialNumber(number)) return ShowNoSerial();
        if (!ShowSerial()) return;
        view_.EnableStoreOnlyGroups(HoldsStoreOnlyGroups(number));
    }

private:
    // The transaction's result; nothing once a stop is requested.
    std::optional<SdoResult> Upload(const tova::Entry& entry)
    {
        SdoResult result = sdo_.Upload(nodeId_, entry.index, entry.subIndex, stop_);
        if (stop_.stop_requested()) return std::nullopt;
        return result;
    }

    // False once stopped.
    bool ReadList(const ListStep& step)
    {
        const std::optional<SdoResult> result = Upload(AdcListEntry(step.list));
        if (!result) return false;
        if (!result->Ok()) {
            view_.ShowError(step.failure);
        } else {
            view_.Select(step.list, AdcListPosition(step.list, result->answer[kSdoValue]));
        }
        return true;
    }

    // The version text, with the build digits when this version holds them and they can be read.
    bool ShowFirmware(const std::string& versionText, int number)
    {
        std::string firmware = versionText;
        if (HoldsBuildDigits(number)) {
            const std::optional<SdoResult> build = Upload(tova::kSoftwareVersionSuffix);
            if (!build) return false;
            if (build->Ok()) firmware = FirmwareWithBuild(versionText, build->answer);
        }
        view_.ShowFirmware(firmware);
        return true;
    }

    bool ShowSerial()
    {
        const std::optional<SdoResult> serial = Upload(tova::kSerialNumber);
        if (!serial) return false;
        if (serial->Ok()) {
            view_.ShowSerial(AnswerText(serial->answer));
        } else {
            view_.ShowError("Serial Number could not be read");
            view_.ShowSerial(std::string(kUnknownText));
        }
        return true;
    }

    void ShowNoSerial()
    {
        view_.EnableStoreOnlyGroups(false);
        view_.ShowSerial(std::string(kNotHeldText));
    }

    SdoClient& sdo_;
    const int nodeId_;
    AdcConfigView& view_;
    const std::stop_token stop_;
};

}  // namespace

void ReadAdcConfiguration(SdoClient& sdo, int nodeId, AdcConfigView& view, std::stop_token stop)
{
    ReadSequence(sdo, nodeId, view, std::move(stop)).Run();
}

}  // namespace orvane
