// The tip of a node's entry in the port window's "Node IDs:" box: the identity read, the EDS file
// and how it matched, or why there is none.
#include "app/logic/NodeIdentityText.h"

#include <gtest/gtest.h>

#include "canopen/NodeIdentities.h"
#include "canopen/SdoClient.h"

namespace orvane {
namespace {

using dictionary::EdsMatchKind;

// Builds a read that succeeded, with a fixed vendor, product and revision and no serial number, so
// each case only chooses the EDS lookup outcome.
NodeIdentification Identified(EdsLookup lookup)
{
    NodeIdentification identification;
    identification.identity = NodeIdentity{0x3A7, 0x401, 0x1002A, std::nullopt};
    identification.lookup = lookup;
    return identification;
}

TEST(NodeIdentityTip, NamesTheIdentityAndTheFileOrWhyThereIsNone)
{
    // The identity line every case shares: each number is printed as eight uppercase hex digits
    // after 0x, so 0x3A7 shows as 0x000003A7.
    constexpr const char* kIdentity = "Vendor ID 0x000003A7, product code 0x00000401, revision 0x0001002A";
    NodeIdentification matched = Identified(EdsLookup::Matched);
    matched.identity->serial = 0x5A4E0005;
    // With a description and a serial, the tip opens with the description, adds the serial to the
    // identity line and names the file with how its revision matched.
    matched.eds = MatchedEds{"/eds/tova.eds", "TOVA analog I/O node", EdsMatchKind::HigherRevision};
    NodeIdentification unnamed = Identified(EdsLookup::Matched);
    // An empty description adds no first line, so the tip starts with the identity.
    unnamed.eds = MatchedEds{"/eds/x.dcf", "", EdsMatchKind::LowerRevision};
    NodeIdentification fault = Identified(EdsLookup::FolderFault);
    fault.folderFault = "Permission denied";

    const struct {
        NodeIdentification identification;
        std::string tip;
    } cases[] = {
        {matched, std::string("TOVA analog I/O node\n") + kIdentity +
                      ", serial number 0x5A4E0005\nEDS file: /eds/tova.eds (for a newer revision)"},
        {unnamed, std::string(kIdentity) + "\nEDS file: /eds/x.dcf (for an older revision)"},
        {Identified(EdsLookup::NoFolder), std::string(kIdentity) + "\nNo EDS folder is set"},
        {fault, std::string(kIdentity) + "\nThe EDS folder cannot be read: Permission denied"},
        {Identified(EdsLookup::NoMatch),
         std::string(kIdentity) + "\nNo EDS file in the EDS folder names this vendor and product"},
    };
    for (const auto& c : cases) EXPECT_EQ(NodeIdentityTip(c.identification, kSdoTimeout), c.tip);
}

TEST(NodeIdentityTip, AFailedReadGivesItsReason)
{
    NodeIdentification failed;
    // An aborted read gives no identity; the tip is a fixed prefix followed by exactly what
    // SdoDataFailureReason gives, which here carries the abort code.
    failed.failure.outcome = SdoDataResult::Outcome::Aborted;
    failed.failure.abortedBy = SdoDataResult::AbortedBy::Node;
    failed.failure.abortCode = 0x06020000;
    const std::string tip = NodeIdentityTip(failed, kSdoTimeout);
    EXPECT_EQ(tip, "Identity (0x1018) not read: " + SdoDataFailureReason(failed.failure, kSdoTimeout));
    EXPECT_NE(tip.find("0x06020000"), std::string::npos);
}

TEST(NodeIdentityTip, ANodeNothingIsKnownOfHasNone)
{
    NodeIdentities identities;
    identities.Set(5, Identified(EdsLookup::NoFolder));
    EXPECT_EQ(NodeIdentityTip(&identities, 5, kSdoTimeout),
              NodeIdentityTip(*identities.Find(5), kSdoTimeout));
    // A node without an entry and a missing table both give an empty tip.
    EXPECT_EQ(NodeIdentityTip(&identities, 6, kSdoTimeout), "");
    EXPECT_EQ(NodeIdentityTip(nullptr, 5, kSdoTimeout), "");
}

}  // namespace
}  // namespace orvane
