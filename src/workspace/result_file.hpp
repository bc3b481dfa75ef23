#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "workspace/error_lines.hpp"

namespace cmatinv {

// A result file: created or emptied on open, written as text whose every "\n" is stored
// as CR LF on every platform. Any failure (create, write, flush, close) adds one line to the
// run's error lines with the file's name and the system's reason; from then on nothing is
// written through the stream and failed() stays true.
class ResultFile {
public:
    ResultFile() = default;
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;
    ~ResultFile() { close(); }

    // `name` and `errors` must outlive the file (they are the workspace's).
    void open(const char* name, ErrorLines& errors);
    void write(std::string_view text);
    // Pushes everything written so far to the system.
    void flush();
    void close();

    bool failed() const { return failed_; }

private:
    void fail(const char* what);

    std::FILE* stream_ = nullptr;
    ErrorLines* errors_ = nullptr;
    const char* name_ = "";
    bool failed_ = false;
};

}  // namespace cmatinv
