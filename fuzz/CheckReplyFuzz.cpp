// The version and platform replies of the web services.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Engine/HttpRequest.h"
#include "Tovera/components/PatchMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine::HttpResponse response(std::make_shared<Engine::HttpRequest>());
    // Success and code 200 are fixed, so the input varies only the body.
    response.SetSucceed(true);
    response.SetResponseCode(200);
    response.ResponseData().assign(data, data + size);
    bool parsed = false;
    std::string text;
    // Both outputs are ignored; a finding is a crash, a sanitizer report or an escaping exception.
    Tovera::PatchMgr::ReadCheckReply(response, parsed, text);
    return 0;
}
