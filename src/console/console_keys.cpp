#include "console/console_keys.hpp"

namespace cmatinv {

namespace {

// Virtual-key codes of the Windows console.
constexpr std::uint16_t KEY_ALT = 0x12;
constexpr std::uint16_t KEY_PAGE_UP = 0x21;  // Page Up, Page Down, End, Home, the four arrows
constexpr std::uint16_t KEY_DOWN = 0x28;
constexpr std::uint16_t KEY_INSERT = 0x2D;
constexpr std::uint16_t KEY_DELETE = 0x2E;
constexpr std::uint16_t KEY_F1 = 0x70;
constexpr std::uint16_t KEY_F24 = 0x87;

// The first code of a key that yields no character, as the console C runtime reports a
// cursor, editing or function key.
constexpr int EXTENDED_KEY_CODE = 0xE0;

// Records copied from the queue per look.
constexpr int PEEK_CAPACITY = 16;

bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool is_extended_key(std::uint16_t key) {
    return (key >= KEY_PAGE_UP && key <= KEY_DOWN) || key == KEY_INSERT || key == KEY_DELETE ||
           (key >= KEY_F1 && key <= KEY_F24);
}

// The code that ends the wait, or -1 for a record that does not.
int key_code(const KeyRecord& record) {
    if (!record.is_key) {
        return -1;
    }
    if (record.down) {
        if (record.character != 0) {
            return record.character;
        }
        return is_extended_key(record.virtual_key) ? EXTENDED_KEY_CODE : -1;
    }
    // Releasing Alt delivers the character typed as Alt and digits on the numeric keypad.
    if (record.virtual_key == KEY_ALT && record.character != 0) {
        return record.character;
    }
    return -1;
}

// How many records after `first` belong to the same key: up to the second half of a
// character beyond U+FFFF, passing over releases and non-key records between the two.
int rest_of_key(const KeyRecord& first, const KeyRecord* after, int count) {
    if (!is_high_surrogate(first.character)) {
        return 0;
    }
    for (int k = 0; k < count; ++k) {
        if (after[k].is_key && is_low_surrogate(after[k].character)) {
            return k + 1;
        }
        if (after[k].is_key && after[k].down) {
            return 0;
        }
    }
    return 0;
}

int read_key(const ConsoleInput& console) {
    KeyRecord records[PEEK_CAPACITY];
    for (;;) {
        const int count = console.peek(console.console, records, PEEK_CAPACITY);
        if (count <= 0) {
            return -1;
        }
        const KeyScan scan = scan_key_records(records, count);
        if (!console.take(console.console, scan.consumed)) {
            return -1;
        }
        if (scan.key >= 0) {
            return scan.key;
        }
    }
}

}  // namespace

std::uint32_t key_wait_mode(std::uint32_t mode) {
    return mode & ~(CONSOLE_PROCESSED_INPUT | CONSOLE_LINE_INPUT | CONSOLE_ECHO_INPUT |
                    CONSOLE_WINDOW_INPUT | CONSOLE_MOUSE_INPUT | CONSOLE_VIRTUAL_TERMINAL_INPUT);
}

KeyScan scan_key_records(const KeyRecord* records, int count) {
    for (int k = 0; k < count; ++k) {
        const int key = key_code(records[k]);
        if (key >= 0) {
            const int rest = rest_of_key(records[k], records + k + 1, count - k - 1);
            return {k + 1 + rest, key};
        }
    }
    return {count, -1};
}

int wait_for_key_press(const ConsoleInput& console, std::uint32_t saved_mode) {
    // Answers typed ahead at earlier prompts must not end the wait. The flush comes before the
    // mode change, so a key pressed once the console is in the wait's mode is never lost.
    console.discard_pending(console.console);
    int key = -1;
    if (console.set_mode(console.console, key_wait_mode(saved_mode))) {
        key = read_key(console);
    }
    console.set_mode(console.console, saved_mode);
    return key;
}

}  // namespace cmatinv
