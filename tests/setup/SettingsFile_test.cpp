// The settings file on disk: what is read, and what is left alone with a reason.
#include "setup/SettingsFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "support/TempFolder.h"

namespace orvane {
namespace {

using SettingsFileTest = test::TempFolderTest;

constexpr const char* kHash = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

TEST_F(SettingsFileTest, ReadsARegularFileAndTakesDefaultsWithoutOne)
{
    const std::string path = Path("orvane.conf");
    SettingsLoad load = LoadSettingsFile(path);
    EXPECT_TRUE(load.errors.empty()) << "no file is no fault";
    EXPECT_EQ(load.settings.passwordSha256, DefaultSettings().passwordSha256);

    Write(path, std::string("[access]\npassword-sha256 = ") + kHash + "\n[KVPortal+]\ncolour = red\n");
    load = LoadSettingsFile(path);
    EXPECT_EQ(load.settings.passwordSha256, kHash);
    EXPECT_EQ(load.errors, std::vector<std::string>{path + ":4: unknown key 'colour'"});

    // A link to a regular file is read like the file.
    std::filesystem::create_symlink(path, Path("linked.conf"));
    EXPECT_EQ(LoadSettingsFile(Path("linked.conf")).settings.passwordSha256, kHash);
}

// An editor that starts the file with a UTF-8 byte order mark must not cost it its first section,
// which is often [access].
TEST_F(SettingsFileTest, AByteOrderMarkKeepsTheFirstSection)
{
    const std::string path = Path("orvane.conf");
    Write(path,
          std::string("\xEF\xBB\xBF[access]\npassword-sha256 = ") + kHash + "\n[KVPortal+]\nnodes = 9\n");
    const SettingsLoad load = LoadSettingsFile(path);
    EXPECT_TRUE(load.errors.empty()) << load.errors.front();
    EXPECT_EQ(load.settings.passwordSha256, kHash);
    EXPECT_EQ(load.settings.bindings.at("KVPortal+").nodes, (std::vector<SimNodeSpec>{{9, 0}}));
}

// Whatever stands in the file's place, the start goes on at once with the defaults and says why.
TEST_F(SettingsFileTest, LeavesAnythingButARegularFileOfModestSizeUnread)
{
    const std::string password = std::string("[access]\npassword-sha256 = ") + kHash + "\n";
    struct Case {
        const char* name;
        std::function<std::string(const std::string& folderPath)> make;  // returns the path to load
        std::string why;
    };
    const Case cases[] = {
        {"FIFO",
         [](const std::string& path) {
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path;
         },
         "a FIFO, not a regular file"},
        {"device", [](const std::string&) { return std::string("/dev/zero"); },
         "a character device, not a regular file"},
        {"link to a device",
         [](const std::string& path) {
             std::filesystem::create_symlink("/dev/zero", path);
             return path;
         },
         "a character device, not a regular file"},
        {"folder",
         [](const std::string& path) {
             std::filesystem::create_directory(path);
             return path;
         },
         "a folder, not a regular file"},
        {"one byte too large",
         [&](const std::string& path) {
             Write(path, password + std::string(kMaxSettingsFileBytes - password.size() + 1, '\n'));
             return path;
         },
         "larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        const std::string path = c.make(Path(c.name));
        const SettingsLoad load = LoadSettingsFile(path);
        EXPECT_EQ(load.errors, std::vector<std::string>{path + ": was not read (" + c.why +
                                                        "); the defaults are in force"})
            << c.name;
        EXPECT_EQ(load.settings.passwordSha256, DefaultSettings().passwordSha256) << c.name;
    }
}

TEST_F(SettingsFileTest, ReadsAFileOfExactlyTheLimit)
{
    const std::string password = std::string("[access]\npassword-sha256 = ") + kHash + "\n";
    const std::string path = Path("orvane.conf");
    Write(path, password + std::string(kMaxSettingsFileBytes - password.size(), '\n'));
    const SettingsLoad load = LoadSettingsFile(path);
    EXPECT_TRUE(load.errors.empty());
    EXPECT_EQ(load.settings.passwordSha256, kHash);
}

}  // namespace
}  // namespace orvane
