// processes ROUNDS < COMMANDS: whole processes timed from fork to exit, the
// commands taken in turn, ROUNDS rounds, each round starting with another
// command, so that none always follows the same one. COMMANDS, one a line:
//   NAME<TAB>PROGRAM ARG...
//   NAME<TAB>@LIST PROGRAM ARG...   once for each line of the file LIST, the
//                                   line in place of "{file}"; the whole loop
//                                   is one figure
// "{round}" in an argument is the round's number. The programs' output goes
// to /dev/null. Prints for each NAME the median of the elapsed time
// ("NAME_ms") and of the CPU time, user and system ("NAME_cpu_ms"); a
// command that fails ends the run with its name.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Command {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> files;  // a loop's
};

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string Replace(std::string s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) s.replace(at, what.size(), with);
    return s;
}

// One process; its CPU time added to `cpuMs`. False when it failed.
bool RunOnce(const std::vector<std::string>& args, double& cpuMs) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    cpuMs += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    // diff's 1 says the files differ: that is its answer, not a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: processes ROUNDS < COMMANDS\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::vector<Command> commands;
    for (std::string line; std::getline(std::cin, line);) {
        const size_t tab = line.find('\t');
        if (line.empty() || tab == std::string::npos) continue;
        Command c;
        c.name = line.substr(0, tab);
        std::istringstream words(line.substr(tab + 1));
        for (std::string w; words >> w;) c.argv.push_back(w);
        if (!c.argv.empty() && c.argv.front()[0] == '@') {
            std::ifstream list(c.argv.front().substr(1));
            for (std::string f; std::getline(list, f);)
                if (!f.empty()) c.files.push_back(f);
            c.argv.erase(c.argv.begin());
        }
        if (!c.argv.empty()) commands.push_back(c);
    }
    if (commands.empty()) return 2;
    std::map<std::string, std::vector<double>> ms, cpu;
    for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
        for (size_t k = 0; k < commands.size(); ++k) {
            const Command& c = commands[(static_cast<size_t>(std::max(round, 0)) + k) % commands.size()];
            std::vector<std::string> args;
            for (const std::string& a : c.argv) args.push_back(Replace(a, "{round}", std::to_string(round + 2)));
            double cpuMs = 0;
            bool ok = true;
            const double start = NowMs();
            if (c.files.empty()) {
                ok = RunOnce(args, cpuMs);
            } else {
                for (const std::string& f : c.files) {
                    std::vector<std::string> one;
                    for (const std::string& a : args) one.push_back(Replace(a, "{file}", f));
                    ok = RunOnce(one, cpuMs) && ok;
                }
            }
            const double elapsed = NowMs() - start;
            if (!ok) {
                std::fprintf(stderr, "processes: %s failed\n", c.name.c_str());
                return 1;
            }
            if (round < 0) continue;
            ms[c.name].push_back(elapsed);
            cpu[c.name].push_back(cpuMs);
        }
    }
    std::printf("rounds %d\n", rounds);
    for (const Command& c : commands)
        std::printf("%s_ms %.3f\n%s_cpu_ms %.3f\n", c.name.c_str(), Median(ms[c.name]), c.name.c_str(), Median(cpu[c.name]));
    return 0;
}
