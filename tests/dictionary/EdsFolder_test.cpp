// The EDS folder: which files it takes, which it lists as skipped, and which file a node's identity
// takes; the default folder from the environment.
#include "dictionary/EdsFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/TempFolder.h"

namespace orvane::dictionary {
namespace {

// This writes a minimal [DeviceInfo] section. An empty revision leaves RevisionNumber out, so the
// file's identity has no revision.
std::string Eds(const std::string& vendor, const std::string& product, const std::string& revision)
{
    std::string text = "[DeviceInfo]\nProductName=P" + product + "\nVendorNumber=" + vendor +
                       "\nProductNumber=" + product + "\n";
    if (!revision.empty()) text += "RevisionNumber=" + revision + "\n";
    return text;
}

using EdsFolderTest = orvane::test::TempFolderTest;

TEST_F(EdsFolderTest, ScanTakesEdsAndDcfFilesAndListsWhatItSkips)
{
    Write(Path("a.eds"), Eds("1", "2", "0x00010000"));
    Write(Path("B.EDS"), Eds("1", "2", "0x00010002"));
    Write(Path("c.Dcf"), Eds("1", "3", ""));
    Write(Path("notes.txt"), Eds("1", "2", "5"));
    Write(Path("broken.eds"), "[DeviceInfo]\nVendorNumber=x\n");
    Write(Path("anonymous.eds"), "[DeviceInfo]\nVendorName=Nobody\n");
    // The 200 semicolons push this file past the 150-byte limit handed to the scan below.
    Write(Path("huge.eds"), Eds("1", "2", "7") + std::string(200, ';'));
    ASSERT_EQ(::mkdir(Path("folder.eds").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(Path("pipe.eds").c_str(), 0600), 0);

    // The case of the extension does not matter (.EDS, .Dcf), but files are ordered by byte value,
    // so B.EDS comes before a.eds. notes.txt, the directory and the FIFO appear in neither list.
    // Skipped holds only the three regular .eds files that could not be used.
    const EdsFolderScan scan = ScanEdsFolder(dir_.string(), 150);
    EXPECT_EQ(scan.folderFault, "");
    ASSERT_EQ(scan.files.size(), 3u);
    EXPECT_EQ(scan.files[0].path, Path("B.EDS"));
    EXPECT_EQ(scan.files[0].identity, (DeviceIdentity{1, 2, 0x00010002}));
    EXPECT_EQ(scan.files[1].path, Path("a.eds"));
    EXPECT_EQ(scan.files[2].path, Path("c.Dcf"));
    EXPECT_EQ(scan.files[2].identity, (DeviceIdentity{1, 3, std::nullopt}));
    EXPECT_EQ(scan.files[2].productName, "P3");
    ASSERT_EQ(scan.skipped.size(), 3u);
    EXPECT_EQ(scan.skipped[0].path, Path("anonymous.eds"));
    // A file with neither identity number gets a bare reason. A read fault carries the path and
    // line, as the reader's own faults do.
    EXPECT_EQ(scan.skipped[0].reason, "no VendorNumber and ProductNumber in [DeviceInfo]");
    EXPECT_EQ(scan.skipped[1].reason, Path("broken.eds") + ":2: VendorNumber \"x\" is no number");
    EXPECT_EQ(scan.skipped[2].reason, Path("huge.eds") + ": larger than 150 bytes");

    // A folder that cannot be read is a fault of the whole scan, not a skipped entry.
    EXPECT_NE(ScanEdsFolder(Path("missing")).folderFault, "");
}

TEST(EdsMatchTest, NodeTakesItsProductsExactOrNearestRevision)
{
    EdsFolderScan scan;
    scan.files = {
        {"r1.eds", {1, 2, 0x00010000}, ""}, {"r3.eds", {1, 2, 0x00010003}, ""},
        {"r5.eds", {1, 2, 0x00010005}, ""}, {"any.eds", {1, 7, std::nullopt}, ""},
        {"r9.eds", {1, 7, 9}, ""},          {"other.eds", {4, 2, 0x00010003}, ""},
    };
    struct Case {
        const char* what;
        std::uint32_t vendor, product, revision;
        const char* file;  // nullptr: none
        EdsMatchKind kind;
    };
    // An exact revision wins, even over a file for any revision, and a file for any revision is
    // taken before a higher one. Otherwise the highest revision below is taken: 0x00010004 takes
    // r3 rather than r5. Only with nothing below is the lowest above taken: 0x00000001 gets r1.
    // Vendor and product must both match, so vendor 4 can take only other.eds.
    const Case cases[] = {
        {"exact revision", 1, 2, 0x00010003, "r3.eds", EdsMatchKind::ExactRevision},
        {"highest below", 1, 2, 0x00010004, "r3.eds", EdsMatchKind::LowerRevision},
        {"newer than all", 1, 2, 0x00020000, "r5.eds", EdsMatchKind::LowerRevision},
        {"older than all", 1, 2, 0x00000001, "r1.eds", EdsMatchKind::HigherRevision},
        {"file for any revision before a newer one", 1, 7, 3, "any.eds", EdsMatchKind::AnyRevision},
        {"exact before any revision", 1, 7, 9, "r9.eds", EdsMatchKind::ExactRevision},
        {"unknown vendor", 3, 2, 0x00010003, nullptr, EdsMatchKind::ExactRevision},
        {"unknown product", 1, 9, 0x00010003, nullptr, EdsMatchKind::ExactRevision},
        {"other vendor's same product code", 4, 2, 0x00010000, "other.eds", EdsMatchKind::HigherRevision},
    };
    for (const Case& c : cases) {
        const auto match = MatchEds(scan, c.vendor, c.product, c.revision);
        // With no match expected, the case's kind is never checked.
        if (c.file == nullptr) {
            EXPECT_FALSE(match.has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(match.has_value()) << c.what;
        EXPECT_EQ(match->file->path, c.file) << c.what;
        EXPECT_EQ(match->kind, c.kind) << c.what;
    }
}

TEST(EdsMatchTest, DefaultFolderFollowsTheDataHome)
{
    // An absolute data home gets orvane/eds appended. An unset, empty or relative one falls back
    // to .local/share/orvane/eds under the home folder, and with neither there is no default
    // folder.
    EXPECT_EQ(DefaultEdsFolder("/data", "/home/u"), "/data/orvane/eds");
    EXPECT_EQ(DefaultEdsFolder(std::nullopt, "/home/u"), "/home/u/.local/share/orvane/eds");
    EXPECT_EQ(DefaultEdsFolder("", "/home/u"), "/home/u/.local/share/orvane/eds");
    EXPECT_EQ(DefaultEdsFolder("relative", "/home/u"), "/home/u/.local/share/orvane/eds");
    EXPECT_EQ(DefaultEdsFolder(std::nullopt, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace orvane::dictionary
