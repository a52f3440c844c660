// The headless editor on a file in memory, for the fuzz targets.
#pragma once

#include "app/Main.h"
#include "savegame/core/memory_file.h"
#include "ui/headless/headless.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

struct EditorSession {
    explicit EditorSession(std::vector<uint8_t> bytes) : app(backend) {
        Characters = {};
        file->bytes = std::move(bytes);
        Application = &app;
        app.CreateForm(form);
        MainForm = form;
        form->OpenStream = MemoryFile::Opener(file);
    }
    ~EditorSession() {
        MainForm = nullptr;
        Application = nullptr;
        Characters = {};
    }
    // Presses LOAD; true when the file was loaded.
    bool Load() {
        backend.boxes.clear();
        form->MainButton1->UserClick();
        return backend.boxes.size() == 1 && backend.boxes[0].caption == "Success";
    }
    // Presses SAVE and confirms.
    void Save() {
        backend.boxes.clear();
        backend.answers = {AnswerOk};
        form->MainButton3->UserClick();
    }

    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    HeadlessBackend backend;
    TApplication app;
    TMainForm* form = nullptr;
};

// A broken promise: say which, and stop so the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)
