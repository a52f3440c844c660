// startup PROGRAM RUNS: starts the editor's start-up program and the bare Qt
// window in turn, RUNS times each, and prints the median wall time to the
// window shown and the peak memory (maximum resident set) of each.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Run {
    double ms;
    long rssKiB;
};

Run Once(const char* program, bool bare) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (bare) execl(program, program, "--bare", static_cast<char*>(nullptr));
        else execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s%s failed\n", program, bare ? " --bare" : "");
        std::exit(1);
    }
    return {ms, usage.ru_maxrss};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: startup PROGRAM RUNS\n");
        return 2;
    }
    const int runs = std::atoi(argv[2]);
    std::vector<double> editorMs, bareMs;
    long editorRss = 0, bareRss = 0;
    Once(argv[1], false);  // warm the caches for both
    Once(argv[1], true);
    for (int i = 0; i < runs; ++i) {
        const Run e = Once(argv[1], false);
        const Run b = Once(argv[1], true);
        editorMs.push_back(e.ms);
        bareMs.push_back(b.ms);
        editorRss = std::max(editorRss, e.rssKiB);
        bareRss = std::max(bareRss, b.rssKiB);
    }
    const double e = Median(editorMs), b = Median(bareMs);
    std::printf("startup_editor_ms %.1f\nstartup_bare_ms %.1f\nstartup_ratio %.2f\n", e, b, e / b);
    std::printf("peak_rss_editor_kib %ld\npeak_rss_bare_kib %ld\npeak_rss_ratio %.2f\n", editorRss, bareRss,
                static_cast<double>(editorRss) / static_cast<double>(bareRss));
    return 0;
}
