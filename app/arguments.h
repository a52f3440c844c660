// The editor's command line: at most one savegame to work on instead of
// editme.dod, and --help and --version. The same rules on both platforms.
#pragma once

#include <string>
#include <vector>

struct EditorArguments {
    enum class Action { Run, Help, Version, Error } action = Action::Run;
    std::string file;   // empty: editme.dod in the current folder
    std::string error;  // for Error: what was wrong, to show as it stands
};

// `args` without the program's name. With `toolkitOptions`, the options Qt
// takes for itself are passed over, with their values, for Qt to handle.
EditorArguments ParseEditorArguments(const std::vector<std::string>& args, bool toolkitOptions);

std::string EditorUsage(const std::string& program);
std::string EditorVersion(const std::string& program);

// Points the window at `file`, when one was named: its messages name the
// file's own name, and so does the title.
class TMainForm;
void UseWorkingFile(TMainForm& form, const std::string& file);
