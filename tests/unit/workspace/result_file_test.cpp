// Result files: CR LF line ends on every platform, and failures that are reported once and
// never written through.
#include "workspace/result_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support.hpp"

namespace cmatinv {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory and an in-memory error stream; errors_ gathers the
// messages, and err_text prints them only when asked, as a run does at its end.
class ResultFileTest : public ::testing::Test {
protected:
    // What the run would say on standard error at its end.
    std::string err_text() {
        errors_.print(err_stream_.stream());
        return err_stream_.text();
    }
    static std::string content(const fs::path& path) { return test_support::read_file(path); }

    test_support::InTempDir dir_holder_;
    // This reference must stay declared after dir_holder_, since members are initialized in
    // declaration order and it binds to the holder's path.
    const fs::path& dir_ = dir_holder_.path();
    test_support::MemoryStream err_stream_;
    ErrorLines errors_;
};

// Line feeds at the start, middle and end of separate writes show that each '\n' becomes "\r\n"
// while tabs and other bytes pass through unchanged.
TEST_F(ResultFileTest, StoresEveryLineEndAsCarriageReturnLineFeed) {
    const std::string name = (dir_ / "out").string();
    ResultFile file;
    file.open(name.c_str(), errors_);
    file.write("a\tb\n");
    file.write("\nc");
    file.write("\n");
    file.close();
    EXPECT_EQ(content(name), "a\tb\r\n\r\nc\r\n");
    EXPECT_FALSE(file.failed());
    EXPECT_EQ(err_text(), "");
}

TEST_F(ResultFileTest, ReplacesAnOldFile) {
    const std::string name = (dir_ / "out").string();
    // The old content is longer than the new one, so a file that was not truncated would still
    // show its tail after "x\r\n".
    std::ofstream(name) << "an old and much longer content\n";
    ResultFile file;
    file.open(name.c_str(), errors_);
    file.write("x\n");
    file.close();
    EXPECT_EQ(content(name), "x\r\n");
}

TEST_F(ResultFileTest, FolderInTheWayIsReportedOnceAndNothingIsWritten) {
    const std::string name = (dir_ / "inv_data.out").string();
    // With a folder in place the open fails. The later write, flush and close must then do
    // nothing, and they must add no second message.
    fs::create_directory(name);
    ResultFile file;
    file.open(name.c_str(), errors_);
    file.write("x\n");
    file.flush();
    file.close();
    EXPECT_TRUE(file.failed());
    EXPECT_TRUE(fs::is_directory(name));
    EXPECT_TRUE(fs::is_empty(name));
    EXPECT_EQ(err_text(), "cmatinv: cannot create " + name + ": Is a directory\n");
}

TEST_F(ResultFileTest, FullDiskIsReportedAtTheFlush) {
    const auto before = test_support::open_descriptors();
    ResultFile file;
    // /dev/full lets the open succeed but fails every write with "No space left on device", so the
    // failure only appears once buffered bytes are pushed out.
    file.open("/dev/full", errors_);
    EXPECT_FALSE(file.failed());
    file.write("(1.00000e+000 , 0.00000e+000 )\t");
    file.flush();
    EXPECT_TRUE(file.failed());
    // The later write and close must add nothing, so the error text stays a single line.
    EXPECT_EQ(before, test_support::open_descriptors()) << "closed at the failure";
    file.write("more\n");
    file.close();
    EXPECT_EQ(err_text(), "cmatinv: cannot write /dev/full: No space left on device\n");
}

// With no explicit flush, the buffered bytes reach the device at close, and the close must report
// the same single error.
TEST_F(ResultFileTest, FullDiskIsReportedAtTheClose) {
    ResultFile file;
    file.open("/dev/full", errors_);
    file.write("x\n");
    file.close();
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(err_text(), "cmatinv: cannot write /dev/full: No space left on device\n");
}

}  // namespace
}  // namespace cmatinv
