#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "workspace/console_output.hpp"

namespace cmatinv {

// The white space of the "C" locale, whatever locale the user has: what a read skips and what
// ends a word. Any other byte (and END) is not.
inline bool is_white_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A place in the stream as compilers and grep report one: line and column, both from 1, both
// counted in bytes. A line feed ends a line (so a CR LF line end is one); a tab is one column.
struct Place {
    long long line = 1;
    long long column = 1;
};

// A word of the input as an error line quotes it: the bytes from a place up to the next white
// space, at most BYTES_SHOWN of them and then "..." when the word goes on; every byte outside
// printable ASCII, and '"' and '\\', written as \xHH.
struct ShownWord {
    static constexpr std::size_t BYTES_SHOWN = 20;
    char text[BYTES_SHOWN * 4 + 3] = {};
    std::size_t length = 0;

    std::string_view view() const { return {text, length}; }
};

// What an error line says of a place in the input: where it is, and what stands there.
struct Spot {
    Place place;
    ShownWord word;
};

// The characters of standard input and of the input file slot's stream: a character stream over
// a FILE*, read a line at a time into a block of its own. The number reader scans a number where
// it lies in the block when the character after it is there too, and otherwise goes character by
// character with a few characters of look-ahead: it must look past a sign, a point or an
// exponent letter before it knows whether they belong to the number, and whatever it does not
// take stays here, unread, for the next read.
class CharSource {
public:
    static constexpr int END = EOF;
    // The most one read of the stream brings: a line, or 1023 characters of a longer one (a
    // row of 20 entries with parts of 17 significant digits is about 1000). A block of 4 KiB
    // made the whole run 1 to 3 % slower (bench/whole_run.sh, paired).
    static constexpr int BLOCK_SIZE = 1024;
    static constexpr int LOOKAHEAD = 4;

    CharSource() = default;
    // `prompt_out`, when given, is flushed before every read, so a prompt is always on
    // the screen before the program waits for its answer.
    explicit CharSource(std::FILE* in, ConsoleOutput* prompt_out = nullptr)
        : in_(in), prompt_out_(prompt_out) {}
    // Made once where it is kept and never copied (the block would go with it): `reset`
    // points it at another stream.
    CharSource(const CharSource&) = delete;
    CharSource& operator=(const CharSource&) = delete;

    // Reads `in` from here on (none: nullptr), as a new CharSource over it would.
    void reset(std::FILE* in);

    // The character `ahead` places past the next one (0: the next, at most LOOKAHEAD - 1), or
    // END. Every character of an input file passes here, so the common case is inline.
    int peek(int ahead = 0) {
        if (ahead < end_ - next_) {
            return static_cast<unsigned char>(block_[next_ + ahead]);
        }
        return peek_further(ahead);
    }

    int get() {
        const int c = peek();
        if (c != END) {
            ++next_;
        }
        return c;
    }

    // The characters read from the stream and not yet taken: a reader may scan them in place
    // and then `skip` the ones it takes, at most all of them.
    std::string_view waiting() const {
        return {block_ + next_, static_cast<std::size_t>(end_ - next_)};
    }
    void skip(std::size_t count) { next_ += static_cast<int>(count); }

    // Called at the start of each read: shows what was printed so far.
    void begin_read() {
        if (prompt_out_ != nullptr) {
            prompt_out_->flush();
        }
    }
    // True once the underlying stream reported an error (not a plain end of input).
    bool read_error() const { return error_; }

    // Where an error was met. Kept per fill of the block, not per character: the place of
    // the next character is worked out here, when an error line needs it.
    Place place() const { return place_of(next_); }
    // How many characters were taken from the stream so far: a reader that took a number
    // (which holds no line end) knows from it how many columns back the number began.
    long long offset() const { return block_offset_ + next_; }
    // The word at the next character, quoted as an error line shows it; nothing is taken.
    // Reads on only within the word, never past the line end that follows it.
    void show_word(ShownWord& shown);
    // Takes the UTF-8 byte order mark that editors on Windows put at the start of a file,
    // when the stream begins with one; the place counts its columns from the byte after it.
    void skip_byte_order_mark();

private:
    int peek_further(int ahead);
    bool fill();
    int read_line(char* room, int size);
    Place place_of(int at) const;

    std::FILE* in_ = nullptr;
    ConsoleOutput* prompt_out_ = nullptr;
    // The characters block_[next_, end_) wait to be taken. Below written_ the block may hold
    // zeros (all of it at first, then where fgets wrote); from there on none (see read_line).
    char block_[BLOCK_SIZE] = {};
    int next_ = 0;
    int end_ = 0;
    int written_ = BLOCK_SIZE;
    bool ended_ = false;
    bool error_ = false;
    // The place of the stream's next character, the one after block_[end_ - 1]; the column of
    // block_[0]; and how many characters of the stream came before block_[0].
    Place next_place_;
    long long first_column_ = 1;
    long long block_offset_ = 0;
};

}  // namespace cmatinv
