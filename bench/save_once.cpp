// save-once: loads editme.dod from the current folder and saves it once, as a
// user pressing LOAD, then SAVE and OK would; for counting system calls.
#include "app/Main.h"
#include "ui/headless/headless.h"

#include <cstdio>

int main() {
    HeadlessBackend backend;
    TApplication app(backend);
    Application = &app;
    app.CreateForm(MainForm);
    MainForm->MainButton1Click(nullptr);
    backend.answers = {AnswerOk};
    MainForm->MainButton3Click(nullptr);
    for (const ShownBox& box : backend.boxes) std::printf("%s: %s\n", box.caption.c_str(), box.text.c_str());
    Application = nullptr;
    return backend.boxes.size() == 3 && backend.boxes.back().caption == "Success" ? 0 : 1;
}
