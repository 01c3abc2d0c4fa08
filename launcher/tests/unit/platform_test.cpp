// The folder walk that every platform's create_folders shares, run over the fake's
// map of paths for both path rules, and the POSIX folder primitive on a real disk.
#include "platform.h"

#include <gtest/gtest.h>

#include <optional>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "fakes/fake_platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#endif

namespace zelvo {
namespace {

using testing::FakePlatform;

// Port 38421 is 9615 in hex. Rows as the kernel prints them, trimmed.
constexpr std::string_view tcp_table =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:9615 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 101 1\n"
    "   1: 00000000:9615 00000000:0000 0A 00000000:00000000 00:00000000 00000000 65534        0 102 1\n"
    "   2: 0200007F:9615 00000000:0000 0A 00000000:00000000 00:00000000 00000000    42        0 103 1\n"
    "   3: 0100007F:9616 00000000:0000 0A 00000000:00000000 00:00000000 00000000    43        0 104 1\n"
    "   4: 0100007F:9615 0100007F:D431 01 00000000:00000000 00:00000000 00000000    44        0 105 1\n"
    "   5: 0100007F:9615 garbage\n";
constexpr std::string_view tcp6_table =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000000000000:9615 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000     7        0 201 1\n"
    "   1: 0000000000000000FFFF00000100007F:9615 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000     8        0 202 1\n"
    "   2: 00000000000000000000000001000000:9615 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000     9        0 203 1\n";

TEST(ListenerOwners, OnlyListenersThatALoopbackConnectionCanReachCount) {
    // 127.0.0.2, another port, a connection (not listening) and a torn row are left out
    // of the IPv4 table; ::1 is left out of the IPv6 one.
    EXPECT_EQ(loopback_listener_uids(tcp_table, 38421), (std::vector<std::uint32_t>{1000, 65534}));
    EXPECT_EQ(loopback_listener_uids(tcp6_table, 38421), (std::vector<std::uint32_t>{7, 8}));
    // 38422 is 9616 in hex, so only row 3 matches.
    EXPECT_EQ(loopback_listener_uids(tcp_table, 38422), (std::vector<std::uint32_t>{43}));
    EXPECT_TRUE(loopback_listener_uids("", 38421).empty());
    // The text up to and including the first newline is the heading row alone, which is what the
    // kernel shows when there are no sockets.
    EXPECT_TRUE(loopback_listener_uids(tcp_table.substr(0, tcp_table.find('\n') + 1), 38421).empty());
}

#ifdef __linux__
// A real listener of ours on an ephemeral port, read back from the kernel's tables.
TEST(ListenerOwners, OurOwnListenerIsOursAndAFreePortIsNot) {
    asio::io_context io;
    // Port 0 lets the kernel choose a free port, so parallel runs do not collide. The constructor
    // already binds and listens, so the socket is in the kernel's table without the io_context
    // being run.
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
    // The number has to be read now: a closed acceptor has no local endpoint left to ask for the
    // second check.
    const auto port = acceptor.local_endpoint().port();
    EXPECT_EQ(real_platform().listener_owner(port), ListenerOwner::ours);
    acceptor.close();
    EXPECT_EQ(real_platform().listener_owner(port), ListenerOwner::unknown);  // nobody listens
}
#endif

#ifndef _WIN32
// The hand-over key's file on a real disk: the user's alone, never replaced, and
// not taken when anyone else could have read or written it.
TEST(PrivateFile, ForTheUserAloneMadeOnceAndRefusedWhenOthersCouldTouchIt) {
    // An array and not a pointer to the literal, because mkdtemp writes the chosen name over the
    // six X's.
    char folder_template[] = "/tmp/zelvo-private-XXXXXX";
    ASSERT_NE(::mkdtemp(folder_template), nullptr);
    const std::string path = std::string(folder_template) + "/key";
    Platform& platform = real_platform();

    // The calls return an error code, which converts to false on success, so EXPECT_FALSE means
    // that the call worked.
    EXPECT_FALSE(platform.create_private_file(path, "secret"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The second call brings other content on purpose: reading "secret" back below shows that the
    // failed call left the first content alone.
    EXPECT_EQ(platform.create_private_file(path, "other"), std::errc::file_exists);
    std::string read;
    EXPECT_FALSE(platform.read_private_file(path, read));
    EXPECT_EQ(read, "secret");
    EXPECT_EQ(std::filesystem::directory_iterator(folder_template)->path(), path);  // no draft left behind

    // 0640 adds a single bit, reading for the group, and that is enough for the file to be
    // refused.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(platform.read_private_file(path, read), std::errc::permission_denied);
    const std::string link = path + ".link";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    EXPECT_TRUE(platform.read_private_file(link, read));  // a link is not the file
    std::filesystem::remove_all(folder_template);
}
#endif

// The fake records the folders it is asked to make, and the whole list is compared, so both the
// order (parent before child) and the exact spelling count. The root stays as written and the
// levels are joined with the platform's separator: "C:/Users\An//x\" ends in "C:/Users\An\x".
TEST(FolderWalk, MakesEachMissingLevelBelowTheRootInOrder) {
    struct Case {
        const char* why;
        // With '/' only the slash splits a path; with '\\' both kinds of slash do.
        char separator;
        std::string path;
        std::vector<std::string> folders;  // there already
        // The root itself is not listed, whether it is "/", a drive, or a share with its server
        // name, since a walk cannot make those.
        std::vector<std::string> made;
    } cases[] = {
        {"existing parents are left alone",
         '/',
         "/home/an/.local/share/ZELVO Light/EdgeProfile",
         {"/home", "/home/an", "/home/an/.local"},
         {"/home/an/.local/share", "/home/an/.local/share/ZELVO Light",
          "/home/an/.local/share/ZELVO Light/EdgeProfile"}},
        {"doubled and trailing slashes", '/', "/data//an/", {}, {"/data", "/data/an"}},
        {"relative", '/', "ZELVO Light/EdgeProfile", {}, {"ZELVO Light", "ZELVO Light/EdgeProfile"}},
        {"the root alone", '/', "/", {}, {}},
        {"a backslash is a letter on POSIX", '/', "/a\\b", {}, {"/a\\b"}},
        {"everything there already", '/', "/a/b", {"/a", "/a/b"}, {}},
        {"drive",
         '\\',
         "C:\\Users\\An\\AppData\\Local\\ZELVO Light",
         {"C:\\Users", "C:\\Users\\An", "C:\\Users\\An\\AppData"},
         {"C:\\Users\\An\\AppData\\Local", "C:\\Users\\An\\AppData\\Local\\ZELVO Light"}},
        {"forward, doubled and trailing separators",
         '\\',
         "C:/Users\\An//x\\",
         {},
         {"C:/Users", "C:/Users\\An", "C:/Users\\An\\x"}},
        {"drive-relative", '\\', "C:x\\y", {}, {"C:x", "C:x\\y"}},
        {"rooted without a drive", '\\', "\\a\\b", {}, {"\\a", "\\a\\b"}},
        {"relative on Windows", '\\', "ZELVO Light\\EdgeProfile", {}, {"ZELVO Light", "ZELVO Light\\EdgeProfile"}},
        {"a share is never made", '\\', "\\\\srv\\share\\ZELVO Light", {}, {"\\\\srv\\share\\ZELVO Light"}},
        {"long form", '\\', "\\\\?\\C:\\a\\b", {}, {"\\\\?\\C:\\a", "\\\\?\\C:\\a\\b"}},
        {"long form of a share", '\\', "\\\\?\\UNC\\srv\\share\\a", {}, {"\\\\?\\UNC\\srv\\share\\a"}},
        {"a drive alone", '\\', "D:\\", {}, {}},
    };
    for (const Case& c : cases) {
        // A new fake for each case, so that neither folders nor the record of made ones carry
        // over.
        FakePlatform p;
        p.separator = c.separator;
        for (const auto& f : c.folders) p.add_folder(f);
        EXPECT_FALSE(p.create_folders(c.path, 0700)) << c.why;
        EXPECT_EQ(p.made, c.made) << c.why;
    }
}

// The walk for /a/b/c returns the error of the level that failed and tries none below it. With a
// file at /a/b, /a is made, /a/b gives not_a_directory and /a/b/c is not attempted. Levels made
// before the failure remain in the record.
TEST(FolderWalk, StopsAtTheFirstLevelThatFails) {
    struct Case {
        const char* why;
        std::vector<std::string> files, refused;
        std::errc error;
        std::vector<std::string> made;
    } cases[] = {
        {"a file in the way", {"/a/b"}, {}, std::errc::not_a_directory, {"/a"}},
        {"a file of the folder's own name", {"/a/b/c"}, {}, std::errc::not_a_directory, {"/a", "/a/b"}},
        {"a level that cannot be made", {}, {"/a/b"}, std::errc::permission_denied, {"/a"}},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        for (const auto& f : c.files) p.add_file(f, false);
        p.refused_folders.insert(c.refused.begin(), c.refused.end());
        EXPECT_EQ(p.create_folders("/a/b/c", 0700), std::make_error_code(c.error)) << c.why;
        EXPECT_EQ(p.made, c.made) << c.why;
    }
}

#ifndef _WIN32
namespace fs = std::filesystem;

// Gives each test a new folder of its own under the system's temporary folder and removes it with
// its contents afterwards.
class PosixFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // A string of our own, since mkdtemp changes the characters in place; root_ takes the
        // finished name only after that.
        std::string pattern = (fs::temp_directory_path() / "zelvo-folders-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        // With an error code argument remove_all reports a failure instead of throwing, so a
        // failed clean-up does not fail the test.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // The mask 07777 keeps the set-id and sticky bits too, so an unexpected one shows up in the
    // comparison. A path that cannot be read gives 0, which matches none of the expected modes.
    static unsigned mode_of(const fs::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    fs::path root_;
};

TEST_F(PosixFolders, EveryNewLevelGetsTheModeAndExistingOnesStay) {
    // The mask belongs to the whole process and can take bits away from new folders. It is set to
    // a known value here and put back before the checks that follow.
    const mode_t old_mask = ::umask(022);
    ::chmod(root_.c_str(), 0755);
    // Three levels are missing below root_, so the mode is checked on the intermediate folders as
    // well as on the last one.
    const fs::path profile = root_ / "share" / "ZELVO Light" / "EdgeProfile";
    EXPECT_FALSE(real_platform().create_folders(profile.string(), 0700));
    EXPECT_FALSE(real_platform().create_folders(profile.string() + "/", 0700));  // there already
    ::umask(old_mask);
    for (const fs::path& level : {root_ / "share", root_ / "share" / "ZELVO Light", profile}) {
        EXPECT_TRUE(fs::is_directory(level)) << level;
        EXPECT_EQ(mode_of(level), 0700u) << level;
    }
    // mkdtemp makes the folder 0700, the same mode the walk is given. The chmod to 0755 above is
    // what lets this line notice a walk that changes existing folders.
    EXPECT_EQ(mode_of(root_), 0755u);
}

TEST_F(PosixFolders, AFileInTheWayIsAnError) {
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the walk looks at it.
    std::ofstream(root_ / "ZELVO Light") << "not a folder";
    EXPECT_EQ(real_platform().create_folders((root_ / "ZELVO Light").string(), 0700),
              std::make_error_code(std::errc::not_a_directory));
    EXPECT_TRUE(real_platform().create_folders((root_ / "ZELVO Light" / "EdgeProfile").string(), 0700));
    // An empty path is an error, not a success with nothing to make.
    EXPECT_TRUE(real_platform().create_folders("", 0700));
}
#endif

}  // namespace
}  // namespace zelvo
