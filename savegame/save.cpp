// The save command: "SAVE MY CHANGES!". Writes every character and the
// party's gold and food back in place, then reads the file back.
#include "app/Main.h"
#include "savegame/messages.h"
#include "ui/application.h"
#include "ui/convert.h"

namespace {

enum class Outcome { Written, NothingWritten, WriteFailed };

}  // namespace

void TMainForm::MainButton3Click(TObject* Sender) {
    if (Application->MessageBox(msg::Confirm, msg::ConfirmCaption, BoxOkCancel | BoxIconQuestion) != AnswerOk)
        return;

    auto writeAll = [&]() -> Outcome {
        SaveStream = OpenStream(SaveFileName, OpenMode::ReadWrite);
        if (!SaveStream) {
            Application->MessageBox(msg::OpenFailed, msg::WriteOpenCaption, BoxOk | BoxIconError);
            return Outcome::NothingWritten;
        }
        const int64_t size = SaveStream->Size();
        if (size < MinimumSaveSize || size > MaximumSaveSize) {
            Application->MessageBox(size < MinimumSaveSize ? msg::TooSmall(size) : msg::TooLarge(size),
                                    msg::WriteOpenCaption, BoxOk | BoxIconError);
            return Outcome::NothingWritten;
        }
        SaveSize = size;
        if (CurrentCharacter != -1) CommitPages(*this, Characters[static_cast<size_t>(CurrentCharacter)]);

        // A block that no longer starts with the name the load found means the
        // file is not the one that was loaded: writing into it would corrupt
        // it, so every name is checked before anything is written.
        bool namesMatch = true;
        for (int i = 0; i < CharacterCount; ++i) {
            switch (CheckCharName(*SaveStream, Characters[static_cast<size_t>(i)].OriginalName,
                                  BlockPosition(SaveSize, i))) {
                case NameCheck::Pass: break;
                case NameCheck::Mismatch:
                    namesMatch = false;
                    Application->MessageBox(msg::Corruption, msg::NameMismatchCaption, BoxOk | BoxIconError);
                    break;
                case NameCheck::ReadFailed:
                    Application->MessageBox(msg::ReadFailed, msg::ReadFailedCaption, BoxOk | BoxIconError);
                    return Outcome::NothingWritten;
            }
        }
        if (!namesMatch) return Outcome::NothingWritten;

        for (int i = 0; i < CharacterCount; ++i)
            if (!WriteCharData(*SaveStream, Characters[static_cast<size_t>(i)], BlockPosition(SaveSize, i)))
                return Outcome::WriteFailed;

        PartyGold = NumberWithDefault(GoldEdit->Text(), PartyGold);
        for (int b = 0; b < 4; ++b) BlockBuffer[static_cast<size_t>(b)] = static_cast<uint8_t>(PartyGold >> (8 * b));
        if (!SaveStream->Seek(GoldPosition(SaveSize)) || !SaveStream->Write(BlockBuffer.data(), 4))
            return Outcome::WriteFailed;
        PartyFood = NumberWithDefault(FoodEdit->Text(), PartyFood);
        for (int b = 0; b < 4; ++b) BlockBuffer[static_cast<size_t>(b)] = static_cast<uint8_t>(PartyFood >> (8 * b));
        if (!SaveStream->Seek(FoodPosition(SaveSize)) || !SaveStream->Write(BlockBuffer.data(), 4))
            return Outcome::WriteFailed;

        // On the disk before the file is let go, or the save did not happen.
        if (!SaveStream->Flush()) return Outcome::WriteFailed;
        return Outcome::Written;
    };

    const Outcome outcome = writeAll();
    SaveStream.reset();
    if (outcome == Outcome::WriteFailed)
        Application->MessageBox(msg::WriteFailed, msg::WriteFailedCaption, BoxOk | BoxIconError);

    const int64_t sizeBefore = SaveSize;
    MainButton1Click(Sender);
    if (SaveSize != sizeBefore)
        Application->MessageBox(msg::Corruption, msg::SizeMismatchCaption, BoxOk | BoxIconError);
}
