/*
 * Checks that DefaultSettings and ParseSettings turn a settings text of [section] headers, key =
 * value lines and # or ; comments into Settings, each fault being one string of file name, line
 * and message. Parsing goes on past a fault: good lines around a bad one still apply, a bad value
 * leaves that setting's default, and sections after an unknown or broken header are still read. A
 * password digest the file names but that cannot be taken leaves passwordSha256 empty instead of
 * the default. The last two tests cover TextExcerpt, which shortens quoted file text, and the
 * WideText conversions.
 */
#include "setup/ProgramSettings.h"

#include <gtest/gtest.h>

#include "canserver/TextExcerpt.h"
#include "canserver/WideText.h"

namespace orvane {
namespace {

TEST(Settings, DefaultsBindSimulatedAndSocketCan)
{
    const Settings s = DefaultSettings();
    const ServerBinding& kv = s.bindings.at("KVPortal+");
    EXPECT_EQ(kv.kind, ServerBinding::Kind::Simulated);
    // Each node spec pairs a node number with a second number; a node written without ':' gets 0
    // there, as ParsesBindings shows.
    EXPECT_EQ(kv.nodes, (std::vector<SimNodeSpec>{{5, 42}, {6, 36}}));
    EXPECT_TRUE(kv.pacing);
    const ServerBinding& ni = s.bindings.at("NIPortal+");
    EXPECT_EQ(ni.kind, ServerBinding::Kind::QtSerialBus);
    EXPECT_EQ(ni.plugin, "socketcan");
    EXPECT_EQ(ni.devicePattern, "{port}");
    // 64 is the length of a SHA-256 digest in hex, two characters per byte.
    EXPECT_EQ(s.passwordSha256.size(), 64u);
}

TEST(Settings, ParsesBindings)
{
    // The text mixes both comment signs, a blank line and spaces around list items, all of which
    // must be passed over.
    const SettingsLoad load = ParseSettings(R"(# a comment
; another comment
[KVPortal+]
server = simulated
nodes = 7, 9:36 ,12:50
pacing = off

[NIPortal+]
server = QtSerialBus
plugin = virtualcan
device = can{number}

[access]
password-sha256 = 0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef
)",
                                            "orvane.conf");
    // The streamed errors.front() is only evaluated when the expectation fails, that is when
    // errors is not empty.
    EXPECT_TRUE(load.errors.empty()) << load.errors.front();
    const ServerBinding& kv = load.settings.bindings.at("KVPortal+");
    // "7" alone gives {7, 0} and "9:36" gives {9, 36}; the spaces in " 9:36 ,12:50" are dropped.
    EXPECT_EQ(kv.nodes, (std::vector<SimNodeSpec>{{7, 0}, {9, 36}, {12, 50}}));
    EXPECT_FALSE(kv.pacing);
    const ServerBinding& ni = load.settings.bindings.at("NIPortal+");
    EXPECT_EQ(ni.kind, ServerBinding::Kind::QtSerialBus);
    EXPECT_EQ(ni.plugin, "virtualcan");
    EXPECT_EQ(ni.devicePattern, "can{number}");
    // Upper-case digits are stored lower-case, so "ABCDEF" comes back as "abcdef".
    EXPECT_EQ(load.settings.passwordSha256,
              "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
}

TEST(Settings, FaultsNameFileAndLineAndKeepDefaults)
{
    struct Case {
        const char* text;
        const char* error;  // expected start of the only error
    };
    // Nodes 0 and 128 are refused, as are a repeated node and 100 after the colon; "qtserialbus"
    // in lower case is taken as a server kind, since its only fault is the missing plugin,
    // reported at the section's header and not at the server line.
    const Case cases[] = {
        {"[KVPortal+]\ncolour = red\n", "my.conf:2: unknown key 'colour'"},
        {"[KVPortal+]\nnodes = 5, 5\n", "my.conf:2: nodes must be"},
        {"[KVPortal+]\nnodes = 0\n", "my.conf:2: nodes must be"},
        {"[KVPortal+]\nnodes = 128\n", "my.conf:2: nodes must be"},
        {"[KVPortal+]\nnodes = 5:100\n", "my.conf:2: nodes must be"},
        {"[KVPortal+]\npacing = maybe\n", "my.conf:2: pacing must be on or off"},
        {"[KVPortal+]\nserver = telepathy\n", "my.conf:2: server must be"},
        {"\n\n[Elsewhere+]\nserver = simulated\n", "my.conf:3: unknown section 'Elsewhere+'"},
        {"[KVPortal+\n", "my.conf:1: a section header must end in ']'"},
        {"nodes = 5\n", "my.conf:1: 'nodes' outside a section"},
        {"[KVPortal+]\njust text\n", "my.conf:2: expected 'key = value'"},
        {"[KVPortal+]\nserver = qtserialbus\n", "my.conf:1: [KVPortal+] binds qtserialbus without a plugin"},
    };
    const Settings defaults = DefaultSettings();
    for (const Case& c : cases) {
        const SettingsLoad load = ParseSettings(c.text, "my.conf");
        ASSERT_EQ(load.errors.size(), 1u) << c.text;
        // rfind(c.error, 0) returns 0 only when the error starts with c.error, so each case checks
        // a prefix, not the whole text.
        EXPECT_EQ(load.errors[0].rfind(c.error, 0), 0u) << load.errors[0];
        // Whatever the bad line, KVPortal+ keeps the simulated kind and default nodes, and the
        // digest stays the default.
        const ServerBinding& kv = load.settings.bindings.at("KVPortal+");
        EXPECT_EQ(kv.kind, ServerBinding::Kind::Simulated) << c.text;
        EXPECT_EQ(kv.nodes, defaults.bindings.at("KVPortal+").nodes) << c.text;
        EXPECT_EQ(load.settings.passwordSha256, defaults.passwordSha256) << c.text;
    }
}

TEST(Settings, GoodLinesStillApplyAroundABadOne)
{
    // The unknown key is the only fault; nodes set before it and pacing set after it both apply.
    const SettingsLoad load = ParseSettings("[KVPortal+]\nnodes = 9\nbogus = 1\npacing = off\n", "f");
    EXPECT_EQ(load.errors.size(), 1u);
    EXPECT_EQ(load.settings.bindings.at("KVPortal+").nodes, (std::vector<SimNodeSpec>{{9, 0}}));
    EXPECT_FALSE(load.settings.bindings.at("KVPortal+").pacing);
}

TEST(Settings, TransferSizesAndTheEdsFolderAreReadWholeOrNotAtAll)
{
    const Settings defaults = DefaultSettings();
    // The default largest transfer is 16 MiB (16 × 1024 × 1024 bytes), the block threshold is 4096
    // bytes, and no EDS folder is set.
    EXPECT_EQ(defaults.sdo.maxTransferSize, 16u * 1024u * 1024u);
    EXPECT_EQ(defaults.sdo.blockThreshold, 4096u);
    EXPECT_EQ(defaults.edsFolder, "");

    // Hex is accepted, 0xFFFFFFFF is still in range, a threshold of 0 is allowed, and the folder
    // keeps its inner space.
    const SettingsLoad good = ParseSettings(
        "[sdo]\nmax-transfer-size = 0xFFFFFFFF\nblock-threshold = 0\n[eds]\nfolder = /opt/eds files\n", "f");
    EXPECT_TRUE(good.errors.empty()) << good.errors.front();
    EXPECT_EQ(good.settings.sdo.maxTransferSize, 0xFFFFFFFFu);
    EXPECT_EQ(good.settings.sdo.blockThreshold, 0u);
    EXPECT_EQ(good.settings.edsFolder, "/opt/eds files");

    struct Case {
        const char* text;
        const char* error;
    };
    // A maximum of 0 is refused though a threshold of 0 is not; 4294967296 is 2^32, one above the
    // largest accepted; a unit suffix and a minus sign are refused, and the folder must be
    // absolute.
    const Case cases[] = {
        {"[sdo]\nmax-transfer-size = 0\n", "f:2: max-transfer-size must be a whole number of bytes"},
        {"[sdo]\nmax-transfer-size = 4294967296\n", "f:2: max-transfer-size must be a whole number of bytes"},
        {"[sdo]\nmax-transfer-size = 16MiB\n", "f:2: max-transfer-size must be a whole number of bytes"},
        {"[sdo]\nblock-threshold = -1\n", "f:2: block-threshold must be a whole number of bytes"},
        {"[sdo]\nblock-size = 5\n", "f:2: unknown key 'block-size'"},
        {"[eds]\nfolder = eds\n", "f:2: folder must be an absolute path, not 'eds'"},
        {"[eds]\nfolders = /eds\n", "f:2: unknown key 'folders'"},
    };
    for (const Case& c : cases) {
        const SettingsLoad load = ParseSettings(c.text, "f");
        ASSERT_EQ(load.errors.size(), 1u) << c.text;
        EXPECT_EQ(load.errors[0].rfind(c.error, 0), 0u) << load.errors[0];
        EXPECT_EQ(load.settings.sdo.maxTransferSize, defaults.sdo.maxTransferSize) << c.text;
        EXPECT_EQ(load.settings.sdo.blockThreshold, defaults.sdo.blockThreshold) << c.text;
        // A refused folder leaves the empty default.
        EXPECT_EQ(load.settings.edsFolder, "") << c.text;
    }
}

TEST(Settings, NodeIdentificationIsOnUnlessTurnedOff)
{
    EXPECT_TRUE(DefaultSettings().identifyNodes);
    struct Case {
        const char* text;
        bool identify;
        const char* error;  // "" when none
    };
    // An empty value is refused like "maybe", and identify is unknown outside [eds]; here the
    // whole error text is compared, not a prefix.
    const Case cases[] = {
        {"[eds]\nidentify = off\n", false, ""},
        {"[eds]\nidentify = on\n", true, ""},
        {"[eds]\nidentify = maybe\n", true, "f:2: identify must be on or off"},
        {"[eds]\nidentify =\n", true, "f:2: identify must be on or off"},
        {"[sdo]\nidentify = off\n", true, "f:2: unknown key 'identify'"},
    };
    for (const Case& c : cases) {
        const SettingsLoad load = ParseSettings(c.text, "f");
        EXPECT_EQ(load.settings.identifyNodes, c.identify) << c.text;
        // An empty error string means the case must load without any fault.
        if (*c.error == '\0') {
            EXPECT_TRUE(load.errors.empty()) << c.text;
        } else {
            ASSERT_EQ(load.errors.size(), 1u) << c.text;
            EXPECT_EQ(load.errors[0], c.error) << c.text;
        }
    }
}

TEST(Settings, TraceBudgetIsInMibAndZeroKeepsNothing)
{
    EXPECT_EQ(DefaultSettings().traceBudgetMib, 256u);
    struct Case {
        const char* text;
        std::uint32_t mib;
        const char* error;  // "" when none
    };
    // 0 and 1048576 (1024 × 1024) are the accepted ends; one above, a negative and a fraction are
    // refused and leave the default 256, and the key is only known in [trace].
    const Case cases[] = {
        {"[trace]\nbudget-mib = 64\n", 64, ""},
        {"[trace]\nbudget-mib = 0\n", 0, ""},
        {"[trace]\nbudget-mib = 1048576\n", 1048576, ""},
        {"[trace]\nbudget-mib = 1048577\n", 256,
         "f:2: budget-mib must be a whole number of MiB, 0 to 1048576"},
        {"[trace]\nbudget-mib = -1\n", 256, "f:2: budget-mib must be a whole number of MiB, 0 to 1048576"},
        {"[trace]\nbudget-mib = 1.5\n", 256, "f:2: budget-mib must be a whole number of MiB, 0 to 1048576"},
        {"[trace]\nbudget = 64\n", 256, "f:2: unknown key 'budget'"},
        {"[sdo]\nbudget-mib = 64\n", 256, "f:2: unknown key 'budget-mib'"},
    };
    for (const Case& c : cases) {
        const SettingsLoad load = ParseSettings(c.text, "f");
        EXPECT_EQ(load.settings.traceBudgetMib, c.mib) << c.text;
        if (*c.error == '\0') {
            EXPECT_TRUE(load.errors.empty()) << c.text;
        } else {
            ASSERT_EQ(load.errors.size(), 1u) << c.text;
            EXPECT_EQ(load.errors[0], c.error) << c.text;
        }
    }
}

// A section the program does not know, or a broken header, stops nothing below it: every later
// section is read, above all [access], whose password must never fall back to the built-in one.
TEST(Settings, SectionsAfterAnUnknownOneAreRead)
{
    const std::string hash = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    struct Case {
        std::string text;
        std::vector<std::string> errors;
    };
    // Keys inside an unknown section give no fault of their own, only its header does, and that
    // fault lists the six known sections; the second case reopens [KVPortal+] after the unknown
    // one, and the last gives one fault for each of two unknown sections.
    const Case cases[] = {
        {"[colours]\nbackground = red\n[access]\npassword-sha256 = " + hash + "\n[KVPortal+]\nnodes = 9\n",
         {"my.conf:1: unknown section 'colours' (expected KVPortal+, NIPortal+, access, sdo, eds or trace)"}},
        {"[KVPortal+]\npacing = on\n[colours]\n[KVPortal+]\nnodes = 9\n[access]\npassword-sha256 = " + hash +
             "\n",
         {"my.conf:3: unknown section 'colours' (expected KVPortal+, NIPortal+, access, sdo, eds or trace)"}},
        {"[colours\nbackground = red\n[KVPortal+]\nnodes = 9\n[access]\npassword-sha256 = " + hash + "\n",
         {"my.conf:1: a section header must end in ']'"}},
        {"[colours]\n[shapes]\n[KVPortal+]\nnodes = 9\n[access]\npassword-sha256 = " + hash + "\n",
         {"my.conf:1: unknown section 'colours' (expected KVPortal+, NIPortal+, access, sdo, eds or trace)",
          "my.conf:2: unknown section 'shapes' (expected KVPortal+, NIPortal+, access, sdo, eds or trace)"}},
    };
    for (const Case& c : cases) {
        const SettingsLoad load = ParseSettings(c.text, "my.conf");
        EXPECT_EQ(load.errors, c.errors) << c.text;
        EXPECT_EQ(load.settings.passwordSha256, hash) << c.text;
        // In every case the digest and nodes set after the bad header are in force.
        EXPECT_EQ(load.settings.bindings.at("KVPortal+").nodes, (std::vector<SimNodeSpec>{{9, 0}})) << c.text;
    }
}

// A password the file names but that cannot be taken never leaves the built-in one in force: expert
// access stays locked (no digest, so no password opens it) and the fault says so with its line.
TEST(Settings, APasswordThatCannotBeTakenLocksExpertAccess)
{
    const std::string hash = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    const std::string other = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
    // Every password fault ends with this suffix.
    const std::string locked = "; expert access stays locked";
    struct Case {
        std::string text;
        std::vector<std::string> errors;
    };
    // A digest too short, one digit too long or empty, one in another section or before any
    // section, one under a misspelled section, a second one whether its key differs in case or its
    // value is the same, and a line with ':' for '=' all lock access.
    const Case cases[] = {
        {"[access]\npassword-sha256 = abc\n",
         {"my.conf:2: password-sha256 must be 64 hexadecimal digits" + locked}},
        {"[access]\npassword-sha256 = " + hash + "0\n",
         {"my.conf:2: password-sha256 must be 64 hexadecimal digits" + locked}},
        {"[access]\npassword-sha256 =\n",
         {"my.conf:2: password-sha256 must be 64 hexadecimal digits" + locked}},
        {"[KVPortal+]\npassword-sha256 = " + hash + "\n",
         {"my.conf:2: password-sha256 belongs in [access], not [KVPortal+]" + locked}},
        {"password-sha256 = " + hash + "\n[access]\n",
         {"my.conf:1: 'password-sha256' outside a section" + locked}},
        {"[acess]\npassword-sha256 = " + hash + "\n",
         {"my.conf:1: unknown section 'acess' (expected KVPortal+, NIPortal+, access, sdo, eds or trace)",
          "my.conf:2: password-sha256 stands in a section that is not read" + locked}},
        {"[access]\npassword-sha256 = " + hash + "\n\n[access]\nPassword-SHA256 = " + other + "\n",
         {"my.conf:5: password-sha256 is given a second time (first on line 2)" + locked}},
        {"[access]\npassword-sha256 = " + hash + "\npassword-sha256 = " + hash + "\n",
         {"my.conf:3: password-sha256 is given a second time (first on line 2)" + locked}},
        {"[access]\npassword-sha256: " + hash + "\n",
         {"my.conf:2: expected 'key = value' or '[section]'" + locked}},
    };
    for (const Case& c : cases) {
        const SettingsLoad load = ParseSettings(c.text, "my.conf");
        EXPECT_EQ(load.errors, c.errors) << c.text;
        // The digest must be empty, not the default.
        EXPECT_EQ(load.settings.passwordSha256, "") << c.text;
    }
}

// A fault is found by its line; what the file holds there is quoted short, never whole.
TEST(Settings, LongKeysAndValuesAreQuotedShortWithTheirLine)
{
    // 200000 characters, far more than a fault quotes.
    const std::string huge(200000, 'x');
    // The quote keeps kExcerptChars characters and marks the cut with "...".
    const std::string cut = std::string(kExcerptChars, 'x') + "...";
    struct Case {
        std::string text;
        std::string error;
    };
    // The password value and an unparsable line are not quoted at all.
    const Case cases[] = {
        {"[KVPortal+]\n" + huge + " = 1\n", "my.conf:2: unknown key '" + cut + "'"},
        {"[access]\n" + huge + " = 1\n", "my.conf:2: unknown key '" + cut + "'"},
        {"\n" + huge + " = 1\n", "my.conf:2: '" + cut + "' outside a section"},
        {"[NIPortal+]\nserver = " + huge + "\n",
         "my.conf:2: server must be 'simulated' or 'qtserialbus', not '" + cut + "'"},
        {"[" + huge + "]\n", "my.conf:1: unknown section '" + cut +
                                 "' (expected KVPortal+, NIPortal+, access, sdo, eds or trace)"},
        {"[access]\npassword-sha256 = " + huge + "\n",
         "my.conf:2: password-sha256 must be 64 hexadecimal digits; expert access stays locked"},
        {"[KVPortal+]\n" + huge + "\n", "my.conf:2: expected 'key = value' or '[section]'"},
    };
    for (const Case& c : cases) {
        const SettingsLoad load = ParseSettings(c.text, "my.conf");
        // Only the first 60 characters of the case text go into a failure report.
        EXPECT_EQ(load.errors, std::vector<std::string>{c.error}) << c.text.substr(0, 60);
    }
}

TEST(TextExcerpt, CutsBetweenWholeCharactersAndHidesControls)
{
    struct Case {
        std::string text;
        std::size_t maxChars;
        std::string excerpt;
    };
    // A text within maxChars comes back whole with no "..."; the last case keeps all three bytes
    // because its two stray continuation bytes count as one unit and 'z' as the second.
    const Case cases[] = {
        {"", 5, ""},
        {"plugin", 6, "plugin"},
        {"plugin", 3, "plu..."},
        {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t..."},            // é t é: two characters, not two bytes
        {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC..."},  // never half a euro sign
        {"a\x1B[2Jb", 10, "a?[2Jb"},                         // ESC of a terminal sequence
        {"a\nb\rc\td\x7F", 10, "a?b?c?d?"},                  // line breaks, tab, DEL
        {"\xC2\x9B[31m\xC2\xA0", 10, "?[31m\xC2\xA0"},       // C1 CSI hidden, no-break space kept
        {"\x80\x80z", 2, "\x80\x80z"},                       // stray continuation bytes: one unit
    };
    for (const Case& c : cases) EXPECT_EQ(TextExcerpt(c.text, c.maxChars), c.excerpt) << c.text;
}

TEST(WideText, RoundTripsUtf8)
{
    // Multi-byte UTF-8 sequences of several lengths must survive WideText then NarrowText
    // unchanged.
    const std::string text = "Bus \xC2\xB5V \xE2\x82\xAC \xF0\x9F\x98\x80";
    EXPECT_EQ(NarrowText(WideText(text)), text);
    EXPECT_EQ(NarrowText(L"\x00B5"), "\xC2\xB5");
    // "\xC2" starts a two-byte sequence that ends after one byte, so it becomes the single
    // character U+FFFD.
    EXPECT_EQ(WideText("\xC2"), L"\uFFFD") << "a cut sequence is replaced, never read past";
}

}  // namespace
}  // namespace orvane
