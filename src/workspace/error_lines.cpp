#include "workspace/error_lines.hpp"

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
        end = append(line.text, end, std::strerror(reason));
    }
    // The line end always fits: append leaves room for it.
    line.text[end++] = '\n';
    line.length = end;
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
