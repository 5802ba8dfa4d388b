/*
 * Builds an identity index of the description files in one folder, then picks one of those files
 * for a node. ScanEdsFolder lists the folder and reads each candidate through ReadEdsFile, keeping
 * the identity that [DeviceInfo] gives. MatchEds then ranks the scanned files against one vendor,
 * product and revision by means of Rank. The match points into scan.files, so the scan must
 * outlive the match and must not change. DefaultEdsFolder only builds a path from the environment
 * values it is given.
 */
#include "dictionary/EdsFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace orvane::dictionary {

namespace {

bool HasEdsName(const std::filesystem::path& path)
{
    // Only the last extension counts and its case is folded, so "A.EDS" and "b.Dcf" both pass.
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".eds" || extension == ".dcf";
}

// Revision order of the fallbacks: exact, below (highest first), none, above (lowest first).
int Rank(const DeviceIdentity& identity, std::uint32_t revision, EdsMatchKind& kind)
{
    // In MatchEds the lower rank wins, and its starting value 4 lies above every rank. Example for
    // a node of revision 5: a file of revision 5 ranks 0, of 4 ranks 1, of none ranks 2, of 7
    // ranks 3.
    if (!identity.revision) {
        kind = EdsMatchKind::AnyRevision;
        return 2;
    }
    if (*identity.revision == revision) {
        kind = EdsMatchKind::ExactRevision;
        return 0;
    }
    kind = *identity.revision < revision ? EdsMatchKind::LowerRevision : EdsMatchKind::HigherRevision;
    return *identity.revision < revision ? 1 : 3;
}

}  // namespace

EdsFolderScan ScanEdsFolder(const std::string& folder, std::size_t maxFileBytes)
{
    EdsFolderScan scan;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        scan.folderFault = error.message();
        return scan;
    }
    std::vector<std::string> paths;
    // A failing step ends the walk but keeps the paths found so far; folderFault then gives the
    // reason alongside those files.
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) break;
        std::error_code typeError;
        // When the type lookup fails, is_regular_file returns false, so that entry is passed over
        // without being listed as skipped.
        if (!HasEdsName(it->path()) || !it->is_regular_file(typeError)) continue;
        paths.push_back(it->path().string());
    }
    if (error) scan.folderFault = error.message();
    // The paths are sorted before the cap is applied, so both the files kept and the order in
    // which ties are broken follow the file names.
    std::sort(paths.begin(), paths.end());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Files past the cap are listed as skipped without being read at all.
        if (i >= kEdsFolderMaxFiles) {
            scan.skipped.push_back(
                {paths[i], "more than " + std::to_string(kEdsFolderMaxFiles) + " files in the folder"});
            continue;
        }
        const EdsRead read = ReadEdsFile(paths[i], maxFileBytes);
        if (!read.Ok()) {
            scan.skipped.push_back({paths[i], read.fault});
            continue;
        }
        const DeviceInfo& info = read.description->deviceInfo;
        if (!info.vendorNumber || !info.productNumber) {
            scan.skipped.push_back({paths[i], "no VendorNumber and ProductNumber in [DeviceInfo]"});
            continue;
        }
        scan.files.push_back(
            {paths[i], {*info.vendorNumber, *info.productNumber, info.revisionNumber}, info.productName});
    }
    return scan;
}

std::optional<EdsMatch> MatchEds(const EdsFolderScan& scan, std::uint32_t vendor, std::uint32_t product,
                                 std::uint32_t revision)
{
    std::optional<EdsMatch> best;
    int bestRank = 4;
    for (const EdsFolderFile& file : scan.files) {
        if (file.identity.vendor != vendor || file.identity.product != product) continue;
        EdsMatchKind kind;
        const int rank = Rank(file.identity, revision, kind);
        // In rank 1 a tie goes to the higher revision, in rank 3 to the lower; in ranks 0 and 2
        // the file that came first by name stays. The revisions can be dereferenced because ranks
        // 1 and 3 come only from files that have one.
        const bool better =
            !best || rank < bestRank ||
            (rank == bestRank && rank == 1 && *file.identity.revision > *best->file->identity.revision) ||
            (rank == bestRank && rank == 3 && *file.identity.revision < *best->file->identity.revision);
        if (better) {
            best = EdsMatch{&file, kind};
            bestRank = rank;
        }
    }
    return best;
}

std::optional<std::string> DefaultEdsFolder(const std::optional<std::string>& xdgDataHome,
                                            const std::optional<std::string>& home)
{
    // A relative or empty XDG_DATA_HOME is passed over in favour of HOME, which only has to be
    // non-empty.
    if (xdgDataHome && !xdgDataHome->empty() && xdgDataHome->front() == '/')
        return *xdgDataHome + "/orvane/eds";
    if (home && !home->empty()) return *home + "/.local/share/orvane/eds";
    return std::nullopt;
}

}  // namespace orvane::dictionary
