/*
 * Turns an EDS description plus one node's read values into DCF text. WriteDcf copies the
 * description, then handles each stored value: it checks that the entry exists, renders the bytes
 * by data type with ValueText, and sets the result as that entry's ParameterValue. Each value that
 * is left out is recorded with its reason. Writer then emits the file, device, dummy-usage and
 * commissioning sections, the three object lists and every object of the copy, each section opened
 * through Section. The input description is left unchanged.
 */
#include "dictionary/DcfWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "dictionary/EdsNumbers.h"
#include "dictionary/EdsSections.h"

namespace orvane::dictionary {

namespace {

// Two hex digits per byte, in byte order, with no prefix or separators: {1, 2} gives "0102".
std::string HexBytes(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    for (std::uint8_t b : bytes) out += EdsHex(b, 2);
    return out;
}

// Byte 0 is the lowest. At most 8 bytes count, and an empty vector gives 0. For example, {0x34,
// 0x12} gives 0x1234.
std::uint64_t LittleEndian(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

// A text a DCF line holds and reads back the same: printable, no blanks at its ends, no ";" after
// a blank (the start of a comment).
bool FitsALine(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Control characters and DEL are refused; bytes from 0x80 upward pass.
        if (c < 0x20 || c == 0x7F) return false;
        // "a ;b" is refused, but "a;b" is kept.
        if (c == ';' && i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t')) return false;
    }
    // A tab at either end is already refused as a control character, so only a space is checked
    // here. Empty text fits.
    return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

// The value's text, or the reason it is left out.
std::optional<std::string> ValueText(std::uint16_t dataType, const std::vector<std::uint8_t>& bytes,
                                     std::string& reason)
{
    if (IsWholeNumberType(dataType)) {
        // A whole-number type always has a bit count. Types under 8 bits take one byte, and a
        // 24-bit type takes 3.
        const unsigned bits = *BasicTypeBits(dataType);
        const std::size_t size = bits < 8 ? 1 : bits / 8;
        if (bytes.size() != size) {
            reason = std::to_string(bytes.size()) + " bytes for a type of " + std::to_string(size);
            return std::nullopt;
        }
        const std::uint64_t value = LittleEndian(bytes);
        if (dataType == 0x0001) {
            if (value > 1) {
                reason = "BOOLEAN " + std::to_string(value) + " is neither 0 nor 1";
                return std::nullopt;
            }
            return std::to_string(value);
        }
        // Unsigned values are written as hex padded to twice the byte count, so UNSIGNED16 bytes
        // 34 12 give "0x1234".
        if (!IsSignedIntegerType(dataType)) return "0x" + EdsHex(value, static_cast<int>(size * 2));
        const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
        if ((value & sign) == 0) return std::to_string(value);
        // This is the two's-complement magnitude within the type's width. For 8 bits, byte FE
        // gives (~FE & FF) + 1 = 2, so "-2", and byte 80 gives "-128". For 64 bits, sign << 1
        // wraps to 0, and subtracting 1 makes the mask all ones.
        const std::uint64_t magnitude = ((~value) & ((sign << 1) - 1)) + 1;
        return "-" + std::to_string(magnitude);
    }
    switch (dataType) {
        case 0x0008:
        case 0x0011: {
            // The 4-byte and 8-byte floating types need exactly that many bytes.
            const std::size_t size = dataType == 0x0008 ? 4 : 8;
            if (bytes.size() != size) {
                reason = std::to_string(bytes.size()) + " bytes for a type of " + std::to_string(size);
                return std::nullopt;
            }
            double number;
            if (size == 4) {
                float single;
                const auto bits = static_cast<std::uint32_t>(LittleEndian(bytes));
                // memcpy reinterprets the bits as a float without breaking aliasing rules.
                std::memcpy(&single, &bits, 4);
                number = single;
            } else {
                const std::uint64_t bits = LittleEndian(bytes);
                std::memcpy(&number, &bits, 8);
            }
            // NaN and infinities have no number text, so they are left out.
            if (!std::isfinite(number)) {
                reason = "not a finite number";
                return std::nullopt;
            }
            char text[64];
            // to_chars writes the shortest text that reads back the same value. A single is
            // narrowed back to float first, so the float 0.1 prints "0.1" and not its double
            // expansion.
            const auto result = size == 4
                                    ? std::to_chars(text, text + sizeof text, static_cast<float>(number))
                                    : std::to_chars(text, text + sizeof text, number);
            return std::string(text, result.ptr);
        }
        case 0x0009: {
            // The bytes are taken as text unchanged. They are kept only if a line can hold them
            // and read them back the same.
            std::string text(bytes.begin(), bytes.end());
            if (!FitsALine(text)) {
                reason = "a text a DCF line cannot hold";
                return std::nullopt;
            }
            return text;
        }
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
            // These four types are written as bare hex of all their bytes, whatever the length.
            return HexBytes(bytes);
        case 0x000F:
            reason = "DOMAIN values are not written";
            return std::nullopt;
        default:
            reason = "data type 0x" + EdsHex(dataType, 4) + " unknown to the writer";
            return std::nullopt;
    }
}

class Writer {
public:
    std::string out;

    // The first section gets no blank line before its header; every later one does.
    void Section(const std::string& name) { out += (out.empty() ? "[" : "\n[") + name + "]\n"; }
    void Key(const char* name, const std::string& value) { out += std::string(name) + "=" + value + "\n"; }
    void Text(const char* name, const std::string& value)
    {
        // Empty text writes no key at all; Number and Field likewise skip an absent value.
        if (!value.empty()) Key(name, value);
    }
    void Number(const char* name, const std::optional<std::uint32_t>& value, int digits = 0)
    {
        // digits 0 means decimal; otherwise the value is hex padded to digits characters.
        if (value) Key(name, digits == 0 ? std::to_string(*value) : "0x" + EdsHex(*value, digits));
    }
    void Flag(const char* name, bool value) { Key(name, value ? "1" : "0"); }
    void Field(const char* name, const std::optional<FieldValue>& value)
    {
        if (value) Key(name, value->text);
    }
    void List(const char* name, const std::vector<std::uint16_t>& indices)
    {
        // The section and its count are written even when the list is empty
        // ("SupportedObjects=0").
        Section(name);
        Key("SupportedObjects", std::to_string(indices.size()));
        for (std::size_t i = 0; i < indices.size(); ++i)
            out += std::to_string(i + 1) + "=0x" + EdsHex(indices[i], 4) + "\n";
    }
    void EntryKeys(const Entry& e, bool withObjectType)
    {
        Key("ParameterName", e.parameterName);
        // Only sub-object sections carry their own ObjectType line; a single-entry object writes
        // its type after the keys.
        if (withObjectType) Key("ObjectType", "0x" + EdsHex(static_cast<unsigned>(e.objectType), 1));
        Key("DataType", "0x" + EdsHex(e.dataType, 4));
        Key("AccessType", AccessTypeText(e.accessType));
        Field("DefaultValue", e.defaultValue);
        Field("LowLimit", e.lowLimit);
        Field("HighLimit", e.highLimit);
        Flag("PDOMapping", e.pdoMapping);
        Number("ObjFlags", e.objFlags, 1);
        Field("ParameterValue", e.parameterValue);
        Text("Denotation", e.denotation);
    }
};

void WriteFileInfo(Writer& w, const FileInfo& eds, const DcfNode& node)
{
    w.Section("FileInfo");
    w.Text("FileName", node.fileName);
    w.Number("FileVersion", eds.fileVersion);
    w.Number("FileRevision", eds.fileRevision);
    w.Text("EDSVersion", eds.edsVersion);
    w.Text("Description", eds.description);
    w.Text("CreationTime", eds.creationTime);
    w.Text("CreationDate", eds.creationDate);
    w.Text("CreatedBy", eds.createdBy);
    w.Text("ModificationTime", node.modificationTime);
    w.Text("ModificationDate", node.modificationDate);
    w.Text("ModifiedBy", node.modifiedBy);
}

void WriteDeviceInfo(Writer& w, const DeviceInfo& info)
{
    w.Section("DeviceInfo");
    w.Text("VendorName", info.vendorName);
    w.Number("VendorNumber", info.vendorNumber, 8);
    w.Text("ProductName", info.productName);
    w.Number("ProductNumber", info.productNumber, 8);
    w.Number("RevisionNumber", info.revisionNumber, 8);
    w.Text("OrderCode", info.orderCode);
    // Every rate in this set gets a 0 or 1 key. A rate in baudRates outside the set is not
    // written.
    for (unsigned rate : {10u, 20u, 50u, 125u, 250u, 500u, 800u, 1000u}) {
        const bool supported =
            std::find(info.baudRates.begin(), info.baudRates.end(), rate) != info.baudRates.end();
        w.Key(("BaudRate_" + std::to_string(rate)).c_str(), supported ? "1" : "0");
    }
    w.Flag("SimpleBootUpMaster", info.simpleBootUpMaster);
    w.Flag("SimpleBootUpSlave", info.simpleBootUpSlave);
    w.Number("Granularity", info.granularity);
    w.Flag("DynamicChannelsSupported", info.dynamicChannelsSupported);
    w.Flag("GroupMessaging", info.groupMessaging);
    w.Number("NrOfRxPDO", info.nrOfRxPdo);
    w.Number("NrOfTxPDO", info.nrOfTxPdo);
    w.Flag("LSS_Supported", info.lssSupported);
}

void WriteObject(Writer& w, const Object& o)
{
    const std::string hex = EdsHex(o.index, 4);
    w.Section(hex);
    // A VAR, DOMAIN or DEFTYPE object with a sub-0 entry is written as one section built from that
    // entry, ignoring the object's own name. Without sub 0, it falls through to the compound form.
    const bool single = o.objectType == ObjectType::Var || o.objectType == ObjectType::Domain ||
                        o.objectType == ObjectType::DefType;
    if (single && o.entries.count(0) != 0) {
        w.EntryKeys(o.entries.at(0), false);
        w.Key("ObjectType", "0x" + EdsHex(static_cast<unsigned>(o.objectType), 1));
        return;
    }
    w.Key("ParameterName", o.parameterName);
    w.Key("ObjectType", "0x" + EdsHex(static_cast<unsigned>(o.objectType), 1));
    w.Number("ObjFlags", o.objFlags, 1);
    w.Text("Denotation", o.denotation);
    // The count of entries present, not the highest sub-index.
    w.Key("SubNumber", std::to_string(o.entries.size()));
    for (const auto& [sub, entry] : o.entries) {
        w.Section(hex + "sub" + EdsHex(sub, 1));
        w.EntryKeys(entry, true);
    }
}

}  // namespace

DcfText WriteDcf(const DeviceDescription& eds, const DcfNode& node)
{
    // Values go into this copy, leaving eds as given.
    DeviceDescription dcf = eds;
    DcfText result;
    for (const auto& [at, bytes] : node.values) {
        // Names the value in messages, such as "1018sub2".
        const std::string where = EdsHex(at.first, 4) + "sub" + EdsHex(at.second, 1);
        const auto object = dcf.objects.find(at.first);
        // Both the object and the sub-index must exist in the description; a value for anything
        // else is reported and skipped.
        if (object == dcf.objects.end() || object->second.entries.count(at.second) == 0) {
            result.notWritten.push_back(where + ": not in the EDS");
            continue;
        }
        Entry& entry = object->second.entries.at(at.second);
        std::string reason;
        const auto text = ValueText(entry.dataType, bytes, reason);
        if (!text) {
            result.notWritten.push_back(where + ": " + reason);
            continue;
        }
        // The length is checked on the rendered text, so a value whose bytes fit may still be left
        // out.
        if (text->size() > kEdsMaxValueLength) {
            result.notWritten.push_back(where + ": longer than a DCF line holds");
            continue;
        }
        entry.parameterValue = FieldValue{*text, false, std::nullopt};
    }
    Writer w;
    WriteFileInfo(w, eds.fileInfo, node);
    WriteDeviceInfo(w, eds.deviceInfo);
    // The section appears only if some dummy type is used. It then lists all 0x1B types, from
    // Dummy0001 to Dummy001B, each as 0 or 1.
    if (!eds.dummyUsage.empty()) {
        w.Section("DummyUsage");
        for (std::uint16_t type = 1; type <= 0x1B; ++type) {
            const bool used =
                std::find(eds.dummyUsage.begin(), eds.dummyUsage.end(), type) != eds.dummyUsage.end();
            w.Key(("Dummy" + EdsHex(type, 4)).c_str(), used ? "1" : "0");
        }
    }
    w.Section("DeviceComissioning");
    // NodeID and Baudrate are always written in decimal, whatever else the node holds.
    w.Key("NodeID", std::to_string(node.nodeId));
    w.Text("NodeName", node.nodeName);
    w.Key("Baudrate", std::to_string(node.baudrate));
    if (eds.commissioning) {
        w.Number("NetNumber", eds.commissioning->netNumber);
        w.Text("NetworkName", eds.commissioning->networkName);
        // CANopenManager is written only when set; false leaves the key out.
        if (eds.commissioning->canopenManager) w.Key("CANopenManager", "1");
        w.Number("LSS_SerialNumber", eds.commissioning->lssSerialNumber, 8);
    }
    w.List("MandatoryObjects", eds.mandatoryObjects);
    w.List("OptionalObjects", eds.optionalObjects);
    w.List("ManufacturerObjects", eds.manufacturerObjects);
    // Objects come from the copy, so they carry the ParameterValues set above.
    for (const auto& [index, object] : dcf.objects) WriteObject(w, object);
    result.text = std::move(w.out);
    return result;
}

}  // namespace orvane::dictionary
