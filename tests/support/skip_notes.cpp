// Linked into every test program: ctest marks a skipped test "Skipped" and shows nothing of the
// reason the test gave, so each skip is noted, with its reason, in the file that the
// environment variable CMATINV_SKIP_NOTES names (ctest sets it, see tests/CMakeLists.txt), and
// ctest prints that file after the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class SkipNotes : public ::testing::EmptyTestEventListener {
    // At the test's end, where GoogleTest holds no lock of its own.
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const char* const path = std::getenv("CMATINV_SKIP_NOTES");
        const ::testing::TestResult& result = *test.result();
        if (!result.Skipped() || path == nullptr) {
            return;
        }
        for (int k = 0; k < result.total_part_count(); ++k) {
            const ::testing::TestPartResult& part = result.GetTestPartResult(k);
            if (!part.skipped()) {
                continue;
            }
            // One write to a file opened for appending: the notes of tests run side by side
            // (ctest -j) do not mix.
            if (std::FILE* notes = std::fopen(path, "a")) {
                std::fprintf(notes, "  %s.%s: %s\n", test.test_suite_name(), test.name(),
                             part.message());
                std::fclose(notes);
            }
        }
    }
};

// Before main: gtest_main only runs the tests.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipNotes);
    return true;
}();

}  // namespace
