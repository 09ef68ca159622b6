/*
 * Tests readRegularFile and isRegularFile in a fresh mkdtemp folder per test, removed with all its
 * contents in TearDown. Cases cover whole reads up to a byte cap, the status for missing paths,
 * folders, devices and FIFOs, and the reason text of a read that fails.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file/RegularFile.h"
#include "tests/support/file/TestFifo.h"

namespace lumo::platform {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "regular-file-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, hence the writable buffer from pattern.data().
        m_dir = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path write(const std::string& name, const std::string& bytes) {
        // Binary mode writes the bytes unchanged, so an embedded NUL or CR LF reaches the file as
        // given.
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
        return m_dir / name;
    }
    fs::path m_dir;
};

TEST_F(RegularFileTest, ReadsWholeFilesUpToTheCap) {
    // The length 6 is given explicitly because the literal holds a NUL, at which a C-string
    // constructor would stop after 1 byte.
    const std::string bytes("a\0b\r\nc", 6);
    const fs::path file = write("f.bin", bytes);
    // The cap is inclusive: the 6-byte file reads with cap 6 but gives TooLarge with cap 5,
    // returning no bytes. A path below a regular file counts as Missing, and a folder or device as
    // NotRegular.
    struct Case {
        const char* name;
        fs::path path;
        std::size_t cap;
        FileReadStatus status;
        std::string bytes;
    } cases[] = {
        {"whole file", file, 100, FileReadStatus::Ok, bytes},
        {"exactly the cap", file, 6, FileReadStatus::Ok, bytes},
        {"one byte over the cap", file, 5, FileReadStatus::TooLarge, ""},
        {"empty file", write("empty", ""), 0, FileReadStatus::Ok, ""},
        {"missing", m_dir / "missing", 100, FileReadStatus::Missing, ""},
        {"below a file", file / "x", 100, FileReadStatus::Missing, ""},
        {"folder", m_dir, 100, FileReadStatus::NotRegular, ""},
        {"character device", "/dev/zero", 100, FileReadStatus::NotRegular, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileRead read = readRegularFile(c.path, c.cap);
        EXPECT_EQ(read.status, c.status) << read.reason();
        EXPECT_EQ(read.bytes, c.bytes);
        // A FileRead converts to true only when its status is Ok.
        EXPECT_EQ(static_cast<bool>(read), c.status == FileReadStatus::Ok);
    }
    EXPECT_TRUE(isRegularFile(file));
    EXPECT_FALSE(isRegularFile(m_dir));
    EXPECT_FALSE(isRegularFile(m_dir / "missing"));
}

TEST_F(RegularFileTest, FifoIsRefusedWithoutWaitingForAWriter) {
    test::TestFifo fifo(m_dir / "fifo");
    FileRead read;
    // Opening a FIFO for reading blocks until a writer appears unless done without waiting, so
    // returnsWithoutWaiting checks that readRegularFile decides without opening it that way.
    EXPECT_TRUE(fifo.returnsWithoutWaiting([&] { read = readRegularFile(fifo.path(), 100); }));
    EXPECT_EQ(read.status, FileReadStatus::NotRegular);
    EXPECT_EQ(read.reason(), "not a regular file");
    EXPECT_FALSE(isRegularFile(fifo.path()));
    // Through a symbolic link too.
    fs::create_symlink(fifo.path(), m_dir / "link");
    EXPECT_TRUE(fifo.returnsWithoutWaiting([&] { read = readRegularFile(m_dir / "link", 100); }));
    EXPECT_EQ(read.status, FileReadStatus::NotRegular);
}

TEST_F(RegularFileTest, UnreadableFileSaysWhy) {
    // Root passes permission checks, so the Failed status cannot be produced and the test is
    // skipped.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const fs::path file = write("secret", "x");
    fs::permissions(file, fs::perms::none);
    const FileRead read = readRegularFile(file, 100);
    EXPECT_EQ(read.status, FileReadStatus::Failed);
    // The reason is the system's error text for the denied open.
    EXPECT_EQ(read.reason(), "Permission denied");
}

}  // namespace
}  // namespace lumo::platform
