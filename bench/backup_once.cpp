// backup-once FILE: the backup a save makes of FILE (MakeBackup, into backups/
// beside it), in a process of its own, for what it costs in memory. Prints
// "status" (0: made), "elapsed_ms", "before_kib" (the process's peak resident
// set before the backup), "peak_kib" (after it) and "added_kib", the
// difference: the most the backup held at once.
#include "savegame/core/backup.h"
#include "savegame/core/file_system.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

long PeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        if (key == "VmHWM:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: backup-once FILE\n");
        return 2;
    }
    auto files = PlatformFileSystem();
    auto stream = files->OpenStream(argv[1], OpenMode::Read);
    if (!stream) return 2;
    const std::tm now = LocalTime();
    const long before = PeakKiB();
    const auto start = std::chrono::steady_clock::now();
    const BackupResult result = MakeBackup(*files, argv[1], *stream, now);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long peak = PeakKiB();
    std::printf("status %d\nelapsed_ms %.3f\nbefore_kib %ld\npeak_kib %ld\nadded_kib %ld\n", static_cast<int>(result.status), ms, before,
                peak, peak - before);
    return result.status == BackupStatus::Made ? 0 : 1;
}
