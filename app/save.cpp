// The save command: "SAVE MY CHANGES!". Writes every character and the
// party's gold and food back in place, the fields' bytes and nothing between
// them, then reads the file back.
#include "app/Main.h"
#include "app/messages.h"
#include "ui/application.h"
#include "ui/convert.h"

namespace {

enum class Outcome {
    Kept,         // nothing was written and the edits stay on the pages
    ReadBack,     // nothing was written; the file is shown as it stands
    WriteFailed,  // something may have been written
    Written,
};

std::tm LocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    return local;
}

constexpr unsigned AskOkCancel = BoxOkCancel | BoxIconWarning | BoxDefaultButton2;

}  // namespace

void TMainForm::MainButton3Click(TObject* Sender) {
    if (Application->MessageBox(msg::Confirm, msg::ConfirmCaption, BoxOkCancel | BoxIconQuestion) != AnswerOk)
        return;
    const std::string name = WorkingName();

    auto save = [&]() -> Outcome {
        SaveStream = Files->OpenStream(WorkingFile, OpenMode::ReadWrite);
        if (!SaveStream) {
            Application->MessageBox(msg::OpenFailed(name), msg::WriteOpenCaption, BoxOk | BoxIconError);
            return Outcome::Kept;
        }
        const int64_t size = SaveStream->Size();
        if (const SizeCheck check = CheckSize(size); check != SizeCheck::Ok) {
            Application->MessageBox(check == SizeCheck::TooSmall ? msg::TooSmall(name, size) : msg::TooLarge(name, size),
                                    msg::WriteOpenCaption, BoxOk | BoxIconError);
            return Outcome::Kept;
        }
        SaveSize = size;
        if (CurrentCharacter != -1) CommitPages(*this, Characters[static_cast<size_t>(CurrentCharacter)]);

        // A block that no longer starts with the name the load found means the
        // file is not the one that was loaded: writing into it would corrupt
        // it, so every name is checked before anything is written.
        const NameCheckResult names = CheckNames(*SaveStream, size, Characters);
        for (size_t i = 0; i < names.mismatches.size(); ++i)
            Application->MessageBox(msg::Corruption, msg::NameMismatchCaption, BoxOk | BoxIconError);
        if (names.readFailed) {
            Application->MessageBox(msg::ReadFailed(name), msg::ReadFailedCaption, BoxOk | BoxIconError);
            return Outcome::Kept;
        }
        if (!names.mismatches.empty()) {
            Application->MessageBox(msg::NothingWritten(name), msg::SaveCancelledCaption, BoxOk | BoxIconError);
            return Outcome::ReadBack;
        }

        // The same party, but not the same file: another program (or a newer
        // savegame copied in place) changed it since the load.
        const ImageCheck image = CompareOwned(*SaveStream, size, LoadedOwned);
        if (image == ImageCheck::ReadFailed) {
            Application->MessageBox(msg::ReadFailed(name), msg::ReadFailedCaption, BoxOk | BoxIconError);
            return Outcome::Kept;
        }
        if ((image == ImageCheck::Changed || size != LoadedSize) &&
            Application->MessageBox(msg::FileChanged(name), msg::FileChangedCaption, AskOkCancel) != AnswerOk)
            return Outcome::Kept;

        if (BackupDue) {
            const BackupResult backup = MakeBackup(*Files, WorkingFile, *SaveStream, Now ? Now() : LocalNow());
            if (backup.status == BackupStatus::ReadFailed) {
                Application->MessageBox(msg::ReadFailed(name), msg::ReadFailedCaption, BoxOk | BoxIconError);
                return Outcome::Kept;
            }
            if (backup.status != BackupStatus::Made &&
                Application->MessageBox(msg::NoBackup(name, msg::BackupReason(backup.status)), msg::NoBackupCaption,
                                        AskOkCancel) != AnswerOk)
                return Outcome::Kept;
            BackupDue = false;
        }

        const Party values{NumberWithDefault(GoldEdit->Text(), PartyGold), NumberWithDefault(FoodEdit->Text(), PartyFood)};
        PartyGold = values.Gold;
        PartyFood = values.Food;
        bool everyRunWritten = false;
        const bool ok = WriteOwned(*SaveStream, size, Characters, values, &everyRunWritten);
        if (everyRunWritten) {
            // What the next save checks is what this one wrote, even if the
            // read back below cannot confirm it.
            LoadedOwned = EncodeOwned(Characters, values);
            LoadedSize = size;
            for (CharData& entry : Characters) entry.OriginalName = NameAsStored(entry.Name);
        }
        return ok ? Outcome::Written : Outcome::WriteFailed;
    };

    const Outcome outcome = save();
    SaveStream.reset();
    if (outcome == Outcome::Kept) return;
    if (outcome == Outcome::WriteFailed)
        Application->MessageBox(msg::WriteFailed(name), msg::WriteFailedCaption, BoxOk | BoxIconError);

    const int64_t sizeBefore = SaveSize;
    LoadSavegame(Sender);
    if (SaveSize != sizeBefore)
        Application->MessageBox(msg::Corruption, msg::SizeMismatchCaption, BoxOk | BoxIconError);
}
