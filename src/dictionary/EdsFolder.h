// The folder of EDS files: which files describe which devices, and which file a node takes.
//
// A scan reads every regular file in the folder (not its sub-folders) whose name ends in .eds or
// .dcf in any letter case, up to a size per file, and indexes it by the identity [DeviceInfo]
// gives (VendorNumber, ProductNumber, RevisionNumber). A file that does not read, or names no
// vendor or product, is skipped and listed with its reason.
//
// Matching a node's identity (0x1018 sub-indices 1..3): vendor and product must be the same. Of
// the files for that product the one for the node's exact revision is taken; else the highest
// revision below the node's (an older description of the same product: what it names, the node
// still has); else a file that names no revision; else the lowest revision above the node's (the
// node may lack some of its objects). Files of the same identity are taken in the order of their
// names. The match says which of these it was, so that nothing passes for an exact match.
//
// Thread rule: no shared state. A scan reads the disk: keep it off the window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/EdsReader.h"

namespace orvane::dictionary {

inline constexpr std::size_t kEdsFolderMaxFiles = 4096;

struct DeviceIdentity {
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
    std::optional<std::uint32_t> revision;
    bool operator==(const DeviceIdentity&) const = default;
};

struct EdsFolderFile {
    std::string path;
    DeviceIdentity identity;
    std::string productName;
};

struct SkippedEdsFile {
    std::string path;
    std::string reason;  // "FILE:LINE: reason" from the reader, or why it was not read
};

struct EdsFolderScan {
    std::string folderFault;           // the folder itself could not be read (and why)
    std::vector<EdsFolderFile> files;  // by path
    std::vector<SkippedEdsFile> skipped;
};

EdsFolderScan ScanEdsFolder(const std::string& folder, std::size_t maxFileBytes = kEdsMaxFileBytes);

enum class EdsMatchKind { ExactRevision, LowerRevision, AnyRevision, HigherRevision };

struct EdsMatch {
    const EdsFolderFile* file = nullptr;
    EdsMatchKind kind = EdsMatchKind::ExactRevision;
};

// The node's identity: vendor (0x1018 sub 1), product (sub 2), revision (sub 3).
std::optional<EdsMatch> MatchEds(const EdsFolderScan& scan, std::uint32_t vendor, std::uint32_t product,
                                 std::uint32_t revision);

// The default folder: $XDG_DATA_HOME/orvane/eds when that is an absolute path, else
// $HOME/.local/share/orvane/eds; nothing without either. The values are the environment's (nothing
// where a variable is not set).
std::optional<std::string> DefaultEdsFolder(const std::optional<std::string>& xdgDataHome,
                                            const std::optional<std::string>& home);

}  // namespace orvane::dictionary
