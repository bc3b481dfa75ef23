// Reading a file whole, for the tests and the fuzz targets, which compare what the program
// wrote byte for byte. Needs the standard library only, so the fuzz targets build without
// GoogleTest.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace test_support {

// The bytes of the file at `path`, or `if_missing` when it cannot be opened.
inline std::string read_file(const std::filesystem::path& path, std::string_view if_missing = "") {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::string(if_missing);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace test_support
