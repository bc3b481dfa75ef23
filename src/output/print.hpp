#pragma once

#include <string_view>

#include "workspace/console_output.hpp"

namespace cmatinv {

// Writes a text of the dialogue as it stands: no format directives are interpreted.
inline void print(ConsoleOutput& out, std::string_view text) {
    out.write(text);
}

}  // namespace cmatinv
