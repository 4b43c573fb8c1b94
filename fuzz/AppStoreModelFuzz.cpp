// Feeds the finance service's store commands to a store model: the input is a run of
// commands, each [u8 type][u16 length][content]; then the app's side reads what was kept.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Qv2/AppStoreModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFF) return 0;
    auto model = std::make_shared<Qv2::AppStoreModel>();
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    while (end - at >= 3) {
        const uint8_t type = at[0];
        const size_t length = at[1] | (at[2] << 8);
        at += 3;
        if (length > static_cast<size_t>(end - at)) break;
        try {
            model->OnCommand(Qv2::Command::FromBytes(type, at, static_cast<uint32_t>(length)));
        } catch (const std::exception&) {
        }
        at += length;
    }
    Qv2::AppStoreEvent event;
    while (model->GetIfHasEvent(event)) {
    }
    Nodrik::ConcurrentMap<Qv2::PrizeKind, std::vector<Qv2::ProductInfo>> groups;
    model->GetProductGroup(groups);
    return 0;
}
