// Wall time of whole runs of several programs, taken in turns, so that whatever else the
// machine does at a moment hits every program alike. One turn runs each program once, the
// first program of the turn moving one place on every turn; a round is RUNS turns, after
// WARMUP untimed turns. Each run is started in a session of its own (no controlling terminal,
// as in a script), with standard input opened from ANSWERS and standard output going to
// /dev/null; the time is taken from just before the start to the end of the wait for it.
// Before each run (untimed) the result files inv_data.out and inv_err.out are removed: ext4
// pushes a truncated and rewritten file to the disk when it is closed, which would measure the
// disk, not the program.
//
// Usage: paired_run ROUNDS RUNS WARMUP ANSWERS PROGRAM [ARG...] [-- PROGRAM [ARG...]]...
// Prints, per round and program, the median in ms and, for every program but the second (the
// floor), the median of the ratios of its time to the floor's within each turn ("x1.12"),
// then the median CPU time (user and system, which the load of the machine moves less);
// last the medians of the rounds' figures.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Program {
    std::vector<char*> argv;  // ends with a null pointer
    const char* name = "";    // the file name of argv[0], without its folder
    std::vector<double> times_ms;
    std::vector<double> cpu_ms;  // user and system time of the same runs
    std::vector<double> medians_ms;
    std::vector<double> cpu_medians_ms;
    std::vector<double> ratios;  // to the floor, one per round
};

struct RunTimes {
    double wall_ms;
    double cpu_ms;
};

double in_ms(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) * 1e-3;
}

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// One whole run; its wall time and CPU time in ms, or a negative wall time when the program
// did not end with status 0.
RunTimes time_one_run(Program& program, const char* answers) {
    std::remove("inv_data.out");
    std::remove("inv_err.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, answers, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    const double start = now_ms();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.argv[0], &actions, &attributes, program.argv.data(), environ);
    int status = 0;
    rusage usage{};
    const bool ended = spawned == 0 && wait4(pid, &status, 0, &usage) == pid;
    const double elapsed = now_ms() - start;

    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "paired_run: %s did not complete (%s)\n", program.argv[0],
                     spawned != 0 ? std::strerror(spawned) : "status not 0");
        return {-1.0, 0.0};
    }
    return {elapsed, in_ms(usage.ru_utime) + in_ms(usage.ru_stime)};
}

bool run_turn(std::vector<Program>& programs, const char* answers, std::size_t first, bool timed) {
    for (std::size_t k = 0; k < programs.size(); ++k) {
        Program& program = programs[(first + k) % programs.size()];
        const RunTimes times = time_one_run(program, answers);
        if (times.wall_ms < 0) {
            return false;
        }
        if (timed) {
            program.times_ms.push_back(times.wall_ms);
            program.cpu_ms.push_back(times.cpu_ms);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* USAGE =
        "usage: paired_run ROUNDS RUNS WARMUP ANSWERS PROGRAM [ARG...] [-- PROGRAM [ARG...]]...\n";
    if (argc < 6) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int runs = std::atoi(argv[2]);
    const int warmup = std::atoi(argv[3]);
    const char* answers = argv[4];
    if (rounds < 1 || runs < 1 || warmup < 0) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    std::vector<Program> programs(1);
    for (int k = 5; k < argc; ++k) {
        if (std::strcmp(argv[k], "--") == 0) {
            programs.back().argv.push_back(nullptr);
            programs.emplace_back();
        } else {
            programs.back().argv.push_back(argv[k]);
        }
    }
    programs.back().argv.push_back(nullptr);
    for (Program& program : programs) {
        if (program.argv.size() < 2) {
            std::fputs(USAGE, stderr);  // a "--" without a program after it
            return 2;
        }
        const char* slash = std::strrchr(program.argv[0], '/');
        program.name = slash != nullptr ? slash + 1 : program.argv[0];
    }

    const std::size_t floor = programs.size() > 1 ? 1 : 0;
    std::size_t turn = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (int k = 0; k < warmup + runs; ++k, ++turn) {
            if (!run_turn(programs, answers, turn, k >= warmup)) {
                return 1;
            }
        }
        std::printf("round %d:", round);
        for (std::size_t p = 0; p < programs.size(); ++p) {
            Program& program = programs[p];
            program.medians_ms.push_back(median(program.times_ms));
            std::printf("  %s %.3f ms", program.name, program.medians_ms.back());
            if (p != floor) {
                // The runs of one turn met the same moment of the machine.
                std::vector<double> turn_ratios;
                for (std::size_t k = 0; k < program.times_ms.size(); ++k) {
                    turn_ratios.push_back(program.times_ms[k] / programs[floor].times_ms[k]);
                }
                program.ratios.push_back(median(turn_ratios));
                std::printf(" x%.3f", program.ratios.back());
            }
        }
        std::printf("\n  cpu:");
        for (Program& program : programs) {
            program.cpu_medians_ms.push_back(median(program.cpu_ms));
            std::printf("  %s %.3f ms", program.name, program.cpu_medians_ms.back());
            program.times_ms.clear();
            program.cpu_ms.clear();
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("medians of the rounds:");
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::printf("  %s %.3f ms", programs[p].name, median(programs[p].medians_ms));
        if (p != floor) {
            std::printf(" x%.3f", median(programs[p].ratios));
        }
    }
    std::printf("\ncpu medians of the rounds:");
    for (const Program& program : programs) {
        std::printf("  %s %.3f ms", program.name, median(program.cpu_medians_ms));
    }
    std::printf("\n");
    return 0;
}
