#pragma once

#include <cstdint>

namespace cmatinv {

// The key wait on a console that delivers input records (the Windows console), apart from
// the system calls, so that it runs the same against a scripted console in the tests.

// One record of the console's input queue, as much of it as decides the wait: whether it is
// a key at all (mouse, window, focus and menu records are not), a press or a release, which
// key (its virtual-key code), and the UTF-16 code unit it yields (0 when it yields none).
struct KeyRecord {
    bool is_key = false;
    bool down = false;
    std::uint16_t virtual_key = 0;
    char16_t character = 0;
};

// The console operations the wait needs, on a console that exists. `console` is handed to
// each of them.
struct ConsoleInput {
    void* console = nullptr;
    // Throws away every record queued so far.
    bool (*discard_pending)(void* console) = nullptr;
    bool (*set_mode)(void* console, std::uint32_t mode) = nullptr;
    // Waits until at least one record is queued, then copies up to `capacity` of them, oldest
    // first, leaving them queued. Returns how many, or -1 once the console cannot be read.
    int (*peek)(void* console, KeyRecord* records, int capacity) = nullptr;
    // Takes the `count` oldest records off the queue.
    bool (*take)(void* console, int count) = nullptr;
};

// Input mode flags of the Windows console.
constexpr std::uint32_t CONSOLE_PROCESSED_INPUT = 0x0001;
constexpr std::uint32_t CONSOLE_LINE_INPUT = 0x0002;
constexpr std::uint32_t CONSOLE_ECHO_INPUT = 0x0004;
constexpr std::uint32_t CONSOLE_WINDOW_INPUT = 0x0008;
constexpr std::uint32_t CONSOLE_MOUSE_INPUT = 0x0010;
constexpr std::uint32_t CONSOLE_VIRTUAL_TERMINAL_INPUT = 0x0200;

// The mode of the wait, made from the console's own: one record per key, no echo, no line
// editing, Ctrl+C a key like any other rather than a signal, keys as key records (not as
// terminal escape sequences), no mouse or window records. The other flags stay as they were.
std::uint32_t key_wait_mode(std::uint32_t mode);

// Which of the queued records the wait takes, and whether they end it.
struct KeyScan {
    int consumed = 0;  // records to take off the queue
    int key = -1;      // the first code of the key that ends the wait; -1: the wait goes on
};

// Scans `count` queued records, oldest first. A key press that yields a character ends the
// wait (Ctrl+C too), and so does a cursor, editing or function key; everything before it is
// passed over (releases, Shift, Ctrl, Alt, Caps Lock and other keys that yield nothing, mouse
// and window records). A character beyond U+FFFF arrives as two records, one for each half of
// its surrogate pair: both are taken. A character composed with Alt and the numeric keypad
// arrives with the release of Alt and ends the wait too.
KeyScan scan_key_records(const KeyRecord* records, int count);

// The whole wait on a console whose mode was `saved_mode`: discards what was typed before,
// switches to key_wait_mode, takes records until a key ends the wait, and restores
// `saved_mode`. Returns the key's first code, or -1 when the console could not be read.
int wait_for_key_press(const ConsoleInput& console, std::uint32_t saved_mode);

}  // namespace cmatinv
