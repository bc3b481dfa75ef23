#include "workspace/char_source.hpp"

#include <algorithm>
#include <cstring>

namespace cmatinv {

namespace {

// Any byte but zero: what the room of a read holds before fgets writes into it.
constexpr char NOT_ZERO = '.';

}  // namespace

int CharSource::peek_further(int ahead) {
    // A refill keeps the characters still waiting, fewer than LOOKAHEAD, at the block's front.
    if (ahead >= LOOKAHEAD) {
        return END;
    }
    while (ahead >= end_ - next_) {
        if (!fill()) {
            return END;
        }
    }
    return static_cast<unsigned char>(block_[next_ + ahead]);
}

bool CharSource::fill() {
    // Once the stream has ended it is not asked again: at a terminal a second read after
    // Ctrl+D would wait for more input.
    if (ended_ || in_ == nullptr) {
        return false;
    }
    const int kept = end_ - next_;
    // Mostly nothing is kept, and block_[0] is then the stream's next character.
    first_column_ = kept == 0 ? next_place_.column : place_of(next_).column;
    block_offset_ += next_;
    std::memmove(block_, block_ + next_, static_cast<std::size_t>(kept));
    next_ = 0;
    end_ = kept;
    const int got = read_line(block_ + kept, BLOCK_SIZE - kept);
    end_ += got;
    return got > 0;
}

// Reads the stream's next line, or as much of it as fits, into `room` (`size` bytes, at the
// block's `end_`); returns how many characters came, 0 at the end of the stream.
//
// fgets is the C library's one read that returns at a line end. At a terminal the line typed
// is all there is until the next one is typed, and a program that feeds the answers through a
// pipe may wait for each prompt before it writes the next answer; a read of a whole block
// (fread) would wait for both. fgets also keeps the text mode of Windows' standard input:
// CR LF comes as LF, and Ctrl+Z ends the input.
//
// fgets tells not how many characters it read, only that a zero follows them, and a zero byte
// in the text would end them early. So the room holds no zero before the call: the bytes
// below `written_` are set to NOT_ZERO, and the rest have held none since. Then the zero fgets
// writes is the last in the room. Mostly it is also the first, right after the
// line end; only a line longer than the room, the last line without a line end or a zero
// byte in the text takes the search from the room's end.
int CharSource::read_line(char* room, int size) {
    if (written_ > end_) {
        std::memset(room, NOT_ZERO, static_cast<std::size_t>(written_ - end_));
    }
    if (std::fgets(room, size, in_) == nullptr) {
        ended_ = true;
        error_ = std::ferror(in_) != 0;
        return 0;
    }
    std::size_t length = std::strlen(room);
    if (length == 0 || room[length - 1] != '\n') {
        length = std::string_view(room, static_cast<std::size_t>(size)).rfind('\0');
        // Only a read that stopped at a line end surely left the stream neither ended nor
        // failed.
        ended_ = std::feof(in_) != 0 || std::ferror(in_) != 0;
        error_ = std::ferror(in_) != 0;
    }
    written_ = end_ + static_cast<int>(length) + 1;
    // fgets stops after a line feed: only the last character read can be one.
    if (length > 0 && room[length - 1] == '\n') {
        ++next_place_.line;
        next_place_.column = 1;
    } else {
        next_place_.column += static_cast<long long>(length);
    }
    return static_cast<int>(length);
}

// Counted back from the stream's next character, over the block's characters from `at` on;
// where a line end lies among them, from the line end before `at`, or from block_[0].
Place CharSource::place_of(int at) const {
    const char* const from = block_ + at;
    const char* const end = block_ + end_;
    const long long line_ends = std::count(from, end, '\n');
    if (line_ends == 0) {
        return {next_place_.line, next_place_.column - (end - from)};
    }
    const std::string_view before(block_, static_cast<std::size_t>(at));
    const std::size_t line_end = before.rfind('\n');
    const long long column = line_end == std::string_view::npos
                                 ? first_column_ + at
                                 : static_cast<long long>(at - line_end);
    return {next_place_.line - line_ends, column};
}

namespace {

// The first `most` bytes of `text`, up to its first white space.
std::string_view word_in(std::string_view text, std::size_t most) {
    const std::string_view head = text.substr(0, most);
    return head.substr(
        0, static_cast<std::size_t>(
               std::find_if(head.begin(), head.end(), [](char c) { return is_white_space(c); }) -
               head.begin()));
}

}  // namespace

void CharSource::show_word(ShownWord& shown) {
    constexpr std::size_t WANTED = ShownWord::BYTES_SHOWN + 1;  // one more tells a cut word
    // Read on only while the word runs to the end of what is at hand. A fill moves what
    // waits to the block's front, so the word is looked up afresh after each.
    while (word_in(waiting(), WANTED).size() == waiting().size() && waiting().size() < WANTED &&
           fill()) {
    }
    const std::string_view word = word_in(waiting(), WANTED);
    constexpr char HEX[] = "0123456789abcdef";
    std::size_t length = 0;
    for (const char c : word.substr(0, ShownWord::BYTES_SHOWN)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e || c == '"' || c == '\\') {
            shown.text[length++] = '\\';
            shown.text[length++] = 'x';
            shown.text[length++] = HEX[byte >> 4U];
            shown.text[length++] = HEX[byte & 0xfU];
        } else {
            shown.text[length++] = c;
        }
    }
    if (word.size() > ShownWord::BYTES_SHOWN) {
        for (const char c : {'.', '.', '.'}) {
            shown.text[length++] = c;
        }
    }
    shown.length = length;
}

void CharSource::skip_byte_order_mark() {
    if (peek(0) == 0xef && peek(1) == 0xbb && peek(2) == 0xbf) {
        skip(3);
        // Only line 1 holds it; its columns, as far as they are counted yet, move back.
        first_column_ -= 3;
        if (next_place_.line == 1) {
            next_place_.column -= 3;
        }
    }
}

void CharSource::reset(std::FILE* in) {
    in_ = in;
    next_ = 0;
    end_ = 0;
    written_ = BLOCK_SIZE;
    ended_ = false;
    error_ = false;
    next_place_ = Place{};
    first_column_ = 1;
    block_offset_ = 0;
}

}  // namespace cmatinv
