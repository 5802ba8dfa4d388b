// The program's settings file, orvane.conf: which CAN server each card family's ProgID is bound to,
// and the expert-access password hash. The program only reads it.
//
// Format (INI; '#' or ';' start a comment line; keys and values are trimmed):
//
//   [KVPortal+]                  ; a ProgID: "KVPortal+" or "NIPortal+"
//   server = simulated           ; simulated buses with TOVA nodes on them
//   nodes = 5:42, 6:36           ; node ID[:firmware version] of each node on every bus
//   pacing = on                  ; frames take the time their bits take at the bit rate
//
//   [NIPortal+]
//   server = qtserialbus         ; any QtSerialBus plugin
//   plugin = virtualcan          ; socketcan, virtualcan, peakcan, ...
//   device = {port}              ; device name; {port} is the port name (can0), {number} its number (0)
//
//   [access]
//   password-sha256 = <64 hex digits>   ; SHA-256 of the expert-access password
//
//   [sdo]
//   max-transfer-size = 16777216 ; bytes; a node that announces more is refused before any is taken
//   block-threshold = 4096       ; DOMAIN objects of more bytes go by block transfer
//
//   [eds]
//   folder = /path/to/eds        ; absolute; the EDS and DCF files nodes are matched with
//   identify = on                ; read each node's identity after its boot-up or a scan answer
//
//   [trace]
//   budget-mib = 256             ; memory each port's trace may hold, in MiB (0: keeps nothing)
//
// Anything the file fails to set keeps its default; each fault is reported with file and line. A
// section with an unknown name or a broken header is reported once and passed over up to the next
// header; every section after it is read. The password is the exception: a password-sha256 line
// that cannot be taken (not 64 hexadecimal digits, outside [access], given twice) locks expert
// access, so that no password opens it, rather than leave the built-in password in force. A UTF-8
// byte order mark at the start of the file is passed over.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/SimNodeSpec.h"

namespace orvane {

struct ServerBinding {
    enum class Kind { Simulated, QtSerialBus };
    Kind kind = Kind::Simulated;
    // Simulated server.
    std::vector<SimNodeSpec> nodes;
    bool pacing = true;
    // QtSerialBus server.
    std::string plugin;
    std::string devicePattern = "{port}";
};

// Transfers of any size: the largest a node may announce, and from which size a DOMAIN object goes
// by block transfer.
struct SdoSettings {
    std::uint32_t maxTransferSize = 16u * 1024u * 1024u;
    std::uint32_t blockThreshold = 4096;
};

struct Settings {
    std::map<std::string, ServerBinding> bindings;
    SdoSettings sdo;
    // Empty: the default folder under the user's data folder.
    std::string edsFolder;
    // Whether a port reads the identity (0x1018) of each node that boots or answers the bus scan
    // and matches it with the EDS folder.
    bool identifyNodes = true;
    // The memory budget of every port's trace, in MiB; 0 keeps nothing.
    std::uint32_t traceBudgetMib = 256;
    // Empty when the file names a password that could not be taken: expert access stays locked.
    std::string passwordSha256;
};

struct SettingsLoad {
    Settings settings;
    // "orvane.conf:12: unknown key 'colour'" and the like; text quoted from the file is cut short
    // (TextExcerpt), the line number finds it.
    std::vector<std::string> errors;
};

// The settings in force without a file.
Settings DefaultSettings();
// Parses the text of a settings file over the defaults; fileName is used in error texts only.
SettingsLoad ParseSettings(const std::string& text, const std::string& fileName);

}  // namespace orvane
