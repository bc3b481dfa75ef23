#include "input/input_file.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "output/print.hpp"
#include "workspace/error_stop.hpp"

namespace cmatinv {

namespace {

// The input file's error end: why, on standard error at the end of the run, and the message.
[[noreturn]] void stop_input_file_error(Workspace& ws, std::string_view what,
                                        std::string_view name = {}, int reason = 0) {
    ws.error_lines.add(ErrorLines::Topic::CAUSE, what, name, reason);
    if (!ws.named_file.named) {
        print(ws.io.out, "Input file error \n");
    }
    throw ErrorStop{1};
}

// Refused before any open, the same way on every platform: a name longer than its buffer
// holds (259 characters), or with a part between separators longer than 255.
bool name_too_long(std::string_view name) {
    if (name.size() > FILE_NAME_SIZE - 1) {
        return true;
    }
    constexpr std::size_t PART_MAX = 255;
#if defined(_WIN32)
    constexpr std::string_view SEPARATORS = "/\\";
#else
    constexpr std::string_view SEPARATORS = "/";
#endif
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(SEPARATORS, start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        if (end - start > PART_MAX) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

void open_input_file(Workspace& ws, std::string_view name, bool whole) {
    if (name.empty()) {
        stop_input_file_error(ws, "no input file name given");
    }
    if (!whole || name_too_long(name)) {
        stop_input_file_error(ws, "cannot open", name, ENAMETOOLONG);
    }
    set_file_name(ws.input_file_name, name.data());
    errno = 0;
    ws.input_file.stream.reset(std::fopen(ws.input_file_name, "rb"));
    if (!ws.input_file.stream) {
        stop_input_file_error(ws, "cannot open", name,
                              open_failure_reason(ws.input_file_name, errno));
    }
    // A directory opens for reading on some systems but holds no text.
    struct stat status {};
    if (fstat(fileno(ws.input_file.stream.get()), &status) != 0 || S_ISDIR(status.st_mode)) {
        stop_input_file_error(ws, "cannot open", name, EISDIR);
    }
    ws.input_file.reader.reset(ws.input_file.stream.get());
    ws.input_file.reader.skip_byte_order_mark();
}

void stop_cannot_read(Workspace& ws) {
    const int reason = errno != 0 ? errno : EIO;
    stop_input_file_error(ws, "cannot read", ws.input_file_name, reason);
}

void close_input_file(Workspace& ws) {
    ws.input_file.reader.reset(nullptr);
    ws.input_file.stream.reset();
}

}  // namespace cmatinv
