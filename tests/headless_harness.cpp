#include "tests/contract.h"
#include "tests/flows.h"

std::unique_ptr<FlowHarness> MakeFlowHarness(std::shared_ptr<MemoryFile> file, const std::string& startFile) {
    return MakeHeadlessHarness(std::move(file), startFile);
}

namespace {

// The headless backend plays the platform: its focus is the layer's.
class HeadlessContractHarness final : public ContractHarness {
public:
    void Show(TForm& form) override {
        backend_.AttachForm(form);
        user_ = std::make_unique<HeadlessDriver>(form);
    }
    UserDriver& User(TForm&) override { return *user_; }
    TControl* NativeFocus(TForm& form) override { return form.ActiveControl(); }
    std::pair<int, int> NativeRadio(TRadioGroup& group) override {
        return {group.Focused() ? group.FocusItem() : -1, group.ItemIndex()};
    }
    TBackend& Backend() override { return backend_; }
    void Answer(int button) override { backend_.answers.push_back(button); }

private:
    HeadlessBackend backend_;
    std::unique_ptr<HeadlessDriver> user_;
};

}  // namespace

std::unique_ptr<ContractHarness> MakeContractHarness() { return std::make_unique<HeadlessContractHarness>(); }
