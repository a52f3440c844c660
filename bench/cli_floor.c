/* cli-floor: what zarnok-save info, set and diff ask of the system, in plain C
 * on the C library alone: the same system calls on the savegame (one open and
 * fstat a file, the region of the 36 blocks and the party's values read in
 * one pread, set's lock, reads, write and flush, diff's reading of both whole)
 * and a report of about the same size written at once. The floor the
 * commands' whole processes are measured against: what a program that only
 * makes those calls costs, start-up included.
 *   cli-floor info FILE
 *   cli-floor set FILE GOLD       (the party's gold, as set FILE gold=GOLD)
 *   cli-floor diff FILE OTHER
 * Exit status as zarnok-save's: 0, 1 when diff finds a difference, 2 on an
 * error. The layout's numbers are savegame/core/layout.h's. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    kRosterAnchor = 596908,
    kGoldAnchor = 597756,
    kFoodAnchor = 597768,
    kBlockSize = 7464,
    kCharacters = 36,
    kNameSize = 32,
    kRegionSize = (kFoodAnchor - kRosterAnchor) + kCharacters * kBlockSize,
};

static unsigned char region[kRegionSize], again[kRegionSize];

static int OpenSave(const char* path, int flags, off_t* size) {
    const int fd = open(path, flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kFoodAnchor) {
        fprintf(stderr, "cli-floor: %s: cannot read a savegame\n", path);
        exit(2);
    }
    *size = st.st_size;
    return fd;
}

static void ReadRegion(int fd, off_t size, unsigned char* into) {
    if (pread(fd, into, kRegionSize, size - kFoodAnchor) != kRegionSize) exit(2);
}

static uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

static const unsigned char* Block(const unsigned char* r, int i) { return r + (kFoodAnchor - kRosterAnchor) + i * kBlockSize; }

static int Info(const char* path) {
    off_t size;
    const int fd = OpenSave(path, O_RDONLY, &size);
    ReadRegion(fd, size, region);
    static char out[8192];
    int n = snprintf(out, sizeof out, "file:   %s\nsize:   %lld bytes\ngold:   %u\nfood:   %u\n", path, (long long)size,
                     Le32(region + (kFoodAnchor - kGoldAnchor)), Le32(region));
    for (int i = 0; i < kCharacters && n < (int)sizeof out - 80; ++i)
        n += snprintf(out + n, sizeof out - (size_t)n, "%2d  %-.*s  block at %lld\n", i + 1, kNameSize, (const char*)Block(region, i),
                      (long long)(size - kRosterAnchor + (off_t)i * kBlockSize));
    return fwrite(out, 1, (size_t)n, stdout) == (size_t)n ? 0 : 2;
}

static int Set(const char* path, uint32_t gold) {
    off_t size;
    const int fd = OpenSave(path, O_RDWR, &size);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return 2;
    ReadRegion(fd, size, region); /* the command's read */
    ReadRegion(fd, size, region); /* the guard's */
    const off_t at = size - kGoldAnchor;
    const uint32_t was = Le32(region + (kFoodAnchor - kGoldAnchor));
    const unsigned char bytes[4] = {gold & 0xFF, gold >> 8 & 0xFF, gold >> 16 & 0xFF, gold >> 24};
    if (pwrite(fd, bytes, 4, at) != 4 || fsync(fd) != 0) return 1;
    ReadRegion(fd, size, again); /* the read back */
    if (memcmp(again + (kFoodAnchor - kGoldAnchor), bytes, 4) != 0) return 1;
    printf("party: Gold %u -> %u\n", was, gold);
    return 0;
}

static int Diff(const char* path, const char* other) {
    off_t size, otherSize;
    const int fd = OpenSave(path, O_RDONLY, &size);
    ReadRegion(fd, size, region);
    const int otherFd = OpenSave(other, O_RDONLY, &otherSize);
    ReadRegion(otherFd, otherSize, again);
    int values = memcmp(region, again, kRegionSize) != 0;
    long long outside = 0;
    if (size == otherSize) {
        /* Same size: both whole, byte by byte, the fields' bytes left out. */
        const size_t whole = (size_t)size, first = (size_t)(size - kFoodAnchor);
        unsigned char* a = malloc(whole);
        unsigned char* b = malloc(whole);
        if (!a || !b || pread(fd, a, whole, 0) != (ssize_t)whole || pread(otherFd, b, whole, 0) != (ssize_t)whole) return 2;
        for (size_t i = 0; i < whole; ++i) outside += (i < first || i >= first + kRegionSize) && a[i] != b[i];
        free(a);
        free(b);
    }
    printf("differences: %d in values, %lld bytes outside the fields\n", values, outside);
    return values || outside ? 1 : 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "info") == 0) return Info(argv[2]);
    if (argc == 4 && strcmp(argv[1], "set") == 0) return Set(argv[2], (uint32_t)strtoul(argv[3], NULL, 10));
    if (argc == 4 && strcmp(argv[1], "diff") == 0) return Diff(argv[2], argv[3]);
    fprintf(stderr, "usage: cli-floor info FILE | set FILE GOLD | diff FILE OTHER\n");
    return 2;
}
