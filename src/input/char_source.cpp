#include "input/char_source.hpp"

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
    return static_cast<int>(length);
}

void CharSource::reset(std::FILE* in) {
    in_ = in;
    next_ = 0;
    end_ = 0;
    written_ = BLOCK_SIZE;
    ended_ = false;
    error_ = false;
}

}  // namespace cmatinv
