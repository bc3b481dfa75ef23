#include "workspace/result_file.hpp"

#include <cerrno>

namespace cmatinv {

void ResultFile::open(const char* name, ErrorLines& errors) {
    close();
    name_ = name;
    errors_ = &errors;
    failed_ = false;
    // Binary mode: the CR LF line ends are written here, not by the platform.
    stream_ = std::fopen(name, "wb");
    if (stream_ == nullptr) {
        errno = open_failure_reason(name, errno);
        fail("cannot create");
    }
}

void ResultFile::write(std::string_view text) {
    if (stream_ == nullptr) {
        return;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t line_end = text.find('\n', start);
        const std::size_t stop = line_end == std::string_view::npos ? text.size() : line_end;
        if (std::fwrite(text.data() + start, 1, stop - start, stream_) != stop - start ||
            (line_end != std::string_view::npos && std::fwrite("\r\n", 1, 2, stream_) != 2)) {
            fail("cannot write");
            return;
        }
        start = stop + 1;
    }
}

void ResultFile::flush() {
    if (stream_ != nullptr && std::fflush(stream_) != 0) {
        fail("cannot write");
    }
}

void ResultFile::close() {
    if (stream_ == nullptr) {
        return;
    }
    std::FILE* stream = stream_;
    stream_ = nullptr;
    // A full disk shows up when the buffer is flushed, at the latest here. The flush is asked
    // for on its own: not every C library's fclose reports a flush that failed.
    const bool flushed = std::fflush(stream) == 0;
    const int flush_error = errno;
    const bool closed = std::fclose(stream) == 0;
    if (!flushed) {
        errno = flush_error;
    }
    if (!flushed || !closed) {
        fail("cannot write");
    }
}

void ResultFile::fail(const char* what) {
    const int reason = errno;
    if (stream_ != nullptr) {
        std::FILE* stream = stream_;
        stream_ = nullptr;
        std::fclose(stream);
    }
    if (!failed_ && errors_ != nullptr) {
        errors_->add(ErrorLines::Topic::RESULT_FILE, what, name_, reason);
    }
    failed_ = true;
}

}  // namespace cmatinv
