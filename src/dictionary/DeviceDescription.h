// A device description as an EDS or DCF file gives it: the file's and the device's information,
// the object lists, every object with its sub-objects, and in a DCF the commissioning and the
// values of the node it was made for.
//
// Data types stay the CiA 301 code as written in the file (0x0007 is UNSIGNED32); BasicTypeBits
// says how wide the basic ones are. Numbers are kept as they are written and, where they are whole
// numbers, as the value in the entry's type: the bits of that type, zero-extended (an INTEGER8 of
// -1 is 0xFF), so that UNSIGNED64 and INTEGER64 both fit.
//
// Thread rule: plain values without shared state; a description is read once and then only read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::dictionary {

// The object codes of CiA 301 as an EDS writes them in ObjectType.
enum class ObjectType : std::uint8_t {
    Domain = 2,
    DefType = 5,
    DefStruct = 6,
    Var = 7,
    Array = 8,
    Record = 9,
};

// AccessType: read-only, write-only, read-write, read-write whose value goes out in a transmit
// PDO (rwr), read-write whose value comes in by a receive PDO (rww), constant.
enum class AccessType : std::uint8_t { ReadOnly, WriteOnly, ReadWrite, ReadWriteRead, ReadWriteWrite, Const };

// "ro", "wo", "rw", "rwr", "rww", "const" (as written back into files).
const char* AccessTypeText(AccessType access);
bool IsReadable(AccessType access);
bool IsWritable(AccessType access);

// The width in bits of a basic CiA 301 data type (BOOLEAN 1, INTEGER8 8 ... UNSIGNED64 64, REAL32
// 32, REAL64 64, TIME_OF_DAY and TIME_DIFFERENCE 48); nothing for strings, DOMAIN and the codes of
// structures or of a maker.
std::optional<unsigned> BasicTypeBits(std::uint16_t dataType);
// INTEGER8 to INTEGER64 (including the 24/40/48/56-bit ones).
bool IsSignedIntegerType(std::uint16_t dataType);
// BOOLEAN, the INTEGERs and the UNSIGNEDs: the types whose value is a whole number.
bool IsWholeNumberType(std::uint16_t dataType);

// A value field of an entry (DefaultValue, LowLimit, HighLimit, ParameterValue).
struct FieldValue {
    std::string text;  // as written in the file (blanks around it removed)
    // "$NODEID+0x180", "0x180+$NODEID" or "$NODEID": the number is added to the node ID.
    bool nodeIdRelative = false;
    // The whole number in the entry's type (see above), when the type is a whole-number type and
    // the text a number; for "$NODEID" alone it is 0.
    std::optional<std::uint64_t> number;

    // The number for a node: with nodeIdRelative, number + nodeId within the type's width.
    std::optional<std::uint64_t> ForNode(unsigned nodeId, std::uint16_t dataType) const;
    bool operator==(const FieldValue&) const = default;
};

// One sub-index of an object; a VAR object is its own sub-index 0.
struct Entry {
    std::string parameterName;
    ObjectType objectType = ObjectType::Var;
    std::uint16_t dataType = 0;
    AccessType accessType = AccessType::ReadOnly;
    std::optional<FieldValue> defaultValue;
    std::optional<FieldValue> lowLimit;
    std::optional<FieldValue> highLimit;
    bool pdoMapping = false;
    std::optional<std::uint32_t> objFlags;
    std::string denotation;                    // DCF
    std::optional<FieldValue> parameterValue;  // DCF: the node's value
    int line = 0;                              // where the entry is declared (its section or key)
    bool operator==(const Entry& other) const
    {
        return parameterName == other.parameterName && objectType == other.objectType &&
               dataType == other.dataType && accessType == other.accessType &&
               defaultValue == other.defaultValue && lowLimit == other.lowLimit &&
               highLimit == other.highLimit && pdoMapping == other.pdoMapping && objFlags == other.objFlags &&
               denotation == other.denotation && parameterValue == other.parameterValue;
    }
};

struct Object {
    std::uint16_t index = 0;
    std::string parameterName;
    ObjectType objectType = ObjectType::Var;
    std::optional<std::uint32_t> objFlags;
    std::string denotation;
    // Sub-index -> entry. A VAR, DOMAIN or DEFTYPE object holds its own entry at 0; an ARRAY or
    // RECORD holds its sub-objects, CompactSubObj already written out.
    std::map<std::uint8_t, Entry> entries;
    bool compact = false;  // the file gave the sub-objects by CompactSubObj
    int line = 0;          // the object's section
    bool operator==(const Object& other) const
    {
        return index == other.index && parameterName == other.parameterName &&
               objectType == other.objectType && objFlags == other.objFlags &&
               denotation == other.denotation && entries == other.entries;
    }
};

struct FileInfo {
    std::string fileName;
    std::optional<std::uint32_t> fileVersion;
    std::optional<std::uint32_t> fileRevision;
    std::string edsVersion;
    std::string description;
    std::string creationTime;
    std::string creationDate;
    std::string createdBy;
    std::string modificationTime;
    std::string modificationDate;
    std::string modifiedBy;
    bool operator==(const FileInfo&) const = default;
};

struct DeviceInfo {
    std::string vendorName;
    std::optional<std::uint32_t> vendorNumber;
    std::string productName;
    std::optional<std::uint32_t> productNumber;
    std::optional<std::uint32_t> revisionNumber;
    std::string orderCode;
    // BaudRate_10 ... BaudRate_1000: the bit rates in kbit/s the device supports.
    std::vector<unsigned> baudRates;
    bool simpleBootUpMaster = false;
    bool simpleBootUpSlave = false;
    std::optional<std::uint32_t> granularity;
    bool dynamicChannelsSupported = false;
    bool groupMessaging = false;
    std::optional<std::uint32_t> nrOfRxPdo;
    std::optional<std::uint32_t> nrOfTxPdo;
    bool lssSupported = false;
    bool operator==(const DeviceInfo&) const = default;
};

// [DeviceComissioning] of a DCF (the section's name keeps CiA 306's spelling).
struct Commissioning {
    std::optional<std::uint8_t> nodeId;
    std::string nodeName;
    std::optional<std::uint32_t> baudrate;  // kbit/s
    std::optional<std::uint32_t> netNumber;
    std::string networkName;
    bool canopenManager = false;
    std::optional<std::uint32_t> lssSerialNumber;
    bool operator==(const Commissioning&) const = default;
};

struct DeviceDescription {
    FileInfo fileInfo;
    DeviceInfo deviceInfo;
    std::optional<Commissioning> commissioning;  // a DCF
    std::vector<std::uint16_t> mandatoryObjects;
    std::vector<std::uint16_t> optionalObjects;
    std::vector<std::uint16_t> manufacturerObjects;
    // [DummyUsage]: the data types (0x0001..0x0007) that may be mapped as dummies into a PDO.
    std::vector<std::uint16_t> dummyUsage;
    std::map<std::uint16_t, Object> objects;

    const Entry* Find(std::uint16_t index, std::uint8_t sub) const;
    // The object definitions of the data types (0x0001..0x025F: DEFTYPE and DEFSTRUCT).
    static bool IsTypeDefinitionIndex(std::uint16_t index) { return index >= 0x0001 && index <= 0x025F; }
};

}  // namespace orvane::dictionary
