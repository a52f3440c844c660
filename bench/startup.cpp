// startup RUNS PROGRAM VARIANT...: starts PROGRAM as each VARIANT in turn,
// RUNS rounds, and prints for each the median time to its first painted
// frame and the median peak resident set at that moment.
//   editor      PROGRAM
//   bare        PROGRAM --bare W H, W and H the size the editor's window had
//   reference   PROGRAM --reference
//   plain       PROGRAM --plain
// The program prints either "frame_ns N" (the monotonic clock at its first
// frame, counted here from the fork) or "elapsed_ms X" (measured inside the
// process, from its creation), then "peak_kib N" and "size W H".
// Beside the times, the CPU time the process used in all (user and system,
// from its exit status) and, with ZARNOK_SERVER_PID naming a server process
// (Wine's), that server's CPU time over the run, read from its schedstat
// ZARNOK_SERVER_SETTLE_MS after the program ended, so that what the server
// does for its end counts too.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

long long MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Run {
    double ms = 0;
    long peakKiB = 0;
    int width = 0, height = 0;
    double cpuMs = 0;
    double serverMs = -1;  // none watched
};

// The CPU time a process has had, in nanoseconds (the first field of its
// schedstat), or -1.
long long ServerNs() {
    static const char* pid = std::getenv("ZARNOK_SERVER_PID");
    if (!pid || !*pid) return -1;
    std::FILE* f = std::fopen(("/proc/" + std::string(pid) + "/schedstat").c_str(), "r");
    if (!f) return -1;
    long long ns = -1;
    if (std::fscanf(f, "%lld", &ns) != 1) ns = -1;
    std::fclose(f);
    return ns;
}

Run Once(const std::vector<std::string>& command) {
    int out[2];
    if (pipe(out) != 0) std::exit(1);
    const long long serverBefore = ServerNs();
    const long long start = MonotonicNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);

    Run run;
    run.cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    if (serverBefore >= 0) {
        if (const char* settle = std::getenv("ZARNOK_SERVER_SETTLE_MS")) usleep(static_cast<useconds_t>(std::atoi(settle)) * 1000);
        const long long serverAfter = ServerNs();
        if (serverAfter >= 0) run.serverMs = static_cast<double>(serverAfter - serverBefore) / 1e6;
    }
    bool timed = false;
    std::istringstream lines(text);
    for (std::string key; lines >> key;) {
        if (key == "frame_ns") {
            long long ns = 0;
            lines >> ns;
            run.ms = static_cast<double>(ns - start) / 1e6;
            timed = true;
        } else if (key == "elapsed_ms") {
            lines >> run.ms;
            timed = true;
        } else if (key == "peak_kib") {
            lines >> run.peakKiB;
        } else if (key == "size") {
            lines >> run.width >> run.height;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !timed) {
        std::string line;
        for (const std::string& a : command) line += a + " ";
        std::fprintf(stderr, "%sfailed:\n%s\n", line.c_str(), text.c_str());
        std::exit(1);
    }
    return run;
}

template <class T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: startup RUNS PROGRAM VARIANT...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string program = argv[2];
    const std::vector<std::string> variants(argv + 3, argv + argc);

    // The first run warms the caches and tells the bare window its size.
    const Run first = Once({program});
    auto commandOf = [&](const std::string& variant) -> std::vector<std::string> {
        if (variant == "bare") return {program, "--bare", std::to_string(first.width), std::to_string(first.height)};
        if (variant == "reference") return {program, "--reference"};
        if (variant == "plain") return {program, "--plain"};
        return {program};
    };
    for (const std::string& v : variants) Once(commandOf(v));

    std::map<std::string, std::vector<double>> ms, cpu, server;
    std::map<std::string, std::vector<long>> peak;
    for (int i = 0; i < runs; ++i) {
        // Each round starts with another variant, so none always follows the
        // same one.
        for (size_t k = 0; k < variants.size(); ++k) {
            const std::string& v = variants[(static_cast<size_t>(i) + k) % variants.size()];
            const Run r = Once(commandOf(v));
            ms[v].push_back(r.ms);
            peak[v].push_back(r.peakKiB);
            cpu[v].push_back(r.cpuMs);
            if (r.serverMs >= 0) server[v].push_back(r.serverMs);
        }
    }
    std::printf("runs %d\nwindow %d %d\n", runs, first.width, first.height);
    for (const std::string& v : variants) {
        std::printf("startup_%s_ms %.2f\npeak_%s_kib %ld\ncpu_%s_ms %.2f\n", v.c_str(), Median(ms[v]), v.c_str(), Median(peak[v]),
                    v.c_str(), Median(cpu[v]));
        if (!server[v].empty()) std::printf("server_%s_ms %.2f\n", v.c_str(), Median(server[v]));
    }
    return 0;
}
