// The key wait of a console that delivers input records (the Windows console), driven on a
// scripted console: which records end the wait, what it takes off the queue and what it
// leaves, the flush of typed-ahead keys and the console's mode before, during and after.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "console/console_keys.hpp"

namespace cmatinv {
namespace {

// Virtual-key codes of the keys used below.
constexpr std::uint16_t VK_ENTER = 0x0D;
constexpr std::uint16_t VK_SHIFT = 0x10;
constexpr std::uint16_t VK_CTRL = 0x11;
constexpr std::uint16_t VK_ALT = 0x12;
constexpr std::uint16_t VK_CAPS_LOCK = 0x14;
constexpr std::uint16_t VK_ESCAPE = 0x1B;
constexpr std::uint16_t VK_PAGE_UP = 0x21;
constexpr std::uint16_t VK_PAGE_DOWN = 0x22;
constexpr std::uint16_t VK_END = 0x23;
constexpr std::uint16_t VK_HOME = 0x24;
constexpr std::uint16_t VK_LEFT = 0x25;
constexpr std::uint16_t VK_DOWN = 0x28;
constexpr std::uint16_t VK_INSERT = 0x2D;
constexpr std::uint16_t VK_DELETE = 0x2E;
constexpr std::uint16_t VK_A = 0x41;
constexpr std::uint16_t VK_B = 0x42;
constexpr std::uint16_t VK_C = 0x43;
constexpr std::uint16_t VK_LEFT_WINDOWS = 0x5B;
constexpr std::uint16_t VK_NUMPAD_5 = 0x65;
constexpr std::uint16_t VK_NUMPAD_6 = 0x66;
constexpr std::uint16_t VK_F1 = 0x70;
constexpr std::uint16_t VK_F12 = 0x7B;
constexpr std::uint16_t VK_NUM_LOCK = 0x90;
constexpr std::uint16_t VK_PACKET = 0xE7;  // a character typed by other means than one key

constexpr int EXTENDED = 0xE0;

KeyRecord press(std::uint16_t key, char16_t character = 0) {
    return {true, true, key, character};
}
KeyRecord release(std::uint16_t key, char16_t character = 0) {
    return {true, false, key, character};
}
KeyRecord mouse() {
    return {};
}

// U+1F600, beyond U+FFFF: two records, one for each half of its surrogate pair.
constexpr char16_t HIGH_HALF = 0xD83D;
constexpr char16_t LOW_HALF = 0xDE00;

struct ScanCase {
    const char* what;
    std::vector<KeyRecord> queued;
    int consumed;
    int key;
};

const ScanCase SCAN_CASES[] = {
    {"a letter", {press(VK_A, u'a')}, 1, 'a'},
    {"Enter", {press(VK_ENTER, u'\r')}, 1, '\r'},
    {"Escape", {press(VK_ESCAPE, 0x1B)}, 1, 0x1B},
    {"Ctrl+C is a key", {press(VK_CTRL), press(VK_C, 0x03)}, 2, 0x03},
    {"Shift, then the capital it makes", {press(VK_SHIFT), press(VK_A, u'A')}, 2, 'A'},
    {"a cursor key", {press(VK_LEFT)}, 1, EXTENDED},
    {"the last cursor key", {press(VK_DOWN)}, 1, EXTENDED},
    {"Page Up", {press(VK_PAGE_UP)}, 1, EXTENDED},
    {"Page Down", {press(VK_PAGE_DOWN)}, 1, EXTENDED},
    {"Home", {press(VK_HOME)}, 1, EXTENDED},
    {"End", {press(VK_END)}, 1, EXTENDED},
    {"Insert", {press(VK_INSERT)}, 1, EXTENDED},
    {"Delete", {press(VK_DELETE)}, 1, EXTENDED},
    {"F1", {press(VK_F1)}, 1, EXTENDED},
    {"F12", {press(VK_F12)}, 1, EXTENDED},
    {"modifiers and locks alone",
     {press(VK_SHIFT), press(VK_CTRL), press(VK_ALT), press(VK_CAPS_LOCK), press(VK_NUM_LOCK),
      press(VK_LEFT_WINDOWS), release(VK_SHIFT)},
     7,
     -1},
    {"a release alone", {release(VK_A, u'a')}, 1, -1},
    {"mouse and window records", {mouse(), mouse()}, 2, -1},
    {"what comes before the key is passed over",
     {mouse(), release(VK_B, u'b'), press(VK_SHIFT), press(VK_A, u'A')},
     4,
     'A'},
    {"the key after the one that ends the wait stays queued",
     {press(VK_A, u'a'), press(VK_B, u'b')},
     1,
     'a'},
    {"both halves of a character beyond U+FFFF",
     {press(VK_PACKET, HIGH_HALF), press(VK_PACKET, LOW_HALF), press(VK_B, u'b')},
     2,
     HIGH_HALF},
    {"the second half after the release of the first",
     {press(VK_PACKET, HIGH_HALF), release(VK_PACKET, HIGH_HALF), press(VK_PACKET, LOW_HALF),
      release(VK_PACKET, LOW_HALF)},
     3,
     HIGH_HALF},
    {"a lone first half does not swallow the next key",
     {press(VK_PACKET, HIGH_HALF), press(VK_B, u'b'), press(VK_PACKET, LOW_HALF)},
     1,
     HIGH_HALF},
    {"Alt and keypad digits: the character comes with the release of Alt",
     {press(VK_ALT), press(VK_NUMPAD_6), release(VK_NUMPAD_6), press(VK_NUMPAD_5),
      release(VK_NUMPAD_5), release(VK_ALT, u'A')},
     6,
     'A'},
    {"nothing queued", {}, 0, -1},
};

// Named in the test's name and messages; its records would print as bytes.
void PrintTo(const ScanCase& c, std::ostream* out) {
    *out << c.what;
}

class ScanKeyRecords : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanKeyRecords, TakesUpToTheKeyThatEndsTheWait) {
    const ScanCase& c = GetParam();
    const KeyScan scan = scan_key_records(c.queued.data(), static_cast<int>(c.queued.size()));
    EXPECT_EQ(scan.consumed, c.consumed);
    EXPECT_EQ(scan.key, c.key);
}

INSTANTIATE_TEST_SUITE_P(Records, ScanKeyRecords, ::testing::ValuesIn(SCAN_CASES),
                         [](const ::testing::TestParamInfo<ScanCase>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c != '\0'; ++c) {
                                 name +=
                                     std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
                             }
                             return name;
                         });

// A console whose input queue the test fills: `typed_before` is queued when the wait starts,
// `typed_during` arrives once the wait has flushed the queue and switched the mode. Every
// call is logged. An empty queue stands for a console that can no longer be read (a real
// one would block until a key arrives).
struct ScriptedConsole {
    std::uint32_t mode = 0;
    std::deque<KeyRecord> queue;
    std::vector<KeyRecord> typed_during;
    bool refuses_mode = false;
    bool arrived = false;
    std::vector<std::string> calls;
    std::vector<std::uint32_t> modes_while_reading;

    ConsoleInput input() { return {this, discard_pending, set_mode, peek, take}; }

    static ScriptedConsole& of(void* console) { return *static_cast<ScriptedConsole*>(console); }

    static bool discard_pending(void* console) {
        ScriptedConsole& c = of(console);
        c.calls.push_back("flush");
        c.queue.clear();
        return true;
    }
    static bool set_mode(void* console, std::uint32_t mode) {
        ScriptedConsole& c = of(console);
        c.calls.push_back("mode " + std::to_string(mode));
        if (c.refuses_mode && !c.arrived) {
            return false;
        }
        c.mode = mode;
        return true;
    }
    static int peek(void* console, KeyRecord* records, int capacity) {
        ScriptedConsole& c = of(console);
        c.calls.push_back("peek");
        c.modes_while_reading.push_back(c.mode);
        if (!c.arrived) {
            c.arrived = true;
            c.queue.insert(c.queue.end(), c.typed_during.begin(), c.typed_during.end());
        }
        int count = 0;
        for (; count < capacity && count < static_cast<int>(c.queue.size()); ++count) {
            records[count] = c.queue[static_cast<std::size_t>(count)];
        }
        return count == 0 ? -1 : count;
    }
    static bool take(void* console, int count) {
        ScriptedConsole& c = of(console);
        c.calls.push_back("take " + std::to_string(count));
        for (int k = 0; k < count; ++k) {
            c.queue.pop_front();
        }
        return true;
    }
};

// The console's default mode: processed, line and echo input, mouse input, insert and
// quick-edit mode, extended flags, automatic position.
constexpr std::uint32_t DEFAULT_MODE = 0x1F7;

TEST(KeyWaitMode, TurnsOffProcessingEchoLinesAndNonKeyRecordsOnly) {
    EXPECT_EQ(key_wait_mode(DEFAULT_MODE), 0x1E0U);
    // Keys as terminal escape sequences would make a cursor key several characters.
    EXPECT_EQ(key_wait_mode(DEFAULT_MODE | CONSOLE_VIRTUAL_TERMINAL_INPUT), 0x1E0U);
    EXPECT_EQ(key_wait_mode(CONSOLE_WINDOW_INPUT | 0x20), 0x20U);
    EXPECT_EQ(key_wait_mode(0), 0U);
}

TEST(KeyWait, KeysTypedBeforeTheWaitDoNotEndIt) {
    ScriptedConsole console;
    console.mode = DEFAULT_MODE;
    console.queue = {press(VK_A, u'a'), release(VK_A, u'a'), press(VK_ENTER, u'\r')};
    console.typed_during = {press(VK_B, u'b')};
    EXPECT_EQ(wait_for_key_press(console.input(), DEFAULT_MODE), 'b');
    // The flush comes before the mode changes, so no key pressed in the wait's mode is lost.
    ASSERT_GE(console.calls.size(), 2U);
    EXPECT_EQ(console.calls[0], "flush");
    EXPECT_EQ(console.calls[1], "mode " + std::to_string(key_wait_mode(DEFAULT_MODE)));
}

TEST(KeyWait, CtrlCIsReadAsAKeyWithProcessedInputOff) {
    ScriptedConsole console;
    console.mode = DEFAULT_MODE;
    console.typed_during = {press(VK_CTRL), press(VK_C, 0x03), release(VK_C, 0x03)};
    EXPECT_EQ(wait_for_key_press(console.input(), DEFAULT_MODE), 0x03);
    ASSERT_FALSE(console.modes_while_reading.empty());
    for (const std::uint32_t mode : console.modes_while_reading) {
        EXPECT_EQ(mode & CONSOLE_PROCESSED_INPUT, 0U);
        EXPECT_EQ(mode & (CONSOLE_LINE_INPUT | CONSOLE_ECHO_INPUT), 0U);
    }
    EXPECT_EQ(console.mode, DEFAULT_MODE);
    // The release is left for whoever reads the console next.
    ASSERT_EQ(console.queue.size(), 1U);
    EXPECT_FALSE(console.queue.front().down);
}

TEST(KeyWait, TakesBothHalvesOfACharacterBeyondTheBasicPlane) {
    ScriptedConsole console;
    console.typed_during = {press(VK_PACKET, HIGH_HALF), press(VK_PACKET, LOW_HALF),
                            press(VK_A, u'a')};
    EXPECT_EQ(wait_for_key_press(console.input(), DEFAULT_MODE), HIGH_HALF);
    ASSERT_EQ(console.queue.size(), 1U);
    EXPECT_EQ(console.queue.front().character, u'a');
}

// Records that end nothing are taken, and the wait looks again, as often as it needs to:
// more of them than one look copies.
TEST(KeyWait, PassesOverManyRecordsThatEndNothing) {
    ScriptedConsole console;
    for (int k = 0; k < 40; ++k) {
        console.typed_during.push_back(k % 2 == 0 ? mouse() : release(VK_SHIFT));
    }
    console.typed_during.push_back(press(VK_F1));
    EXPECT_EQ(wait_for_key_press(console.input(), DEFAULT_MODE), EXTENDED);
    EXPECT_TRUE(console.queue.empty());
    EXPECT_EQ(console.mode, DEFAULT_MODE);
}

TEST(KeyWait, EndsWhenTheConsoleCanNoLongerBeReadAndRestoresTheMode) {
    ScriptedConsole console;
    console.mode = DEFAULT_MODE;
    console.typed_during = {press(VK_SHIFT), release(VK_SHIFT)};
    EXPECT_EQ(wait_for_key_press(console.input(), DEFAULT_MODE), -1);
    EXPECT_EQ(console.mode, DEFAULT_MODE);
    EXPECT_EQ(console.calls.back(), "mode " + std::to_string(DEFAULT_MODE));
}

TEST(KeyWait, DoesNotReadWhenTheModeCannotBeSet) {
    ScriptedConsole console;
    console.mode = DEFAULT_MODE;
    console.refuses_mode = true;
    console.typed_during = {press(VK_A, u'a')};
    EXPECT_EQ(wait_for_key_press(console.input(), DEFAULT_MODE), -1);
    EXPECT_TRUE(console.modes_while_reading.empty());
    EXPECT_EQ(console.calls.back(), "mode " + std::to_string(DEFAULT_MODE));
}

}  // namespace
}  // namespace cmatinv
