// The editor's command line: at most one savegame to work on instead of
// editme.dod, and --help and --version. The same rules on both platforms.
#pragma once

#include <string>
#include <vector>

struct EditorArguments {
    enum class Action { Run, Help, Version, Error } action = Action::Run;
    std::string file;   // empty: editme.dod in the current folder
    std::string error;  // for Error: what was wrong, to show as it stands
    // Qt's options with their values, in order, for Qt to handle.
    std::vector<std::string> toolkit;
};

// `args` without the program's name. With `toolkitOptions`, the options Qt
// takes for itself are set apart, with their values; after "--" nothing is.
EditorArguments ParseEditorArguments(const std::vector<std::string>& args, bool toolkitOptions);

// The command line Qt is handed: the program's name and Qt's options, and
// nothing else, so that Qt never acts on a file's name nor on what follows
// "--". Holds the strings for as long as Qt keeps pointers to them.
class ToolkitCommandLine {
public:
    ToolkitCommandLine(const std::string& program, const EditorArguments& args);
    ToolkitCommandLine(const ToolkitCommandLine&) = delete;
    ToolkitCommandLine& operator=(const ToolkitCommandLine&) = delete;
    int& Count() { return count_; }
    char** Values() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
    int count_ = 0;
};

std::string EditorUsage(const std::string& program);
std::string EditorVersion(const std::string& program);

// Points the window at `file`, when one was named: its messages name the
// file's own name, and so does the title.
class TMainForm;
void UseWorkingFile(TMainForm& form, const std::string& file);
