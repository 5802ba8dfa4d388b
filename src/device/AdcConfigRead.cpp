/*
 * Reads the configuration as a fixed sequence of blocking SDO uploads through ReadSequence, which
 * hands each step to the caller's callback in turn. The version read decides whether the build
 * digits and the serial number are asked for. A stop request ends the sequence after the upload in
 * progress, and nothing further is reported.
 */
#include "device/AdcConfigRead.h"

#include "device/FirmwareVersion.h"

namespace orvane {

namespace {

constexpr AdcList kReadOrder[] = {AdcList::Range, AdcList::Rate, AdcList::Mode, AdcList::Channels};

class ReadSequence {
public:
    ReadSequence(SdoClient& sdo, int nodeId, std::stop_token stop, const AdcReadReport& report)
        : sdo_(sdo), nodeId_(nodeId), stop_(std::move(stop)), report_(report)
    {
    }

    void Run()
    {
        for (AdcList list : kReadOrder) {
            const std::optional<SdoResult> result = Upload(AdcListEntry(list));
            // Only a stop ends the loop here; a failed upload is still reported and the next list
            // is read.
            if (!result) return;
            Report(AdcListRead{list, *result});
        }
        const std::optional<FirmwareRead> firmware = ReadFirmware();
        if (!firmware) return;
        Report(*firmware);
        SerialRead serial;
        // Number() is 0 when the version could not be read, so the groups follow from that value
        // too.
        serial.storeOnlyGroups = HoldsStoreOnlyGroups(firmware->Number());
        if (firmware->version.Ok() && HoldsSerialNumber(firmware->Number())) {
            serial.serial = Upload(tova::kSerialNumber);
            // Once stopped, nothing is reported for the serial; the firmware step has already gone
            // out.
            if (!serial.serial) return;
        }
        Report(serial);
    }

private:
    // The transaction's result; nothing once a stop is requested.
    std::optional<SdoResult> Upload(const tova::Entry& entry)
    {
        SdoResult result = sdo_.Upload(nodeId_, entry.index, entry.subIndex, stop_);
        // The stop is checked after the call, so a result that arrives as the stop is requested is
        // dropped as well.
        if (stop_.stop_requested()) return std::nullopt;
        return result;
    }

    // The version, with the build digits when this version holds them; nothing once stopped.
    std::optional<FirmwareRead> ReadFirmware()
    {
        const std::optional<SdoResult> version = Upload(tova::kSoftwareVersion);
        if (!version) return std::nullopt;
        FirmwareRead firmware{*version, std::nullopt};
        if (firmware.version.Ok() && HoldsBuildDigits(firmware.Number())) {
            firmware.build = Upload(tova::kSoftwareVersionSuffix);
            if (!firmware.build) return std::nullopt;
        }
        return firmware;
    }

    void Report(const AdcReadStep& step)
    {
        if (report_) report_(step);
    }

    SdoClient& sdo_;
    const int nodeId_;
    const std::stop_token stop_;
    // Held by reference: the callback must outlive Run. ReadAdcConfiguration runs the whole
    // sequence within its own call.
    const AdcReadReport& report_;
};

}  // namespace

std::optional<int> AdcListRead::Position() const
{
    if (!result.Ok()) return std::nullopt;
    // The code is the answer byte at kSdoValue; AdcListPosition turns it into a position or
    // nothing.
    return AdcListPosition(list, result.answer[kSdoValue]);
}

std::optional<std::string> FirmwareRead::Text() const
{
    if (!version.Ok()) return std::nullopt;
    const std::string text = AnswerText(version.answer);
    // A failed build upload leaves the plain version text.
    if (build && build->Ok()) return FirmwareWithBuild(text, build->answer);
    return text;
}

int FirmwareRead::Number() const
{
    return version.Ok() ? VersionNumber(AnswerText(version.answer)) : 0;
}

std::optional<std::string> SerialRead::Text() const
{
    if (!serial || !serial->Ok()) return std::nullopt;
    return AnswerText(serial->answer);
}

void ReadAdcConfiguration(SdoClient& sdo, int nodeId, std::stop_token stop, const AdcReadReport& report)
{
    ReadSequence(sdo, nodeId, std::move(stop), report).Run();
}

}  // namespace orvane
