#include "ui/application.h"

TApplication* Application = nullptr;

void TApplication::Run() {
    if (mainForm_) backend_.Run(*mainForm_);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return backend_.MessageBox(text, caption, flags);
}

void TApplication::ShowException(const std::exception& e) {
    backend_.MessageBox(e.what(), Title, BoxOk | BoxIconError);
}
