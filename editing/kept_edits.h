// Edits not saved, kept in the backups folder beside the savegame while
// they differ from the file, so that closing the window, a crash, a kill or
// the end of the session does not lose them: the patch `zarnok-save diff
// --patch` prints, with the size of the file they were made on and the
// SHA-256 of its field bytes, which `zarnok-save apply` takes as it is.
// Knows no control: the window hands over its values.
#pragma once

#include "savegame/core/file_system.h"
#include "savegame/core/savegame.h"

#include <ctime>
#include <memory>
#include <optional>
#include <string>

// Kept edits found for the savegame as a load read it.
struct KeptFound {
    std::string path;
    std::tm time{};  // from the name: when the run that kept them began keeping
    int number = 1;  // the name's -N
    // Made on the file as it is now (its size and field bytes), and read
    // whole: `roster` and `party` are the file's values with the edits.
    bool matches = false;
    Roster roster{};
    Party party;
};

class KeptEdits {
public:
    // Keeps the values of `roster` and `party` that the file (`saved` and
    // `file`, as the last load read it) does not hold, each as a save would
    // write it, in this run's file: written under a temporary name and put
    // in place of the last in one step, flushed only when `flush`. With
    // nothing to keep, this run's file goes. A failure says nothing and
    // leaves no part of a file; the last whole one stays.
    void Keep(FileSystem& files, const std::string& working, const Savegame& saved, const FileBlocks& file,
              const Roster& roster, const Party& party, const std::tm& now, bool flush);
    // This run's file stays as it is, no longer held; the next Keep begins
    // another.
    void LetGo();
    // This run keeps its edits in `path` from here on (edits taken from it).
    void Adopt(FileSystem& files, const std::string& path);
    const std::string& Path() const { return path_; }

    // The newest kept edits of `working` that are not declined and that no
    // other running editor holds, read against the file as `saved` and
    // `file` hold it.
    std::optional<KeptFound> Newest(FileSystem& files, const std::string& working, const Savegame& saved,
                                    const FileBlocks& file) const;
    // Not to be offered again: renamed to end -declined.json. True when done
    // (or nothing was there to rename).
    bool Decline(FileSystem& files, const std::string& working, const KeptFound& found);

private:
    void Hold(FileSystem& files);

    std::string path_;
    int number_ = 1;
    // This run's file, open as its one writer: another editor sees that it
    // is still being kept, and does not offer it.
    std::unique_ptr<RandomAccessFile> held_;
};

// The patch text of the edits: what `roster` and `party` change in the file
// `saved` was read from, as a save would write it ("" when nothing).
std::string KeptEditsText(const Savegame& saved, const FileBlocks& file, const Roster& roster, const Party& party);
