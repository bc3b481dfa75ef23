#include <io.h>
#include <windows.h>

#include "console/console_keys.hpp"
#include "console/key_wait.hpp"

namespace cmatinv {
namespace {

// What the control handler needs. Written before the handler is installed and cleared after
// it is removed; the system runs the handler on a thread of its own.
HANDLE g_console = INVALID_HANDLE_VALUE;
DWORD g_saved_mode = 0;

// The console closing, Ctrl+Break, a log-off or a shutdown ends the process during the wait.
// The console outlives the process when it belongs to the shell, so its mode is put back
// first; then the next handler, in the end the system's, ends the process as before.
BOOL WINAPI restore_on_control_event(DWORD /*event*/) {
    SetConsoleMode(g_console, g_saved_mode);
    return FALSE;
}

bool discard_pending(void* console) {
    return FlushConsoleInputBuffer(static_cast<HANDLE>(console)) != 0;
}

bool set_mode(void* console, std::uint32_t mode) {
    return SetConsoleMode(static_cast<HANDLE>(console), mode) != 0;
}

int peek(void* console, KeyRecord* records, int capacity) {
    const HANDLE handle = static_cast<HANDLE>(console);
    INPUT_RECORD queued[16];
    const DWORD wanted = static_cast<DWORD>(capacity) < 16 ? static_cast<DWORD>(capacity) : 16;
    DWORD got = 0;
    // The console's handle is signalled while records are queued.
    while (got == 0) {
        if (WaitForSingleObject(handle, INFINITE) != WAIT_OBJECT_0 ||
            PeekConsoleInputW(handle, queued, wanted, &got) == 0) {
            return -1;
        }
    }
    for (DWORD k = 0; k < got; ++k) {
        KeyRecord& record = records[k];
        record = KeyRecord{};
        if (queued[k].EventType == KEY_EVENT) {
            const KEY_EVENT_RECORD& key = queued[k].Event.KeyEvent;
            record.is_key = true;
            record.down = key.bKeyDown != 0;
            record.virtual_key = key.wVirtualKeyCode;
            record.character = static_cast<char16_t>(key.uChar.UnicodeChar);
        }
    }
    return static_cast<int>(got);
}

bool take(void* console, int count) {
    INPUT_RECORD taken[16];
    while (count > 0) {
        const DWORD wanted = count < 16 ? static_cast<DWORD>(count) : 16;
        DWORD got = 0;
        if (ReadConsoleInputW(static_cast<HANDLE>(console), taken, wanted, &got) == 0 || got == 0) {
            return false;
        }
        count -= static_cast<int>(got);
    }
    return true;
}

}  // namespace

bool is_terminal(std::FILE* out) {
    if (out == nullptr) {
        return false;
    }
    // A console answers for its mode; a file, a pipe and the NUL device do not. The C library
    // hands the stream's handle over as an integer: that is its documented interface.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

int wait_for_key(const char* console_path) {
    // The console's own input buffer, whatever standard input is. Without a console (input
    // and output redirected from a process that has none, a service, a CI runner) the open
    // or the mode query fails and the wait ends at once.
    const HANDLE console =
        CreateFileA(console_path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return -1;
    }
    DWORD saved = 0;
    if (GetConsoleMode(console, &saved) == 0) {
        CloseHandle(console);
        return -1;
    }

    g_console = console;
    g_saved_mode = saved;
    SetConsoleCtrlHandler(restore_on_control_event, TRUE);

    const ConsoleInput input{console, discard_pending, set_mode, peek, take};
    const int key = wait_for_key_press(input, saved);

    SetConsoleCtrlHandler(restore_on_control_event, FALSE);
    g_console = INVALID_HANDLE_VALUE;
    CloseHandle(console);
    return key;
}

}  // namespace cmatinv
