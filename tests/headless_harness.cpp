#include "tests/flows.h"

std::unique_ptr<FlowHarness> MakeFlowHarness(std::shared_ptr<MemoryFile> file) {
    return MakeHeadlessHarness(std::move(file));
}
