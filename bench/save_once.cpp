// save-once: works on editme.dod in the current folder as a user would, for
// tracing system calls: LOAD; a change of the gold and SAVE, OK (the save
// that makes the backup); then a marker line on standard error, a change of
// the gold and of the first character's Might, SAVE, OK; then a second
// marker, and SAVE, OK with nothing changed. The markers let a trace be cut.
// save-once --values: prints where the two values of the second save lie in
// editme.dod, one "POSITION LENGTH" a line.
#include "app/Main.h"
#include "savegame/core/savegame.h"
#include "ui/headless/headless.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr char TwoValues[] = "save-once: a save of two changed values\n";
constexpr char Nothing[] = "save-once: a save of nothing\n";

int PrintValues() {
    std::error_code error;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(SaveFileName, error));
    if (error) return 1;
    const NumberField& might = *NumberFieldOf(&CharData::Might);
    std::printf("%lld 4\n", static_cast<long long>(GoldPosition(size)));
    std::printf("%lld %u\n", static_cast<long long>(BlockPosition(size, 0) + might.offset), unsigned{might.width});
    return 0;
}

bool Marker(const char* text) {
    // One write(2) call, easy to find in a trace.
    return ::write(2, text, std::strlen(text)) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--values") == 0) return PrintValues();
    HeadlessBackend backend;
    TApplication app(backend);
    Application = &app;
    app.CreateForm(MainForm);
    TMainForm& form = *MainForm;
    form.MainButton1Click(nullptr);
    auto save = [&] {
        backend.answers = {AnswerOk};
        form.MainButton3Click(nullptr);
    };
    const uint32_t gold = form.PartyValues.Gold;
    form.GoldEdit->SetText(std::to_string(gold ^ 1));
    save();
    const bool backedUp = !form.BackupDue;
    if (!Marker(TwoValues)) return 1;
    form.GoldEdit->SetText(std::to_string(gold));
    form.MightEdit->SetText(std::to_string((form.Characters[0].Might + 1) & 0xFFFF));
    save();
    if (!Marker(Nothing)) return 1;
    save();
    for (const ShownBox& box : backend.boxes) std::printf("%s: %s\n", box.caption.c_str(), box.text.c_str());
    Application = nullptr;
    // LOAD's box, then each save's confirmation and its read back's box.
    return backedUp && backend.boxes.size() == 7 && backend.boxes.back().caption == "Success" ? 0 : 1;
}
