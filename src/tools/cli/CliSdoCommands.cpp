// sdo read and sdo write of any size: the entry (by INDEX SUB or by name), its type from --type or
// the EDS, the transfer, and the value as text or in a file.
#include <cstdio>
#include <string>

#include "base/FileReplacement.h"
#include "base/RegularFileText.h"
#include "base/VisibleText.h"
#include "dictionary/EdsReader.h"
#include "protocol/DataTypes.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliValues.h"

namespace orvane::cli {

namespace {

// The entry a command names, and what the EDS and --type say of it.
struct Target {
    // Starts as the request's INDEX SUB, and is replaced when the entry is named through the EDS.
    EntryKey key;
    std::optional<DataType> type;
    std::uint16_t typeCode = 0;  // for the transfer's options (a DOMAIN goes by block)
    // A copy of the EDS entry when the EDS has one, used for the name in JSON and for value
    // limits.
    std::optional<dictionary::Entry> entry;
};

// Resolves the entry a typed command addresses, returning nothing after a fault. With an EDS, a
// name replaces INDEX SUB. The EDS entry supplies the type unless --type was given, and a missing
// entry is accepted only with --type. The EDS's read fault, an unknown name or a missing entry
// without --type each end it. On success it fills node, index, sub, name and type into the JSON.
std::optional<Target> FindTarget(CommandIo& io)
{
    const Request& request = io.request;
    Target target{{static_cast<std::uint16_t>(request.index), static_cast<std::uint8_t>(request.subIndex)},
                  request.type,
                  0,
                  std::nullopt};
    if (!request.eds.empty()) {
        const dictionary::EdsRead eds = dictionary::ReadEdsFile(request.eds);
        if (!eds.Ok()) {
            io.Fault(eds.fault);
            return std::nullopt;
        }
        if (!request.objectName.empty()) {
            const auto found = FindEntryByName(*eds.description, request.objectName);
            if (const auto* why = std::get_if<std::string>(&found)) {
                io.Fault(request.eds + ": " + *why);
                return std::nullopt;
            }
            target.key = std::get<EntryKey>(found);
        }
        const dictionary::Entry* entry = eds.description->Find(target.key.index, target.key.sub);
        if (entry == nullptr && !request.type) {
            io.Fault(request.eds + " has no entry " + EntryLabel(target.key) + ": give its type with --type");
            return std::nullopt;
        }
        if (entry != nullptr) {
            target.entry = *entry;
            if (!target.type) target.type = EntryType(*entry);
            target.typeCode = entry->dataType;
        }
    }
    // A known type overrides the entry's raw dataType. typeCode keeps the EDS code only when no
    // type could be derived from it, and stays 0 when there is neither an EDS nor --type.
    if (target.type) target.typeCode = static_cast<std::uint16_t>(*target.type);
    io.json["node"] = request.nodes.front();
    io.json["index"] = target.key.index;
    io.json["subindex"] = target.key.sub;
    if (target.entry) io.json["name"] = VisibleText(target.entry->parameterName);
    if (target.type) io.json["type"] = std::string(DataTypeShortName(*target.type));
    return target;
}

// A download size selects the download options for that size; without one, upload options are
// chosen. --block then forces block mode on top of either.
SdoTransferOptions Options(const CommandIo& io, const Target& target, std::optional<std::size_t> downloadSize)
{
    SdoTransferOptions options = downloadSize
                                     ? DownloadOptionsFor(target.typeCode, *downloadSize, LimitsOf(io.env))
                                     : UploadOptionsFor(target.typeCode, LimitsOf(io.env));
    if (io.request.block) options.mode = SdoTransferOptions::Mode::Block;
    return options;
}

int TransferFailure(CommandIo& io, const SdoClient& sdo, const SdoDataResult& result)
{
    // The abort code is recorded whenever either side aborted, even when the outcome is not
    // Aborted.
    if (result.outcome == SdoDataResult::Outcome::Aborted ||
        result.abortedBy != SdoDataResult::AbortedBy::Nobody)
        PutAbort(io.json, "abort", result.abortCode);
    io.Fault(SdoDataFailureReason(result, sdo.Timeout()));
    return io.Finish(kFailure);
}

std::string Bytes(std::size_t count)
{
    // Example: 1 gives "1 byte", and 0 gives "0 bytes".
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace

int TypedSdoRead(CommandIo& io, SdoClient& sdo)
{
    io.json["command"] = "sdo read";
    const std::optional<Target> target = FindTarget(io);
    if (!target) return io.Finish(kFailure);
    const SdoDataResult result = sdo.UploadData(io.request.nodes.front(), target->key.index, target->key.sub,
                                                Options(io, *target, std::nullopt), io.env.stopNow);
    if (!result.Ok()) return TransferFailure(io, sdo, result);
    io.json["size"] = result.data.size();
    // With --file the raw bytes replace the file's contents and are not converted to text, so no
    // type is needed.
    if (const auto& path = io.request.dataFile) {
        io.json["file"] = VisibleText(*path);
        if (auto fault = ReplaceFile(*path, std::string(result.data.begin(), result.data.end()))) {
            io.Fault(*path + ": " + fault->reason);
            return io.Finish(kFailure);
        }
        io.Say(Bytes(result.data.size()) + " written to " + *path);
        return io.Finish(kSuccess);
    }
    // Without --file the bytes are shown as text of the target's type. When that fails, the fault
    // gives the size received along with the reason.
    const ValueText text = ShowBytes(target->type, result.data);
    if (!text.ok()) {
        io.Fault("the node sent " + Bytes(result.data.size()) + ": " + text.reason);
        return io.Finish(kFailure);
    }
    io.json["value"] = VisibleText(text.text);
    io.Say(text.text);
    return io.Finish(kSuccess);
}

int TypedSdoWrite(CommandIo& io, SdoClient& sdo)
{
    io.json["command"] = "sdo write";
    const std::optional<Target> target = FindTarget(io);
    if (!target) return io.Finish(kFailure);
    std::vector<std::uint8_t> data;
    if (const auto& path = io.request.dataFile) {
        io.json["file"] = VisibleText(*path);
        // The read stops at maxTransferSize. tooLarge is checked before Ok, so an oversized file
        // gets its own message.
        const RegularFileText file = ReadRegularFile(*path, io.env.maxTransferSize);
        if (file.tooLarge) {
            io.Fault(*path + ": holds more than " + Bytes(io.env.maxTransferSize) +
                     ", the largest transfer; nothing was written");
            return io.Finish(kFailure);
        }
        if (!file.Ok()) {
            io.Fault(*path + ": " + *file.fault + "; nothing was written");
            return io.Finish(kFailure);
        }
        data.assign(file.text.begin(), file.text.end());
    } else {
        // The parser made sure a VALUE has a type: --type, or the EDS entry's.
        if (!target->type) {
            // Example: typeCode 15 prints as "0x000F". This exits with kUsage, since only a
            // different invocation (--type or --file) can succeed.
            char code[8];
            std::snprintf(code, sizeof code, "0x%04X", target->typeCode);
            io.Fault(std::string("the entry's data type ") + code +
                     " has no text form: give --type or --file; nothing was written");
            return io.Finish(kUsage);
        }
        // With an EDS entry, the value is checked against that entry's limits for this node;
        // otherwise default ValueLimits apply.
        const ValueLimits limits = target->entry
                                       ? EntryLimits(*target->entry, *target->type, io.request.nodes.front())
                                       : ValueLimits{};
        ValueBytes value = ParseValue(*target->type, *io.request.valueText, limits);
        if (!value.ok()) {
            io.Fault("VALUE: " + value.reason + "; nothing was written");
            return io.Finish(kUsage);
        }
        data = std::move(value.bytes);
        io.json["value"] = VisibleText(*io.request.valueText);
    }
    // The size recorded is that of the bytes actually sent, whether they came from a file or a
    // parsed value.
    io.json["size"] = data.size();
    // Passing data.size() makes Options choose download options for this length.
    const SdoDataResult result =
        sdo.DownloadData(io.request.nodes.front(), target->key.index, target->key.sub, data,
                         Options(io, *target, data.size()), io.env.stopNow);
    if (!result.Ok()) return TransferFailure(io, sdo, result);
    return io.Finish(kSuccess);
}

}  // namespace orvane::cli
