#pragma once

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace cmatinv {

// Standard output of a run: the prompts, reports and on-screen matrices. Every write and
// flush is checked and the reason of the first failure kept, so that a run whose screen
// text was lost (a full disk, a closed descriptor) can end with status 1 and say why. The
// run goes on after a failure: the result files are still written. A null stream takes
// everything and keeps nothing.
class ConsoleOutput {
public:
    explicit ConsoleOutput(std::FILE* stream) : stream_(stream) {}

    void write(std::string_view text) {
        if (stream_ == nullptr) {
            return;
        }
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) {
            note_failure();
        }
    }
    void flush() {
        if (stream_ == nullptr) {
            return;
        }
        errno = 0;
        if (std::fflush(stream_) != 0) {
            note_failure();
        }
    }

    std::FILE* stream() const { return stream_; }
    // The errno of the first write or flush that failed; 0 while none has.
    int error() const { return error_; }

private:
    void note_failure();

    std::FILE* stream_;
    int error_ = 0;
};

}  // namespace cmatinv
