// The load command: "LOAD MY SAVEGAME!".
#include "app/Main.h"
#include "savegame/messages.h"
#include "ui/application.h"
#include "ui/convert.h"

#include <memory>

std::string msg::TooSmall(int64_t size) {
    return "EDITME.DOD is too small to be a savegame: " + std::to_string(size) + " bytes, at least " +
           std::to_string(MinimumSaveSize) + " expected.";
}

std::string msg::TooLarge(int64_t size) {
    return "EDITME.DOD is too large to be a savegame: " + std::to_string(size) + " bytes.";
}

namespace {

uint32_t LittleEndian32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

void TMainForm::MainButton1Click(TObject* Sender) {
    SaveStream = OpenStream(SaveFileName, OpenMode::Read);
    if (!SaveStream) {
        Application->MessageBox(msg::OpenFailed, msg::ReadOpenCaption, BoxOk | BoxIconError);
        return;
    }
    // A file that cannot hold the layout is refused like one that cannot be
    // opened: nothing changes.
    const int64_t size = SaveStream->Size();
    if (size < MinimumSaveSize || size > MaximumSaveSize) {
        SaveStream.reset();
        Application->MessageBox(size < MinimumSaveSize ? msg::TooSmall(size) : msg::TooLarge(size),
                                msg::ReadOpenCaption, BoxOk | BoxIconError);
        return;
    }

    // Everything is read and decoded aside first and taken over only whole, so
    // a read that fails halfway leaves the roster and the window as they were.
    auto roster = std::make_unique<std::array<CharData, CharacterCount>>();
    bool ok = SaveStream->Seek(0);
    for (int i = 0; ok && i < CharacterCount; ++i) {
        ok = SaveStream->Seek(BlockPosition(size, i)) && SaveStream->Read(BlockBuffer.data(), BlockBuffer.size());
        if (ok) DecodeCharData((*roster)[static_cast<size_t>(i)], BlockBuffer);
    }
    uint32_t gold = 0, food = 0;
    ok = ok && SaveStream->Seek(GoldPosition(size)) && SaveStream->Read(BlockBuffer.data(), 4);
    if (ok) gold = LittleEndian32(BlockBuffer.data());
    ok = ok && SaveStream->Seek(FoodPosition(size)) && SaveStream->Read(BlockBuffer.data(), 4);
    if (ok) food = LittleEndian32(BlockBuffer.data());
    if (!ok) {
        SaveStream.reset();
        Application->MessageBox(msg::ReadFailed, msg::ReadFailedCaption, BoxOk | BoxIconError);
        return;
    }

    BasicTabSheet->SetTabVisible(false);
    SkillTabSheet->SetTabVisible(false);
    MainGroupBox2a->SetEnabled(false);
    MainGroupBox4->SetEnabled(false);
    SaveSize = size;
    MainNPCComboBox->Clear();
    for (int i = 0; i < CharacterCount; ++i) {
        Characters[static_cast<size_t>(i)] = std::move((*roster)[static_cast<size_t>(i)]);
        MainNPCComboBox->AddItem(Characters[static_cast<size_t>(i)].Name);
    }
    PartyGold = gold;
    GoldLabel->SetCaption(UnsignedDecimal(PartyGold));
    GoldEdit->SetText(UnsignedDecimal(PartyGold));
    PartyFood = food;
    FoodLabel->SetCaption(UnsignedDecimal(PartyFood));
    FoodEdit->SetText(UnsignedDecimal(PartyFood));
    CurrentCharacter = -1;
    MainNPCComboBox->SetItemIndex(0);
    MainNPCComboBoxChange(Sender);
    // Saving waits for the first load; from here on it stays possible.
    GroupBox1->SetEnabled(true);
    SaveStream.reset();
    Application->MessageBox(msg::Opened, msg::OpenedCaption, BoxOk | BoxIconInformation);
}
