// The least a whole run of cmatinv can cost: the same answers read from standard input, the
// same input file read to its end through a stream of the same buffer size, and as many bytes
// written to inv_data.out, inv_err.out and standard output as cmatinv wrote there, but no
// arithmetic and no formatting. The bytes written are those of the input file, repeated when
// it is shorter. Linked statically like the Release program, so that both start alike.
// Usage: io_floor SCREEN_BYTES INVERSE_BYTES ERROR_BYTES   (sizes as cmatinv wrote them)
// The answers are those of a file run: the dimension, the method and the input file's name;
// the third word is the name.
#include <cstdio>
#include <cstdlib>

namespace {

// The input file is kept in memory as far as it fits; the outputs are cut from it.
constexpr std::size_t KEPT_SIZE = 64 * 1024;
// The stream's own buffer size on Linux for a regular file (st_blksize): the file is read in
// the same pieces as cmatinv's stream reads it.
constexpr std::size_t PIECE_SIZE = 4096;
constexpr std::size_t NAME_SIZE = 260;

char g_kept[KEPT_SIZE];
std::size_t g_kept_size = 0;

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next white-space separated word of standard input into `word`; false at the end.
bool read_word(char* word) {
    int c = std::getchar();
    while (is_space(c)) {
        c = std::getchar();
    }
    std::size_t length = 0;
    while (c != EOF && !is_space(c)) {
        if (length + 1 < NAME_SIZE) {
            word[length++] = static_cast<char>(c);
        }
        c = std::getchar();
    }
    word[length] = '\0';
    return length > 0;
}

bool read_input_file(const char* name) {
    std::FILE* in = std::fopen(name, "rb");
    if (in == nullptr) {
        return false;
    }
    // Straight into the kept bytes while they have room, then into a scratch piece.
    static char scratch[PIECE_SIZE];
    for (;;) {
        const bool room = KEPT_SIZE - g_kept_size >= PIECE_SIZE;
        char* piece = room ? g_kept + g_kept_size : scratch;
        const std::size_t got = std::fread(piece, 1, PIECE_SIZE, in);
        if (room) {
            g_kept_size += got;
        }
        // A short piece is the end of a regular file: cmatinv's stream asks no further either.
        if (got < PIECE_SIZE) {
            break;
        }
    }
    std::fclose(in);
    return g_kept_size > 0;
}

void write_bytes(std::FILE* out, std::size_t count) {
    while (count > 0) {
        const std::size_t piece = count < g_kept_size ? count : g_kept_size;
        std::fwrite(g_kept, 1, piece, out);
        count -= piece;
    }
}

bool write_file(const char* name, std::size_t count) {
    std::FILE* out = std::fopen(name, "wb");
    if (out == nullptr) {
        return false;
    }
    write_bytes(out, count);
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: io_floor SCREEN_BYTES INVERSE_BYTES ERROR_BYTES\n", stderr);
        return 2;
    }
    const std::size_t screen_bytes = std::strtoul(argv[1], nullptr, 10);
    const std::size_t inverse_bytes = std::strtoul(argv[2], nullptr, 10);
    const std::size_t error_bytes = std::strtoul(argv[3], nullptr, 10);

    char word[NAME_SIZE];
    if (!read_word(word) || !read_word(word) || !read_word(word) || !read_input_file(word)) {
        std::fputs("io_floor: no readable input file named in the answers\n", stderr);
        return 1;
    }
    const bool written =
        write_file("inv_data.out", inverse_bytes) && write_file("inv_err.out", error_bytes);
    write_bytes(stdout, screen_bytes);
    std::fflush(stdout);
    return written ? 0 : 1;
}
