// save-once: works on editme.dod in the current folder as a user would:
// LOAD, then SAVE and OK (the save that makes the backup), then SAVE and OK
// again (a save without a backup); for tracing system calls. Before the
// second save it writes a marker line to standard error, so that a trace can
// be cut there.
// save-once --runs: prints the owned runs of editme.dod's size, one
// "POSITION LENGTH" a line, in the order a save writes them.
#include "app/Main.h"
#include "savegame/core/savegame.h"
#include "ui/headless/headless.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr char Marker[] = "save-once: the save without a backup\n";

int PrintRuns() {
    std::error_code error;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(SaveFileName, error));
    if (error) return 1;
    for (int i = 0; i < CharacterCount; ++i)
        for (const ByteRun& run : OwnedRuns) std::printf("%lld %u\n", static_cast<long long>(BlockPosition(size, i) + run.offset), run.length);
    for (const PartyField& field : PartyFields)
        std::printf("%lld %u\n", static_cast<long long>(field.Position(size)), unsigned{field.width});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--runs") == 0) return PrintRuns();
    HeadlessBackend backend;
    TApplication app(backend);
    Application = &app;
    app.CreateForm(MainForm);
    MainForm->MainButton1Click(nullptr);
    backend.answers = {AnswerOk};
    MainForm->MainButton3Click(nullptr);
    const bool backedUp = !MainForm->BackupDue;
    // One write(2) call, easy to find in a trace.
    if (::write(2, Marker, sizeof Marker - 1) < 0) return 1;
    backend.answers = {AnswerOk};
    MainForm->MainButton3Click(nullptr);
    for (const ShownBox& box : backend.boxes) std::printf("%s: %s\n", box.caption.c_str(), box.text.c_str());
    Application = nullptr;
    // LOAD's box, then each save's confirmation and its read back's box.
    return backedUp && backend.boxes.size() == 5 && backend.boxes.back().caption == "Success" ? 0 : 1;
}
