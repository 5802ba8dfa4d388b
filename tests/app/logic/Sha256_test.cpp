/*
 * Checks the SHA-256 hex digest against known values, including message lengths around the padding
 * boundaries. IsExpertPassword then compares the typed text with a stored hex digest: only the
 * exact text passes, the digest's letter case is ignored, and a malformed digest or empty text is
 * refused.
 */
#include "app/logic/Sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "app/logic/PasswordCheck.h"

namespace orvane {
namespace {

// Known digests, including the lengths around the padding boundaries (55, 56, 64 bytes and a
// message spanning two blocks of padding).
TEST(Sha256, KnownDigests)
{
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
    };
    // The size is streamed instead of the message, since most messages here are long runs of one
    // letter.
    for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
}

constexpr const char* kDigest =
    "4851ab2a7d7aeb58e0613ad03daa2fea6b76b9c378f534c401990e0337e37bf7";  // "Tova-Expert 7"

TEST(PasswordCheck, AcceptsOnlyTheExactText)
{
    const struct {
        std::string typed;
        bool accepted;
    } cases[] = {
        {"Tova-Expert 7", true},
        {"tova-expert 7", false},
        {"Tova-Expert 7 ", false},
        {"Tova-Expert ", false},
        {"", false},
        {"Tova-Expert 77", false},
    };
    // Any change of case, a trailing blank or a different length gives a different digest, so only
    // the exact text passes.
    for (const auto& c : cases)
        EXPECT_EQ(IsExpertPassword(c.typed, kDigest), c.accepted) << '"' << c.typed << '"';
}

TEST(PasswordCheck, DigestCaseDoesNotMatterButItsShapeDoes)
{
    std::string upper = kDigest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(IsExpertPassword("Tova-Expert 7", upper));
    // A digest one character short, or an empty one, is refused even with the right text.
    EXPECT_FALSE(IsExpertPassword("Tova-Expert 7", std::string(kDigest).substr(0, 63)));
    EXPECT_FALSE(IsExpertPassword("Tova-Expert 7", ""));
    // An empty text never matches, not even the digest of the empty string.
    EXPECT_FALSE(IsExpertPassword("", Sha256Hex("")));
}

}  // namespace
}  // namespace orvane
