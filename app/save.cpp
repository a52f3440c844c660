// The save command: "SAVE MY CHANGES!". The core's save writes the values
// that differ from the file's, in place; around it the window asks its
// questions, shows its boxes and reads the file back.
#include "app/Main.h"
#include "app/pages.h"
#include "app/messages.h"
#include "ui/application.h"
#include "ui/convert.h"

namespace {

constexpr unsigned AskOkCancel = BoxOkCancel | BoxIconWarning | BoxDefaultButton2;

}  // namespace

void TMainForm::MainButton3Click(TObject* Sender) {
    if (Application->MessageBox(msg::Confirm, msg::ConfirmCaption, BoxOkCancel | BoxIconQuestion) != AnswerOk)
        return;
    const std::string name = WorkingName();
    if (CurrentCharacter != -1) CommitPages(*this, Characters[static_cast<size_t>(CurrentCharacter)]);
    // Gold and food as typed; text that is no number keeps the value loaded.
    Party values = PartyValues;
    CommitParty(*this, values);

    SaveRequest request;
    request.path = WorkingFile;
    request.saved = &Saved;
    request.roster = &Characters;
    request.values = values;
    request.backup = BackupDue;
    request.now = Now ? Now() : LocalTime();
    request.fileChanged = [&] {
        return Application->MessageBox(msg::FileChanged(name), msg::FileChangedCaption, AskOkCancel) == AnswerOk;
    };
    request.noBackup = [&](const BackupResult& backup) {
        return Application->MessageBox(msg::NoBackup(name, msg::BackupReason(backup.status)), msg::NoBackupCaption,
                                       AskOkCancel) == AnswerOk;
    };
    // A backup of more than a chunk keeps the user waiting: the wait cursor
    // from its first chunk until the save is done, whichever way it ends.
    TWaitCursor wait(*Application);
    request.backupProgress = [&wait](int64_t, int64_t size) {
        if (size > static_cast<int64_t>(BackupChunk)) wait.Show();
    };
    const SaveResult result = SaveSavegame(*Files, request);
    wait.End();
    // A backup made, or declined by the answer to "No Backup": either way the
    // question is not asked again before the next LOAD.
    if (result.status == SaveStatus::Written || result.status == SaveStatus::WriteFailed) {
        BackupDue = false;
        PartyValues = values;
    }
    if (result.backupTried && result.backup.status == BackupStatus::Made) BackupMade = true;

    // Read back whenever the file may have been written or is not the one
    // the pages show; otherwise nothing was written and the edits stay.
    bool readBack = false;
    switch (result.status) {
        case SaveStatus::CannotOpen:
        case SaveStatus::Busy:  // another program is writing it: the edits stay for another try
            Application->MessageBox(msg::OpenFailed(name), msg::WriteOpenCaption, BoxOk | BoxIconError);
            break;
        case SaveStatus::TooSmall:
        case SaveStatus::TooLarge:
            Application->MessageBox(result.status == SaveStatus::TooSmall ? msg::TooSmall(name, result.size)
                                                                          : msg::TooLarge(name, result.size),
                                    msg::WriteOpenCaption, BoxOk | BoxIconError);
            break;
        case SaveStatus::ReadFailed:
            Application->MessageBox(msg::ReadFailed(name), msg::ReadFailedCaption, BoxOk | BoxIconError);
            break;
        case SaveStatus::NamesDiffer:
            for (size_t i = 0; i < result.mismatches.size(); ++i)
                Application->MessageBox(msg::Corruption, msg::NameMismatchCaption, BoxOk | BoxIconError);
            Application->MessageBox(msg::NothingWritten(name), msg::SaveCancelledCaption, BoxOk | BoxIconError);
            readBack = true;
            // The read back drops the edits: their steps go with them.
            Edited.Steps.Clear();
            break;
        case SaveStatus::Cancelled: break;
        case SaveStatus::NothingToWrite: readBack = true; break;
        case SaveStatus::WriteFailed:
            Application->MessageBox(BackupMade ? msg::WriteFailed(name) : msg::WriteFailedNoBackup(name),
                                    msg::WriteFailedCaption, BoxOk | BoxIconError);
            readBack = true;
            Edited.Steps.Clear();
            break;
        case SaveStatus::Written: readBack = true; break;
    }
    if (!readBack) return;

    // The names the file had before; a read back that finds others shows
    // another party, whose first save must back it up as after a LOAD.
    std::array<std::string, CharacterCount> namesBefore;
    for (size_t i = 0; i < namesBefore.size(); ++i) namesBefore[i] = Characters[i].OriginalName;
    if (!LoadSavegame(Sender)) {
        // The load said what went wrong; the user must also know that the
        // save itself went through.
        if (result.status == SaveStatus::Written)
            Application->MessageBox(msg::NotReadBack(name), msg::NotReadBackCaption, BoxOk | BoxIconError);
        return;
    }
    // The edits a save wrote are no longer kept; those a refused or failed
    // save dropped stay kept as they were, offered at the next LOAD.
    if (result.status == SaveStatus::NamesDiffer || result.status == SaveStatus::WriteFailed)
        Edited.Kept.LetGo();
    else
        KeepEdits();
    for (size_t i = 0; i < namesBefore.size(); ++i)
        if (AnsiUpperCase(Characters[i].OriginalName) != AnsiUpperCase(namesBefore[i])) {
            BackupDue = true;
            BackupMade = false;  // what there is backs up the other party
            Edited.Steps.Clear();  // its values are not the ones the steps changed
        }
    if (Saved.Size != result.size)
        Application->MessageBox(msg::Corruption, msg::SizeMismatchCaption, BoxOk | BoxIconError);
}
