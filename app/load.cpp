// The load command: "LOAD MY SAVEGAME!".
#include "app/Main.h"
#include "app/pages.h"
#include "app/messages.h"
#include "savegame/core/messages.h"
#include "ui/application.h"
#include "ui/convert.h"

#include <memory>

std::string msg::OpenFailed(const std::string& file) { return OpenFailedText(file); }
std::string msg::ReadFailed(const std::string& file) { return ReadFailedText(file); }
std::string msg::WriteFailed(const std::string& file) {
    return "Unable to write " + file + ".\nThe savegame may be damaged: restore your backup.";
}
std::string msg::WriteFailedNoBackup(const std::string& file) {
    return "Unable to write " + file + ".\nThe savegame may be damaged, and no backup of it was made.";
}
std::string msg::NotReadBack(const std::string& file) {
    return "Your changes were written to " + file + ", but it could not be read back to check them.";
}
std::string msg::TooSmall(const std::string& file, int64_t size) { return TooSmallText(file, size); }
std::string msg::TooLarge(const std::string& file, int64_t size) { return TooLargeText(file, size); }
std::string msg::FileChanged(const std::string& file) {
    return file + " has changed since it was loaded.\nSave anyway and overwrite those changes?";
}
std::string msg::NoBackup(const std::string& file, const std::string& reason) {
    return "No backup of " + file + " could be made: " + reason + ".\nSave without a backup?";
}
std::string msg::NothingWritten(const std::string& file) { return "Nothing was written to " + file + "."; }

std::string TMainForm::WorkingName() const {
    // The working file by the name its messages have always given it, in
    // whatever case it is spelt; any other by its own name as given (on
    // Linux PARTY.DOD is another file than party.dod).
    const std::string name = FileNameOf(WorkingFile);
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded == SaveFileName ? std::string("EDITME.DOD") : DisplayText(name);
}

void TMainForm::MainButton1Click(TObject* Sender) {
    // What is typed is kept before the load puts the file's values there.
    KeepEdits();
    if (LoadSavegame(Sender)) {
        BackupDue = true;
        BackupMade = false;
        // A new savegame, or the same one as it now is: the steps before are
        // of values no longer shown.
        Edited.Steps.Clear();
        // The edits dropped stay kept where they are; they are offered back
        // as any others.
        Edited.Kept.LetGo();
        OfferKeptEdits();
    }
}

void TMainForm::LoadAtStart() {
    loadingAtStart_ = true;
    const bool loaded = LoadSavegame(this);
    loadingAtStart_ = false;
    // Loaded as LOAD loads: the first save backs the file up.
    if (loaded) BackupDue = true;
    OnShow = [this](TObject*) {
        std::vector<Message> messages;
        messages.swap(startMessages_);
        for (const Message& m : messages) Application->MessageBox(m.text, m.caption, m.flags);
        if (Edited.Saved.Size > 0) OfferKeptEdits();
    };
}

void TMainForm::Tell(const std::string& text, const char* caption, unsigned flags) {
    if (loadingAtStart_)
        startMessages_.push_back({text, caption, flags});
    else
        Application->MessageBox(text, caption, flags);
}

bool TMainForm::LoadSavegame(TObject* Sender) {
    const std::string name = WorkingName();
    auto stream = Files->OpenStream(WorkingFile, OpenMode::Read);
    if (!stream) {
        Tell(msg::OpenFailed(name), msg::ReadOpenCaption, BoxOk | BoxIconError);
        return false;
    }
    // Read and decoded aside, and taken over only whole: a file that cannot
    // hold the layout, or a read that fails halfway, changes nothing.
    auto read = std::make_unique<Savegame>();
    FileBlocks file;
    const ReadStatus status = ReadSavegame(*stream, *read, &file);
    const int64_t size = stream->Size();
    stream.reset();
    if (!ShowReadStatus(status, size)) return false;
    ShowRead(Sender, *read, std::move(file));
    return true;
}

bool TMainForm::ShowReadStatus(ReadStatus status, int64_t size) {
    const std::string name = WorkingName();
    switch (status) {
        case ReadStatus::Ok: return true;
        case ReadStatus::CannotOpen:
            Tell(msg::OpenFailed(name), msg::ReadOpenCaption, BoxOk | BoxIconError);
            return false;
        case ReadStatus::TooSmall:
            Tell(msg::TooSmall(name, size), msg::ReadOpenCaption, BoxOk | BoxIconError);
            return false;
        case ReadStatus::TooLarge:
            Tell(msg::TooLarge(name, size), msg::ReadOpenCaption, BoxOk | BoxIconError);
            return false;
        case ReadStatus::ReadFailed:
            Tell(msg::ReadFailed(name), msg::ReadFailedCaption, BoxOk | BoxIconError);
            return false;
    }
    return false;
}

void TMainForm::ShowRead(TObject* Sender, Savegame& read, FileBlocks&& file) {
    BasicTabSheet->SetTabVisible(false);
    SkillTabSheet->SetTabVisible(false);
    MainGroupBox2a->SetEnabled(false);
    MainGroupBox4->SetEnabled(false);
    Edited.TakeOver(std::move(read), std::move(file));
    // The names in one list: added one at a time, each would have the
    // native list emptied and filled again.
    std::vector<std::string> names;
    names.reserve(Characters.size());
    for (const CharData& entry : Characters) names.push_back(entry.Name);
    MainNPCComboBox->SetItems(std::move(names));
    ShowParty(*this, PartyValues);
    MainNPCComboBox->SetItemIndex(0);
    MainNPCComboBoxChange(Sender);
    // Saving waits for the first load; from here on it stays possible.
    GroupBox1->SetEnabled(true);
    // Opened at start, the window itself shows it.
    if (!loadingAtStart_) Application->MessageBox(msg::Opened, msg::OpenedCaption, BoxOk | BoxIconInformation);
}
