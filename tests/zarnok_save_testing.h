// What the tests of zarnok-save share: a folder of a test's own, and the
// program run in this process on real files.
#pragma once

#include "tools/zarnok-save/zarnok_save.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// u8string yields UTF-8 whatever the platform's native path encoding is; copying it by iterators
// turns its characters into a plain std::string, which from C++20 is a different type from
// std::u8string.
std::string Utf8(const fs::path& p) {
    const auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

// A folder of the test's own, gone afterwards.
class Folder {
public:
    Folder() {
        std::random_device random;
        // Two random_device draws in the name keep each test's folder apart from other tests
        // running at the same time.
        path_ = fs::temp_directory_path() /
                ("zarnok-save-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~Folder() {
        // The error_code overload keeps remove_all from throwing inside a destructor; a folder
        // that cannot be removed is simply left behind.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Writes the bytes unchanged in binary mode (no newline translation) and returns the same
    // UTF-8 path that Path gives, ready to pass to the tool. The stream closes when the function
    // returns, before the caller uses the file.
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream f(path_ / fs::u8path(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }
    std::string Path(const std::string& name) const { return Utf8(path_ / fs::u8path(name)); }

private:
    fs::path path_;
};

struct Ran {
    // Starts at -1, so a Ran that never went through RunTool shows no exit status.
    int status = -1;
    std::string out, err;
};
// Puts the program name first, as argv[0] would be, runs the tool in this process against the
// platform file system, and keeps both output streams as strings for the test to check.
Ran RunTool(std::vector<std::string> args) {
    args.insert(args.begin(), "zarnok-save");
    std::ostringstream out, err;
    Ran r;
    r.status = RunZarnokSave(args, out, err, *PlatformFileSystem());
    r.out = out.str();
    r.err = err.str();
    return r;
}

// With `input` as the standard input.
[[maybe_unused]] Ran RunTool(std::vector<std::string> args, const std::string& input) {
    // Same as the overload above, but `input` is also passed as the tool's standard input.
    args.insert(args.begin(), "zarnok-save");
    std::istringstream in(input);
    std::ostringstream out, err;
    Ran r;
    r.status = RunZarnokSave(args, in, out, err, *PlatformFileSystem());
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Reads the whole file. A file that cannot be opened gives an empty vector, because the failed
// stream's iterator already equals the end iterator.
std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream f(fs::u8path(path), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace
