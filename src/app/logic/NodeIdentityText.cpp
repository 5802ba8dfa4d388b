/*
 * Composes a node's identity tip. Without an identity read, the tip is the SDO failure reason.
 * Otherwise it holds an optional product-name line, the identity numbers as fixed eight-digit
 * hexadecimal, and a line on the EDS lookup. The pointer overload first finds the node in the
 * identity table.
 */
#include "app/logic/NodeIdentityText.h"

#include <cstdio>

#include "canopen/NodeIdentities.h"

namespace orvane {

namespace {

std::string Hex8(std::uint32_t value)
{
    char text[16];
    // Digits are upper case and zero-padded to eight, so 42 gives "0x0000002A". The buffer holds
    // those ten characters and the terminator.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

const char* MatchText(dictionary::EdsMatchKind kind)
{
    switch (kind) {
        case dictionary::EdsMatchKind::ExactRevision:
            return "same revision";
        case dictionary::EdsMatchKind::LowerRevision:
            return "for an older revision";
        case dictionary::EdsMatchKind::AnyRevision:
            return "for any revision";
        case dictionary::EdsMatchKind::HigherRevision:
            return "for a newer revision";
    }
    // This is reached only for a value outside the four listed kinds.
    return "";
}

std::string EdsLine(const NodeIdentification& identification)
{
    switch (identification.lookup) {
        case EdsLookup::NoFolder:
            return "No EDS folder is set";
        case EdsLookup::FolderFault:
            return "The EDS folder cannot be read: " + identification.folderFault;
        case EdsLookup::NoMatch:
            return "No EDS file in the EDS folder names this vendor and product";
        case EdsLookup::Matched:
            // A Matched lookup without a file record breaks out of the switch and yields an empty
            // line.
            if (!identification.eds) break;
            return "EDS file: " + identification.eds->path + " (" + MatchText(identification.eds->kind) + ")";
    }
    return "";
}

}  // namespace

std::string NodeIdentityTip(const NodeIdentification& identification, std::chrono::milliseconds timeout)
{
    if (!identification.identity)
        return "Identity (0x1018) not read: " + SdoDataFailureReason(identification.failure, timeout);
    const NodeIdentity& identity = *identification.identity;
    std::string tip;
    // The product-name line is added only when a file matched and names the product.
    if (identification.eds && !identification.eds->productName.empty())
        tip = identification.eds->productName + "\n";
    tip += "Vendor ID " + Hex8(identity.vendor) + ", product code " + Hex8(identity.product) + ", revision " +
           Hex8(identity.revision);
    // The serial number is optional and is appended only when it was read.
    if (identity.serial) tip += ", serial number " + Hex8(*identity.serial);
    return tip + "\n" + EdsLine(identification);
}

std::string NodeIdentityTip(const NodeIdentities* identities, int node, std::chrono::milliseconds timeout)
{
    // No identity table, or a node the table does not know, gives an empty tip.
    if (identities == nullptr) return {};
    const std::optional<NodeIdentification> found = identities->Find(node);
    return found ? NodeIdentityTip(*found, timeout) : std::string();
}

}  // namespace orvane
