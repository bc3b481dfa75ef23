#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace cmatinv {

// What a run owes standard error: one line for each thing that went wrong beyond what the
// dialogue's own texts say, "cmatinv: <what>[ <name>][: <reason>]". The lines are collected
// while the run goes on and printed together at its end, after the closing summary or the
// message of an error end, so that on a terminal they are the last thing the user reads.
// Any line makes the exit status 1.
class ErrorLines {
public:
    // The order of the lines at the end, whatever order they came in; within a topic, the
    // order they came in.
    enum class Topic {
        CAUSE,        // why the run ended early, where its message does not say
        RESULT_FILE,  // a result file that could not be created or written
        INVERSE,      // an inverse that is not finite or not accurate
        OUTPUT,       // standard output that could not be written
    };

    // `reason`, when not 0, is an errno value, written as the system's text.
    void add(Topic topic, std::string_view what, std::string_view name = {}, int reason = 0);
    bool empty() const { return count_ == 0; }
    // Writes every line, in topic order, and flushes `err` (nothing when it is null).
    void print(std::FILE* err) const;

    // Room for every line: the longest name shown, the longest text and reason.
    static constexpr std::size_t TEXT_MAX = 512;
    // A name is shown up to this many characters: every name the program can open is
    // shorter (259 at most).
    static constexpr std::size_t NAME_SHOWN_MAX = 300;

private:
    // A run has at most six: a cause, three result files, the inverse, standard output.
    static constexpr int CAPACITY = 8;

    struct Line {
        Topic topic;
        std::size_t length;
        char text[TEXT_MAX];
    };
    Line lines_[CAPACITY] = {};
    int count_ = 0;
};

// The reason to report when opening `name` failed with errno `reason`, in the words every
// platform shares: Windows refuses to open a folder with "permission denied" and a name it
// does not allow with "invalid argument"; they are reported as "Is a directory" and "No such
// file or directory", as on other systems.
int open_failure_reason(const char* name, int reason);

}  // namespace cmatinv
