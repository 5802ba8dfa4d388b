/*
 * Generates the CiA 301 communication objects as EDS text in code, then reads that text back
 * through the EDS reader into a description kept for the program's lifetime. ProfileText collects
 * object sections in call order and records each index. Text then places the file and device
 * sections and the mandatory and optional object lists in front of those sections.
 * CommunicationProfileEdsText fixes the order of the objects, and CommunicationProfile parses the
 * text once, throwing if the reader reports a fault.
 */
#include "dictionary/CommunicationProfile.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "dictionary/EdsReader.h"
#include "protocol/DataType.h"

namespace orvane::dictionary {
namespace {

// The data type codes used below.
constexpr std::uint16_t Code(DataType type)
{
    // The enum's underlying value is the code written after "DataType=0x".
    return static_cast<std::uint16_t>(type);
}
constexpr std::uint16_t kUnsigned8 = Code(DataType::Unsigned8);
constexpr std::uint16_t kUnsigned16 = Code(DataType::Unsigned16);
constexpr std::uint16_t kUnsigned32 = Code(DataType::Unsigned32);
constexpr std::uint16_t kVisibleString = Code(DataType::VisibleString);

// One sub-object (or a VAR object) as it is written into the text.
struct Sub {
    // Only used by Compound for the sub-section name; Var ignores it.
    unsigned sub = 0;
    // Only the pointer is stored, so the text must outlive the Var or Compound call that writes
    // it.
    const char* name = "";
    std::uint16_t dataType = kUnsigned32;
    const char* access = "ro";
    std::string defaultValue;  // empty: none
};

// Upper-case hex, zero-padded to at least digits characters: Hex(0x1A00, 4) gives "1A00" and
// Hex(10, 1) gives "A". Sixteen bytes hold any 32-bit value.
std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

void WriteKeys(std::string& eds, const Sub& s)
{
    eds += "ParameterName=" + std::string(s.name) + "\n";
    // Every VAR and every sub-object is written as object type 0x7, and none of them can be mapped
    // (PDOMapping=0).
    eds += "ObjectType=0x7\n";
    eds += "DataType=0x" + Hex(s.dataType, 4) + "\n";
    eds += "AccessType=" + std::string(s.access) + "\n";
    if (!s.defaultValue.empty()) eds += "DefaultValue=" + s.defaultValue + "\n";
    // The blank line ends the section before the next header.
    eds += "PDOMapping=0\n\n";
}

class ProfileText {
public:
    void Var(unsigned index, Sub s)
    {
        // The recorded index later decides which object list the object lands in.
        indices_.push_back(index);
        eds_ += "[" + Hex(index, 4) + "]\n";
        WriteKeys(eds_, s);
    }

    // objectType 0x8 (ARRAY) or 0x9 (RECORD).
    void Compound(unsigned index, const char* name, unsigned objectType, const std::vector<Sub>& subs)
    {
        indices_.push_back(index);
        // SubNumber counts the subs given, not the highest sub-index. An RPDO communication record
        // gets 4 for subs 0, 1, 2 and 5.
        eds_ += "[" + Hex(index, 4) + "]\nParameterName=" + name + "\nObjectType=0x" + Hex(objectType, 1) +
                "\nSubNumber=" + std::to_string(subs.size()) + "\n\n";
        for (const Sub& s : subs) {
            // The sub-index is in hex, so sub 10 would appear as "sub A" ("1400subA").
            eds_ += "[" + Hex(index, 4) + "sub" + Hex(s.sub, 1) + "]\n";
            WriteKeys(eds_, s);
        }
    }

    std::string Text() const
    {
        std::string text =
            "[FileInfo]\nFileName=cia301-communication.eds\nFileVersion=1\nFileRevision=0\nEDSVersion=4.0\n"
            "Description=CiA 301 communication objects\n\n"
            "[DeviceInfo]\nProductName=CiA 301 communication objects\n\n";
        std::vector<unsigned> mandatory;
        std::vector<unsigned> optional;
        for (unsigned index : indices_) {
            (index == 0x1000 || index == 0x1001 || index == 0x1018 ? mandatory : optional).push_back(index);
        }
        text += List("MandatoryObjects", mandatory);
        text += List("OptionalObjects", optional);
        // Object sections follow both lists, in the order Var and Compound were called.
        return text + eds_;
    }

private:
    // A count line followed by 1-based entries. The mandatory list here gives
    // "SupportedObjects=3", "1=0x1000", "2=0x1001", "3=0x1018".
    static std::string List(const char* section, const std::vector<unsigned>& indices)
    {
        std::string text =
            "[" + std::string(section) + "]\nSupportedObjects=" + std::to_string(indices.size()) + "\n";
        for (std::size_t i = 0; i < indices.size(); ++i) {
            text += std::to_string(i + 1) + "=0x" + Hex(indices[i], 4) + "\n";
        }
        return text + "\n";
    }

    std::vector<unsigned> indices_;
    std::string eds_;
};

// Every caller shown uses the default read-only access.
Sub HighestSub(const char* access = "ro")
{
    return {0, "Highest sub-index supported", kUnsigned8, access, {}};
}

// The communication and mapping parameters of the PDOs n = 0..3 in one direction.
void Pdos(ProfileText& eds, bool transmit)
{
    const char* kind = transmit ? "TPDO" : "RPDO";
    for (unsigned n = 0; n < 4; ++n) {
        // TPDO n gets 0x180 + 0x100·n and RPDO n gets 0x200 + 0x100·n. So TPDO 1 (n = 0) is 0x180,
        // TPDO 4 is 0x480, and RPDO 4 is 0x500, each written as a $NODEID sum.
        const unsigned cobId = (transmit ? 0x180 : 0x200) + 0x100 * n;
        const std::string label = kind + std::to_string(n + 1);
        std::vector<Sub> comm = {HighestSub(),
                                 {1, "COB-ID used by PDO", kUnsigned32, "rw", "$NODEID+0x" + Hex(cobId, 3)},
                                 {2, "Transmission type", kUnsigned8, "rw", {}},
                                 {3, "Inhibit time", kUnsigned16, "rw", transmit ? "0" : ""},
                                 {5, "Event timer", kUnsigned16, "rw", "0"}};
        if (!transmit) comm.erase(comm.begin() + 3);  // an RPDO has no inhibit time
        // The label's temporary string lives until the whole call ends, and Compound copies the
        // name into the text before then.
        eds.Compound((transmit ? 0x1800 : 0x1400) + n, (label + " communication parameter").c_str(), 0x9,
                     comm);

        // All eight names are built before any pointer to them is taken. Later growth of this
        // vector cannot then move strings whose c_str the mapping subs already hold.
        std::vector<std::string> mappingNames;
        for (unsigned k = 1; k <= 8; ++k) mappingNames.push_back("Mapping entry " + std::to_string(k));
        std::vector<Sub> mapping = {{0, "Number of mapped objects", kUnsigned8, "rw", {}}};
        for (unsigned k = 1; k <= 8; ++k)
            mapping.push_back({k, mappingNames[k - 1].c_str(), kUnsigned32, "rw", {}});
        // The mapping parameters are arrays of nine subs: the count, then entries 1 to 8.
        eds.Compound((transmit ? 0x1A00 : 0x1600) + n, (label + " mapping parameter").c_str(), 0x8, mapping);
    }
}

}  // namespace

std::string CommunicationProfileEdsText()
{
    // Call order below becomes section order and list order. The RPDO and TPDO objects therefore
    // follow 0x1200 as 1400, 1600, 1401, 1601, … then 1800, 1A00, 1801, ….
    ProfileText eds;
    eds.Var(0x1000, {0, "Device type", kUnsigned32, "ro", {}});
    eds.Var(0x1001, {0, "Error register", kUnsigned8, "ro", {}});
    eds.Var(0x1002, {0, "Manufacturer status register", kUnsigned32, "ro", {}});
    // Names are kept alive here for the same reason as in Pdos: the subs hold only pointers.
    std::vector<std::string> errorNames;
    for (unsigned k = 1; k <= 8; ++k) errorNames.push_back("Standard error field " + std::to_string(k));
    std::vector<Sub> errors = {{0, "Number of errors", kUnsigned8, "rw", {}}};
    // The error count (sub 0) is read-write; the eight error fields are read-only.
    for (unsigned k = 1; k <= 8; ++k) errors.push_back({k, errorNames[k - 1].c_str(), kUnsigned32, "ro", {}});
    eds.Compound(0x1003, "Pre-defined error field", 0x8, errors);
    // The SYNC COB-ID has a fixed default rather than a $NODEID expression.
    eds.Var(0x1005, {0, "COB-ID SYNC", kUnsigned32, "rw", "0x00000080"});
    eds.Var(0x1006, {0, "Communication cycle period", kUnsigned32, "rw", "0"});
    eds.Var(0x1007, {0, "Synchronous window length", kUnsigned32, "rw", "0"});
    // The three name and version strings are const and have no default, since they differ per
    // device.
    eds.Var(0x1008, {0, "Manufacturer device name", kVisibleString, "const", {}});
    eds.Var(0x1009, {0, "Manufacturer hardware version", kVisibleString, "const", {}});
    eds.Var(0x100A, {0, "Manufacturer software version", kVisibleString, "const", {}});
    eds.Var(0x100C, {0, "Guard time", kUnsigned16, "rw", "0"});
    eds.Var(0x100D, {0, "Life time factor", kUnsigned8, "rw", "0"});
    eds.Compound(0x1010, "Store parameters", 0x8,
                 {HighestSub(),
                  {1, "Save all parameters", kUnsigned32, "rw", {}},
                  {2, "Save communication parameters", kUnsigned32, "rw", {}},
                  {3, "Save application parameters", kUnsigned32, "rw", {}}});
    eds.Compound(0x1011, "Restore default parameters", 0x8,
                 {HighestSub(),
                  {1, "Restore all default parameters", kUnsigned32, "rw", {}},
                  {2, "Restore communication default parameters", kUnsigned32, "rw", {}},
                  {3, "Restore application default parameters", kUnsigned32, "rw", {}}});
    eds.Var(0x1014, {0, "COB-ID EMCY", kUnsigned32, "rw", "$NODEID+0x80"});
    eds.Var(0x1015, {0, "Inhibit time EMCY", kUnsigned16, "rw", "0"});
    eds.Compound(0x1016, "Consumer heartbeat time", 0x8,
                 {HighestSub(),
                  {1, "Consumer heartbeat time 1", kUnsigned32, "rw", "0"},
                  {2, "Consumer heartbeat time 2", kUnsigned32, "rw", "0"},
                  {3, "Consumer heartbeat time 3", kUnsigned32, "rw", "0"},
                  {4, "Consumer heartbeat time 4", kUnsigned32, "rw", "0"}});
    eds.Var(0x1017, {0, "Producer heartbeat time", kUnsigned16, "rw", "0"});
    eds.Compound(0x1018, "Identity object", 0x9,
                 {HighestSub(),
                  {1, "Vendor-ID", kUnsigned32, "ro", {}},
                  {2, "Product code", kUnsigned32, "ro", {}},
                  {3, "Revision number", kUnsigned32, "ro", {}},
                  {4, "Serial number", kUnsigned32, "ro", {}}});
    eds.Compound(0x1200, "SDO server parameter", 0x9,
                 {HighestSub(),
                  {1, "COB-ID client to server", kUnsigned32, "ro", "$NODEID+0x600"},
                  {2, "COB-ID server to client", kUnsigned32, "ro", "$NODEID+0x580"}});
    // Receive PDOs are written before transmit PDOs, so the 0x14xx/0x16xx objects precede
    // 0x18xx/0x1Axx in both lists.
    Pdos(eds, false);
    Pdos(eds, true);
    return eds.Text();
}

namespace {

DeviceDescription ReadProfile()
{
    const EdsRead read = ReadEdsText(CommunicationProfileEdsText(), "cia301-communication.eds");
    // The text is ours and fixed; a test reads it without fault or warning.
    if (!read.Ok()) throw std::logic_error(read.fault);
    // read is const, so this returns a copy of the description.
    return *read.description;
}

}  // namespace

const DeviceDescription& CommunicationProfile()
{
    // If ReadProfile throws, the static stays uninitialised, and the next call tries to build it
    // again.
    static const DeviceDescription profile = ReadProfile();
    return profile;
}

}  // namespace orvane::dictionary
