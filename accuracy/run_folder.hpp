#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace cmatinv::bench {

// The folder a report's runs write their result files to, made when the report starts and
// removed at its end; the report works inside it, as a run works in its current folder.
// `program` names the report in the folder's name and in a failure's message.
class RunFolder {
public:
    explicit RunFolder(const char* program) : program_(program) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (program_ + "-XXXXXX")).string();
        previous_ = open(".", O_RDONLY | O_DIRECTORY);
        if (previous_ < 0 || mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
            std::perror((program_ + ": temporary folder").c_str());
            std::exit(2);
        }
        path_ = pattern;
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder() {
        std::filesystem::remove_all(path_);
        if (fchdir(previous_) != 0) {
            std::perror((program_ + ": previous folder").c_str());
        }
        close(previous_);
    }

private:
    std::string program_;
    std::string path_;
    int previous_ = -1;
};

}  // namespace cmatinv::bench
