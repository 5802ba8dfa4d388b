/*
 * Reads the text of an EDS or DCF into a DeviceDescription, or else gives one fault naming the
 * file and line. ScanEdsSections first splits the text into sections keyed by their lower-case
 * names. Interpreter then reads the known sections in a fixed order: file and device information,
 * dummy usage, the three object lists, the objects, and commissioning. It stops at the first
 * refusal, and at the end it warns of every section and key it did not read. The lists come before
 * the objects because ReadObjects warns of any object that no list names, and warnings are kept
 * only when the whole file is accepted.
 */
#include "dictionary/EdsReader.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/RegularFileText.h"
#include "dictionary/EdsNumbers.h"
#include "dictionary/EdsSections.h"

namespace orvane::dictionary {

namespace {

// The first reason the file is not accepted, together with the line it points to.
struct Refusal {
    int line;
    std::string reason;
};

// Interprets one scanned file once. sections_ refers to the caller's map, which must outlive the
// Interpreter, and entryCount_ counts entries across all objects.
class Interpreter {
public:
    Interpreter(std::map<std::string, EdsSection>& sections, std::string fileName)
        : sections_(sections), fileName_(std::move(fileName))
    {
    }

    std::optional<Refusal> refusal;
    std::vector<std::string> warnings;

    std::optional<DeviceDescription> Run()
    {
        DeviceDescription d;
        // The && chain stops at the first reader that returns false, so later sections are not
        // read and only one fault is reported.
        if (!ReadFileInfo(d.fileInfo) || !ReadDeviceInfo(d.deviceInfo) || !ReadDummyUsage(d) ||
            !ReadList("mandatoryobjects", d.mandatoryObjects) ||
            !ReadList("optionalobjects", d.optionalObjects) ||
            !ReadList("manufacturerobjects", d.manufacturerObjects) || !ReadObjects(d) ||
            !ReadCommissioning(d))
            return std::nullopt;
        WarnUnused();
        return d;
    }

private:
    std::map<std::string, EdsSection>& sections_;
    std::string fileName_;
    std::size_t entryCount_ = 0;

    bool Refuse(int line, std::string reason)
    {
        // Only the first refusal is kept. Returning false lets callers write return Refuse(...).
        if (!refusal) refusal = Refusal{line, std::move(reason)};
        return false;
    }
    void Warn(int line, const std::string& text)
    {
        warnings.push_back(fileName_ + ":" + std::to_string(line) + ": " + text);
    }

    EdsSection* Find(const std::string& lowerName)
    {
        const auto it = sections_.find(lowerName);
        return it == sections_.end() ? nullptr : &it->second;
    }

    // A number key: absent stays absent, a value that is no number (or above max) refuses.
    bool Number(EdsSection& s, const char* key, std::optional<std::uint32_t>& out,
                std::uint64_t max = 0xFFFFFFFF)
    {
        const EdsKey* k = s.Get(EdsLower(key));
        // A blank value counts as absent, the same as a missing key.
        if (k == nullptr || EdsTrim(k->value).empty()) return true;
        const auto value = ParseEdsNumber(k->value);
        if (!value) return Refuse(k->line, std::string(key) + " \"" + k->value + "\" is no number");
        // The default max keeps results within uint32; callers pass 0xFFFF for 16-bit fields and 1
        // for flags.
        if (*value > max)
            return Refuse(k->line, std::string(key) + " " + k->value + " is above " + std::to_string(max));
        out = static_cast<std::uint32_t>(*value);
        return true;
    }
    bool Flag(EdsSection& s, const char* key, bool& out)
    {
        std::optional<std::uint32_t> value;
        // With max 1, a flag of 2 refuses, and an absent flag leaves out at its earlier value.
        if (!Number(s, key, value, 1)) return false;
        if (value) out = *value != 0;
        return true;
    }
    void Text(EdsSection& s, const char* key, std::string& out)
    {
        // The value is taken exactly as written, blanks and case included.
        if (const EdsKey* k = s.Get(EdsLower(key))) out = k->value;
    }

    bool ReadFileInfo(FileInfo& info)
    {
        EdsSection* s = Find("fileinfo");
        // A missing section leaves the defaults in place and is no fault; the other optional
        // sections behave the same way.
        if (s == nullptr) return true;
        Text(*s, "FileName", info.fileName);
        Text(*s, "EDSVersion", info.edsVersion);
        Text(*s, "Description", info.description);
        Text(*s, "CreationTime", info.creationTime);
        Text(*s, "CreationDate", info.creationDate);
        Text(*s, "CreatedBy", info.createdBy);
        Text(*s, "ModificationTime", info.modificationTime);
        Text(*s, "ModificationDate", info.modificationDate);
        Text(*s, "ModifiedBy", info.modifiedBy);
        return Number(*s, "FileVersion", info.fileVersion) && Number(*s, "FileRevision", info.fileRevision);
    }

    bool ReadDeviceInfo(DeviceInfo& info)
    {
        EdsSection* s = Find("deviceinfo");
        if (s == nullptr) return true;
        Text(*s, "VendorName", info.vendorName);
        Text(*s, "ProductName", info.productName);
        Text(*s, "OrderCode", info.orderCode);
        if (!Number(*s, "VendorNumber", info.vendorNumber) ||
            !Number(*s, "ProductNumber", info.productNumber) ||
            !Number(*s, "RevisionNumber", info.revisionNumber) ||
            !Number(*s, "Granularity", info.granularity) || !Number(*s, "NrOfRxPDO", info.nrOfRxPdo) ||
            !Number(*s, "NrOfTxPDO", info.nrOfTxPdo) ||
            !Flag(*s, "SimpleBootUpMaster", info.simpleBootUpMaster) ||
            !Flag(*s, "SimpleBootUpSlave", info.simpleBootUpSlave) ||
            !Flag(*s, "DynamicChannelsSupported", info.dynamicChannelsSupported) ||
            !Flag(*s, "GroupMessaging", info.groupMessaging) || !Flag(*s, "LSS_Supported", info.lssSupported))
            return false;
        // The rates are tested in ascending order, so baudRates comes out sorted. Example:
        // BaudRate_125=1 and BaudRate_500=1 give {125, 500}.
        for (unsigned rate : {10u, 20u, 50u, 125u, 250u, 500u, 800u, 1000u}) {
            bool supported = false;
            const std::string key = "BaudRate_" + std::to_string(rate);
            if (!Flag(*s, key.c_str(), supported)) return false;
            if (supported) info.baudRates.push_back(rate);
        }
        return true;
    }

    bool ReadDummyUsage(DeviceDescription& d)
    {
        EdsSection* s = Find("dummyusage");
        if (s == nullptr) return true;
        for (std::uint16_t type = 1; type <= 0x1B; ++type) {
            bool used = false;
            // The keys run from Dummy0001 to Dummy001B in four upper-case hex digits; Flag matches
            // them without regard to case.
            const std::string key = "Dummy" + EdsHex(type, 4);
            if (!Flag(*s, key.c_str(), used)) return false;
            if (used) d.dummyUsage.push_back(type);
        }
        return true;
    }

    bool ReadList(const std::string& name, std::vector<std::uint16_t>& out)
    {
        EdsSection* s = Find(name);
        if (s == nullptr) return true;
        std::optional<std::uint32_t> count;
        if (!Number(*s, "SupportedObjects", count, 0xFFFF)) return false;
        // A list section that is present but has no count refuses rather than being read as empty.
        if (!count) return Refuse(s->line, "[" + s->name + "] without SupportedObjects");
        // The entries are keyed "1" to count in decimal, and a count of 0 gives an empty list.
        for (std::uint32_t n = 1; n <= *count; ++n) {
            const EdsKey* k = s->Get(std::to_string(n));
            if (k == nullptr)
                return Refuse(s->keys.at("supportedobjects").line,
                              "[" + s->name + "] lacks entry " + std::to_string(n) +
                                  " of SupportedObjects=" + std::to_string(*count));
            const auto index = ParseEdsNumber(k->value);
            if (!index) return Refuse(k->line, "object index \"" + k->value + "\" is no number");
            if (*index < 1 || *index > 0xFFFF)
                return Refuse(k->line, "object index " + k->value + " out of range");
            const auto objectIndex = static_cast<std::uint16_t>(*index);
            // Each listed index needs its own section, named by four hex digits; for example
            // 0x1A00 looks up "1a00".
            if (Find(EdsLower(EdsHex(objectIndex, 4))) == nullptr)
                return Refuse(k->line, "object " + EdsHex(objectIndex, 4) + " is listed but has no section");
            out.push_back(objectIndex);
        }
        return true;
    }

    // Value fields are checked against their data type once both are known.
    bool Value(EdsSection& s, const char* key, std::uint16_t dataType, std::optional<FieldValue>& out)
    {
        const EdsKey* k = s.Get(EdsLower(key));
        if (k == nullptr) return true;
        return MakeValue(*k, key, dataType, out);
    }

    bool MakeValue(const EdsKey& k, const std::string& key, std::uint16_t dataType,
                   std::optional<FieldValue>& out)
    {
        FieldValue v;
        v.text = std::string(EdsTrim(k.value));
        // A blank field counts as absent, and out stays unset.
        if (v.text.empty()) return true;
        // Only whole-number types get a number; every other type keeps only its text.
        if (!IsWholeNumberType(dataType)) {
            out = v;
            return true;
        }
        std::string numberText = v.text;
        const std::string lower = EdsLower(numberText);
        const std::size_t at = lower.find("$nodeid");
        // The search is in lower case, so "$NodeId" matches too. The texts before and after
        // $NODEID are joined, and what remains must be one number with a single '+' at its start
        // or end. "$NODEID+0x180" leaves "+0x180" and "0x180+$NODEID" leaves "0x180+", and both
        // give 0x180. "$NODEID" alone gives 0, and "$NODEID-1" refuses.
        if (at != std::string::npos) {
            v.nodeIdRelative = true;
            std::string rest =
                std::string(EdsTrim(lower.substr(0, at))) + std::string(EdsTrim(lower.substr(at + 7)));
            rest = std::string(EdsTrim(rest));
            if (rest.empty()) {
                numberText = "0";
            } else if (rest.front() == '+' || rest.back() == '+') {
                numberText = rest.front() == '+' ? rest.substr(1) : rest.substr(0, rest.size() - 1);
                if (EdsTrim(numberText).empty() || numberText.find('+') != std::string::npos ||
                    EdsTrim(numberText).front() == '-')
                    return Refuse(k.line, key + " \"" + v.text + "\" is no $NODEID expression");
            } else {
                return Refuse(k.line, key + " \"" + v.text + "\" is no $NODEID expression");
            }
        }
        const auto number = ParseEdsSignedNumber(numberText);
        if (!number) return Refuse(k.line, key + " \"" + v.text + "\" is no number");
        // This dereference always has a value: IsWholeNumberType passed, so the type has a width.
        const unsigned bits = *BasicTypeBits(dataType);
        const std::uint64_t mask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
        const bool isSigned = IsSignedIntegerType(dataType);
        bool fits;
        // A negative value may reach 2^(bits-1) in a signed type but only 0 in an unsigned one. A
        // positive decimal in a signed type may reach 2^(bits-1) - 1, while hex or octal may fill
        // every bit. So an 8-bit signed type takes 0xFF, but refuses 255.
        if (number->negative) {
            const std::uint64_t least = isSigned ? (std::uint64_t{1} << (bits - 1)) : 0;
            fits = number->magnitude <= least;
        } else if (isSigned && number->decimal) {
            fits = number->magnitude <= (mask >> 1);
        } else {
            fits = number->magnitude <= mask;
        }
        if (!fits) return Refuse(k.line, key + " " + v.text + " does not fit its data type");
        // Negative values are stored in two's complement within the width: -1 in 8 bits is (~1 +
        // 1) & 0xFF = 0xFF, and -128 gives 0x80.
        v.number = (number->negative ? (~number->magnitude + 1) : number->magnitude) & mask;
        out = v;
        return true;
    }

    bool ObjectTypeOf(EdsSection& s, ObjectType& out)
    {
        std::optional<std::uint32_t> code;
        if (!Number(s, "ObjectType", code)) return false;
        // An absent ObjectType means VAR.
        if (!code) {
            out = ObjectType::Var;
            return true;
        }
        switch (*code) {
            case 2:
            case 5:
            case 6:
            case 7:
            case 8:
            case 9:
                out = static_cast<ObjectType>(*code);
                return true;
            default:
                // at() cannot throw here, because Number gives a value only when the key is
                // present.
                return Refuse(s.keys.at("objecttype").line,
                              "unknown object type " + s.keys.at("objecttype").value);
        }
    }

    bool AccessTypeOf(EdsSection& s, std::optional<AccessType>& out)
    {
        const EdsKey* k = s.Get("accesstype");
        // An absent access type stays empty so that ReadEntry can fill in the default for DOMAIN
        // and DEFTYPE entries.
        if (k == nullptr) return true;
        static const std::pair<const char*, AccessType> kTypes[] = {
            {"ro", AccessType::ReadOnly},        {"wo", AccessType::WriteOnly},
            {"rw", AccessType::ReadWrite},       {"rwr", AccessType::ReadWriteRead},
            {"rww", AccessType::ReadWriteWrite}, {"const", AccessType::Const},
        };
        // The value is trimmed and case-folded, so " RW " matches.
        const std::string lower = EdsLower(EdsTrim(k->value));
        for (const auto& [text, access] : kTypes) {
            if (lower == text) {
                out = access;
                return true;
            }
        }
        return Refuse(k->line, "unknown access type \"" + k->value + "\"");
    }

    // The keys of one entry: the section of a sub-object, or of a VAR-like object itself.
    bool ReadEntry(EdsSection& s, ObjectType objectType, Entry& e)
    {
        e.objectType = objectType;
        e.line = s.line;
        const EdsKey* name = s.Get("parametername");
        if (name == nullptr) return Refuse(s.line, "[" + s.name + "] without ParameterName");
        e.parameterName = name->value;
        std::optional<std::uint32_t> dataType;
        if (!Number(s, "DataType", dataType, 0xFFFF)) return false;
        std::optional<AccessType> access;
        if (!AccessTypeOf(s, access)) return false;
        // DOMAIN and DEFTYPE entries may leave out DataType and AccessType and take these
        // defaults; every other entry must give both.
        if (objectType == ObjectType::Domain) {
            if (!dataType) dataType = 0x000F;
            if (!access) access = AccessType::ReadWrite;
        } else if (objectType == ObjectType::DefType) {
            if (!dataType) dataType = 0x0007;
            if (!access) access = AccessType::ReadOnly;
        }
        if (!dataType) return Refuse(s.line, "[" + s.name + "] without DataType");
        if (!access) return Refuse(s.line, "[" + s.name + "] without AccessType");
        e.dataType = static_cast<std::uint16_t>(*dataType);
        e.accessType = *access;
        std::optional<std::uint32_t> flags;
        if (!Flag(s, "PDOMapping", e.pdoMapping) || !Number(s, "ObjFlags", flags)) return false;
        e.objFlags = flags;
        Text(s, "Denotation", e.denotation);
        // The value fields are read only after DataType, because MakeValue checks each of them
        // against that type.
        return Value(s, "DefaultValue", e.dataType, e.defaultValue) &&
               Value(s, "LowLimit", e.dataType, e.lowLimit) &&
               Value(s, "HighLimit", e.dataType, e.highLimit) &&
               Value(s, "ParameterValue", e.dataType, e.parameterValue);
    }

    bool CountEntry(int line)
    {
        // entryCount_ is never reset between objects, so kEdsMaxEntries bounds the whole file.
        if (++entryCount_ > kEdsMaxEntries)
            return Refuse(line, "more than " + std::to_string(kEdsMaxEntries) + " sub-objects");
        return true;
    }

    // A section "xxxxName", "xxxxValue" or "xxxxDenotation" of a compact object: sub -> text.
    bool CompactTexts(const std::string& objectHex, const char* suffix, std::uint32_t count,
                      std::map<std::uint8_t, const EdsKey*>& out)
    {
        // Example: object 0x1600 with the suffix "Name" looks up the section "1600name".
        EdsSection* s = Find(EdsLower(objectHex) + EdsLower(suffix));
        if (s == nullptr) return true;
        s->Get("nrofentries");
        // These keys are walked straight from s->keys, so each accepted key is added to used by
        // hand; WarnUnused reads used.
        for (auto& [lower, key] : s->keys) {
            if (lower == "nrofentries") continue;
            const auto sub = ParseEdsNumber(lower);
            // Only decimal keys from 1 to count name a sub-object. Any other key, including 0, is
            // warned of and dropped without a refusal.
            if (!sub || *sub < 1 || *sub > count) {
                Warn(key.line, "[" + s->name + "] key " + key.name + " names no sub-object; left out");
                continue;
            }
            s->used.insert(lower);
            out[static_cast<std::uint8_t>(*sub)] = &key;
        }
        return true;
    }

    bool ExpandCompact(EdsSection& s, Object& o, std::uint32_t count, int countLine)
    {
        // A count of 0 never reaches this point, because ReadSubObjects treats it as absent.
        if (count < 1 || count > 254)
            return Refuse(countLine, "CompactSubObj " + std::to_string(count) + " outside 1..254");
        Entry pattern;
        // The object's own section is read as the pattern entry that every sub-object copies.
        if (!ReadEntry(s, ObjectType::Var, pattern)) return false;
        const std::string hex = EdsHex(o.index, 4);
        std::map<std::uint8_t, const EdsKey*> names, values, denotations;
        if (!CompactTexts(hex, "Name", count, names) || !CompactTexts(hex, "Value", count, values) ||
            !CompactTexts(hex, "Denotation", count, denotations))
            return false;
        // Sub-index 0 is built here: an 8-bit read-only count whose DefaultValue is the count, for
        // example text "3" with number 3.
        Entry first;
        first.parameterName = "NrOfObjects";
        first.dataType = 0x0005;
        first.accessType = AccessType::ReadOnly;
        first.defaultValue = FieldValue{std::to_string(count), false, count};
        first.line = countLine;
        if (!CountEntry(countLine)) return false;
        o.entries[0] = first;
        for (std::uint32_t sub = 1; sub <= count; ++sub) {
            if (!CountEntry(countLine)) return false;
            Entry e = pattern;
            // The pattern's ParameterValue and Denotation come from the object section and are
            // cleared; each sub-object takes its own from the Value and Denotation sections.
            e.parameterValue.reset();
            e.denotation.clear();
            const auto at = static_cast<std::uint8_t>(sub);
            // A sub-object with no name in the Name section is named by the object name plus its
            // decimal sub-index: "Output" with count 3 gives Output1, Output2 and Output3.
            e.parameterName = names.count(at) ? names[at]->value : o.parameterName + std::to_string(sub);
            // A value from the Value section is checked against the pattern's data type, like any
            // other ParameterValue.
            if (values.count(at) && !MakeValue(*values[at], "ParameterValue", e.dataType, e.parameterValue))
                return false;
            if (denotations.count(at)) e.denotation = denotations[at]->value;
            o.entries[at] = e;
        }
        o.compact = true;
        return true;
    }

    bool ReadSubObjects(
        EdsSection& s, Object& o,
        const std::map<std::uint16_t, std::vector<std::pair<std::uint32_t, EdsSection*>>>& subs)
    {
        const EdsKey* compact = s.Get("compactsubobj");
        std::optional<std::uint32_t> compactCount;
        if (!Number(s, "CompactSubObj", compactCount)) return false;
        std::optional<std::uint32_t> subNumber;
        if (!Number(s, "SubNumber", subNumber)) return false;
        const auto found = subs.find(o.index);
        const std::size_t given = found == subs.end() ? 0 : found->second.size();
        // CompactSubObj 0 counts as absent. A non-zero count takes precedence over any
        // sub-sections, which are dropped with a warning. compact is non-null here, since Number
        // found the key.
        if (compactCount && *compactCount != 0) {
            if (given != 0) Warn(compact->line, "sub-sections of a CompactSubObj object left out");
            return ExpandCompact(s, o, *compactCount, compact->line);
        }
        if (!subNumber) return Refuse(s.line, "[" + s.name + "] without SubNumber or CompactSubObj");
        // SubNumber must match the number of sub-sections found; for example SubNumber=3 with only
        // sub0 and sub1 refuses.
        if (*subNumber != given)
            return Refuse(s.keys.at("subnumber").line, "SubNumber " + s.keys.at("subnumber").value + " but " +
                                                           std::to_string(given) + " sub-sections");
        if (given == 0) return true;
        for (const auto& [sub, section] : found->second) {
            // Sorting placed equal sub-indices next to each other in line order, so with
            // "1000sub1" and "1000sub01" the later section is the one refused.
            if (o.entries.count(static_cast<std::uint8_t>(sub)) != 0)
                return Refuse(section->line, "sub-index " + EdsHex(sub, 2) + " given twice");
            if (!CountEntry(section->line)) return false;
            ObjectType type;
            // Each sub-section gives its own ObjectType, and VAR is the default.
            if (!ObjectTypeOf(*section, type)) return false;
            Entry e;
            if (!ReadEntry(*section, type, e)) return false;
            o.entries[static_cast<std::uint8_t>(sub)] = e;
        }
        return true;
    }

    bool ReadObjects(DeviceDescription& d)
    {
        // Sections by what their names say.
        std::map<std::uint16_t, EdsSection*> objectSections;
        std::map<std::uint16_t, std::vector<std::pair<std::uint32_t, EdsSection*>>> subs;
        for (auto& [lower, section] : sections_) {
            // Section names whose first four characters are hex digits belong to an object.
            // Exactly four characters name the object itself; four followed by "sub" and hex
            // digits name a sub-object, as in "1018sub2". Names such as "1600name" or "fileinfo"
            // are not taken here.
            if (lower.size() >= 4 && ParseEdsHexDigits(lower.substr(0, 4))) {
                const auto index = static_cast<std::uint16_t>(*ParseEdsHexDigits(lower.substr(0, 4)));
                const std::string rest = lower.substr(4);
                if (rest.empty()) {
                    objectSections[index] = &section;
                } else if (rest.size() > 3 && rest.substr(0, 3) == "sub") {
                    const auto sub = ParseEdsHexDigits(rest.substr(3));
                    // A "sub" suffix that is not hex does not mark a sub-section and is passed
                    // over.
                    if (!sub) continue;
                    if (*sub > 0xFF)
                        return Refuse(section.line, "sub-index " + rest.substr(3) + " above 0xFF");
                    subs[index].emplace_back(static_cast<std::uint32_t>(*sub), &section);
                }
            }
        }
        for (auto& [index, list] : subs) {
            // Sorting by sub-index and then by line lets ReadSubObjects fill entries in order and
            // meet duplicates in file order.
            std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first < b.first : a.second->line < b.second->line;
            });
        }
        if (objectSections.count(0) != 0)
            return Refuse(objectSections[0]->line, "object index 0000 out of range");
        // The refusal names the line of the first object past the cap, counted in index order.
        if (objectSections.size() > kEdsMaxObjects)
            return Refuse(std::next(objectSections.begin(), kEdsMaxObjects)->second->line,
                          "more than " + std::to_string(kEdsMaxObjects) + " objects");
        std::set<std::uint16_t> listed(d.mandatoryObjects.begin(), d.mandatoryObjects.end());
        listed.insert(d.optionalObjects.begin(), d.optionalObjects.end());
        listed.insert(d.manufacturerObjects.begin(), d.manufacturerObjects.end());
        // Objects are read in ascending index order. Sub-sections whose object has no section of
        // its own are never read.
        for (auto& [index, section] : objectSections) {
            if (listed.count(index) == 0)
                Warn(section->line, "object " + EdsHex(index, 4) + " is in no object list");
            Object o;
            o.index = index;
            o.line = section->line;
            if (!ReadObject(*section, o, subs)) return false;
            d.objects[index] = std::move(o);
        }
        return true;
    }

    bool ReadObject(EdsSection& s, Object& o,
                    const std::map<std::uint16_t, std::vector<std::pair<std::uint32_t, EdsSection*>>>& subs)
    {
        const EdsKey* name = s.Get("parametername");
        if (name == nullptr) return Refuse(s.line, "[" + s.name + "] without ParameterName");
        o.parameterName = name->value;
        if (!ObjectTypeOf(s, o.objectType)) return false;
        std::optional<std::uint32_t> flags;
        if (!Number(s, "ObjFlags", flags)) return false;
        o.objFlags = flags;
        Text(s, "Denotation", o.denotation);
        // VAR, DOMAIN and DEFTYPE hold one entry at sub-index 0, read from the object's own
        // section; their SubNumber must be absent or 0.
        if (o.objectType == ObjectType::Var || o.objectType == ObjectType::Domain ||
            o.objectType == ObjectType::DefType) {
            std::optional<std::uint32_t> subNumber;
            if (!Number(s, "SubNumber", subNumber)) return false;
            if (subNumber && *subNumber != 0)
                return Refuse(s.keys.at("subnumber").line,
                              "a VAR object with SubNumber " + s.keys.at("subnumber").value);
            Entry e;
            if (!CountEntry(s.line) || !ReadEntry(s, o.objectType, e)) return false;
            o.entries[0] = e;
            return true;
        }
        // Every other object type takes its entries from sub-sections or from CompactSubObj.
        return ReadSubObjects(s, o, subs);
    }

    bool ReadCommissioning(DeviceDescription& d)
    {
        // Both spellings are accepted, and the one with a single m is tried first.
        EdsSection* s = Find("devicecomissioning");
        if (s == nullptr) s = Find("devicecommissioning");
        if (s == nullptr) return true;
        Commissioning c;
        std::optional<std::uint32_t> nodeId;
        if (!Number(*s, "NodeID", nodeId)) return false;
        if (nodeId) {
            // NodeID is checked against 1..127 before it is narrowed to 8 bits.
            if (*nodeId < 1 || *nodeId > 127)
                return Refuse(s->keys.at("nodeid").line,
                              "NodeID " + s->keys.at("nodeid").value + " outside 1..127");
            c.nodeId = static_cast<std::uint8_t>(*nodeId);
        }
        Text(*s, "NodeName", c.nodeName);
        Text(*s, "NetworkName", c.networkName);
        if (!Number(*s, "Baudrate", c.baudrate) || !Number(*s, "NetNumber", c.netNumber) ||
            !Flag(*s, "CANopenManager", c.canopenManager) ||
            !Number(*s, "LSS_SerialNumber", c.lssSerialNumber))
            return false;
        // commissioning stays empty when neither section is present.
        d.commissioning = c;
        return true;
    }

    void WarnUnused()
    {
        static const std::set<std::string> kKnownIgnored = {"comments", "tools"};
        for (auto& [lower, section] : sections_) {
            // Comments and Tools sections, and sections without keys, are never warned of.
            if (kKnownIgnored.count(lower) != 0 || section.keys.empty()) continue;
            // A section in which no key was read is named once as a whole rather than key by key.
            if (section.used.empty()) {
                Warn(section.line, "section [" + section.name + "] left out");
                continue;
            }
            for (auto& [keyLower, key] : section.keys) {
                if (section.used.count(keyLower) == 0)
                    Warn(key.line, "key " + key.name + " in [" + section.name + "] left out");
            }
        }
    }
};

}  // namespace

EdsRead ReadEdsText(std::string_view text, const std::string& fileName)
{
    EdsRead read;
    // The size cap is checked before scanning, so oversized text is never split into sections.
    if (text.size() > kEdsMaxFileBytes) {
        read.fault = fileName + ": larger than " + std::to_string(kEdsMaxFileBytes) + " bytes";
        return read;
    }
    EdsSections scan = ScanEdsSections(text, fileName);
    if (!scan.fault.empty()) {
        read.fault = fileName + ":" + std::to_string(scan.faultLine) + ": " + scan.fault;
        return read;
    }
    Interpreter interpreter(scan.sections, fileName);
    auto description = interpreter.Run();
    // On a refusal, both the partial description and all warnings are dropped. Every false return
    // in Run goes through Refuse, so refusal is always set when Run gives nothing.
    if (interpreter.refusal) {
        read.fault =
            fileName + ":" + std::to_string(interpreter.refusal->line) + ": " + interpreter.refusal->reason;
        return read;
    }
    read.description = std::move(description);
    // The scanner's warnings come first, then the interpreter's, each in the order they were
    // found.
    read.warnings = std::move(scan.warnings);
    read.warnings.insert(read.warnings.end(), interpreter.warnings.begin(), interpreter.warnings.end());
    return read;
}

EdsRead ReadEdsFile(const std::string& path, std::size_t maxBytes)
{
    // The cap is the smaller of maxBytes and kEdsMaxFileBytes, so a caller can lower it but never
    // raise it.
    const RegularFileText file = ReadRegularFile(path, std::min(maxBytes, kEdsMaxFileBytes));
    // tooLarge is tested before fault, so an oversized file reports its size limit.
    if (file.tooLarge) {
        EdsRead read;
        read.fault =
            path + ": larger than " + std::to_string(std::min(maxBytes, kEdsMaxFileBytes)) + " bytes";
        return read;
    }
    if (file.fault) {
        EdsRead read;
        read.fault = path + ": " + *file.fault;
        return read;
    }
    return ReadEdsText(file.text, path);
}

}  // namespace orvane::dictionary
