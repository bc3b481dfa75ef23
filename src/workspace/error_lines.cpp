#include "workspace/error_lines.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace cmatinv {

namespace {

// Appends as much of `text` at `end` of `line` as fits, keeping one byte for the line end.
std::size_t append(char* line, std::size_t end, std::string_view text) {
    const std::size_t room = ErrorLines::TEXT_MAX - 1 - end;
    const std::size_t taken = text.size() < room ? text.size() : room;
    std::memcpy(line + end, text.data(), taken);
    return end + taken;
}

// The system's text for `reason`. The ones a user meets most are fixed here, so that a line
// reads the same on every platform: the C libraries word some of them differently.
const char* reason_text(int reason) {
    switch (reason) {
        case ENOENT:
            return "No such file or directory";
        case EACCES:
            return "Permission denied";
        case EISDIR:
            return "Is a directory";
        case ENAMETOOLONG:
            return "File name too long";
        case ENOSPC:
            return "No space left on device";
        case EBADF:
            return "Bad file descriptor";
        case EPIPE:
            return "Broken pipe";
        case EIO:
            return "Input/output error";
        default:
            return std::strerror(reason);
    }
}

}  // namespace

void ErrorLines::add(Topic topic, std::string_view what, std::string_view name, int reason) {
    if (count_ == CAPACITY) {
        return;  // cannot happen (see CAPACITY); the status is 1 all the same
    }
    Line& line = lines_[count_++];
    line.topic = topic;
    std::size_t end = append(line.text, 0, "cmatinv: ");
    end = append(line.text, end, what);
    if (!name.empty()) {
        end = append(line.text, end, " ");
        // A name longer than any the program can open is shown cut, marked by "...".
        end = append(line.text, end, name.substr(0, NAME_SHOWN_MAX));
        if (name.size() > NAME_SHOWN_MAX) {
            end = append(line.text, end, "...");
        }
    }
    if (reason != 0) {
        end = append(line.text, end, ": ");
        end = append(line.text, end, reason_text(reason));
    }
    // The line end always fits: append leaves room for it.
    line.text[end++] = '\n';
    line.length = end;
}

int open_failure_reason(const char* name, int reason) {
    struct stat status {};
    if (reason == EACCES && stat(name, &status) == 0 && S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
#if defined(_WIN32)
    if (reason == EINVAL) {
        return ENOENT;
    }
#endif
    return reason != 0 ? reason : EIO;
}

void ErrorLines::print(std::FILE* err) const {
    if (err == nullptr) {
        return;
    }
    for (const Topic topic : {Topic::CAUSE, Topic::RESULT_FILE, Topic::INVERSE, Topic::OUTPUT}) {
        for (int k = 0; k < count_; ++k) {
            if (lines_[k].topic == topic) {
                std::fwrite(lines_[k].text, 1, lines_[k].length, err);
            }
        }
    }
    std::fflush(err);
}

}  // namespace cmatinv
