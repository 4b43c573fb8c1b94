// fuzz-link: Tovera
// Product-list replies from the store's web service: whatever the bytes,
// the reader answers readable or not, and a readable list holds only whole
// amounts within the signed 32-bit range.
#include <cmath>
#include <string>

#include "FuzzInput.h"
#include "Tovera/components/DepositModelAndroid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    Tovera::DepositModelAndroid::ProductListInfo info;
    info.kind = 9;
    if (Tovera::DepositModelAndroid::ParseProductList(body, info)) {
        for (const Qv2::ProductInfo& product : info.products) {
            FUZZ_CHECK(product.prizeKind == 9 && product.reserved == 0);
            FUZZ_CHECK(std::trunc(product.amount) == product.amount);
            FUZZ_CHECK(product.description.empty() && product.bonusDesc.empty());
        }
    }
    return 0;
}
