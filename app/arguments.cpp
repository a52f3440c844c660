/*
 * Splits the command line into at most one file name, the toolkit's own options with their values,
 * and the help and version requests, then builds the argv-style array handed to the toolkit.
 * ParseEditorArguments walks the arguments once. Anything not starting with a dash, a lone dash,
 * and everything after "--" counts as a file. Help and version end parsing at once, a recognised
 * toolkit option is kept with its value, and any other dashed argument is an error.
 * ToolkitCommandLine owns the strings its pointers refer to.
 */
#include "app/arguments.h"

#include "app/Main.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Qt's own command-line options (with one dash or two), and whether each
// takes a value as the next argument.
struct ToolkitOption {
    std::string_view name;
    bool takesValue;
};
// Matched by bare name only, after the leading dashes and before any '='.
constexpr std::array<ToolkitOption, 20> kToolkitOptions = {{
    {"platform", true},     {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},     {"qwindowtitle", true},  {"reverse", false},
    {"session", true},      {"style", true},              {"stylesheet", true},    {"widgetcount", false},
    {"display", true},      {"geometry", true},           {"title", false},        {"name", true},
    {"visual", true},       {"sync", false},              {"nograb", false},       {"dograb", false},
}};

// Strips two leading dashes when there are two, else one, then cuts at the first '='. For example,
// "--style=x" matches style with its value attached, while "-style" matches style and needs the
// next argument.
const ToolkitOption* FindToolkitOption(std::string_view arg, bool& valueAttached) {
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    const size_t equals = arg.find('=');
    valueAttached = equals != std::string_view::npos;
    const std::string_view name = arg.substr(0, equals);
    for (const ToolkitOption& o : kToolkitOptions)
        if (o.name == name) return &o;
    return nullptr;
}

}  // namespace

EditorArguments ParseEditorArguments(const std::vector<std::string>& args, bool toolkitOptions) {
    EditorArguments parsed;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is shorter than 2 characters, so it counts as a file name, as does every
        // argument after "--".
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Help and version win as soon as they are met, even if later arguments are wrong; an
        // earlier bad option has already returned its error.
        if (a == "--help" || a == "-h" || a == "-?" || a == "/?") return {EditorArguments::Action::Help, {}, {}, {}};
        if (a == "--version") return {EditorArguments::Action::Version, {}, {}, {}};
        bool valueAttached = false;
        // When toolkitOptions is false, every remaining dashed argument falls through to the
        // unknown-option error.
        if (const ToolkitOption* o = toolkitOptions ? FindToolkitOption(a, valueAttached) : nullptr) {
            parsed.toolkit.push_back(a);
            // For example, "-style x" keeps both strings and skips the second, while "-style" as
            // the last argument is an error.
            if (o->takesValue && !valueAttached) {
                if (i + 1 >= args.size()) return {EditorArguments::Action::Error, {}, "option " + a + " needs a value", {}};
                parsed.toolkit.push_back(args[++i]);
            }
            continue;
        }
        return {EditorArguments::Action::Error, {}, "unknown option " + a, {}};
    }
    // Files are collected first and counted at the end, so two names give an error that reports
    // the count 2.
    if (files.size() > 1)
        return {EditorArguments::Action::Error, {}, "one savegame at a time, not " + std::to_string(files.size()), {}};
    if (!files.empty()) parsed.file = files.front();
    return parsed;
}

// Pointers are taken only after every string is in strings_, so no later insertion can move the
// characters. The trailing null follows the argv convention and is not counted in count_.
ToolkitCommandLine::ToolkitCommandLine(const std::string& program, const EditorArguments& args) {
    strings_.push_back(program);
    strings_.insert(strings_.end(), args.toolkit.begin(), args.toolkit.end());
    for (std::string& s : strings_) pointers_.push_back(s.data());
    count_ = static_cast<int>(strings_.size());
    pointers_.push_back(nullptr);
}

std::string EditorUsage(const std::string& program) {
    return "Usage: " + program + " [OPTION]... [FILE]\n"
           "Edit the party of a Zarnok savegame: names, stats, skills, spells,\n"
           "gold and food.\n"
           "\n"
           "The editor works on FILE, or without one on editme.dod in the current\n"
           "folder. FILE is read as the window opens; editme.dod when LOAD MY\n"
           "SAVEGAME! is pressed, which reads either again. The first save after a\n"
           "load copies the file to backups/ beside it. Ctrl+S saves; Ctrl+Z\n"
           "undoes the last change, Ctrl+Y (or Ctrl+Shift+Z) does it again.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Exit status: 0 when the window is closed, 1 when there is no display to\n"
           "open it on, 2 for a wrong command line.\n";
}

std::string EditorVersion(const std::string& program) { return program + " 1.2\n"; }

// An empty file leaves the caption and WorkingFile as they were. Otherwise the caption gains " - "
// and the name FileNameOf gives, not the whole path.
void UseWorkingFile(TMainForm& form, const std::string& file) {
    if (file.empty()) return;
    form.WorkingFile = file;
    form.SetCaption(form.Caption() + " - " + DisplayText(FileNameOf(file)));
}
