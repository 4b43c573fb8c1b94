#include "Engine/HttpClient.h"

#include <memory>

namespace Engine {
namespace {

std::unique_ptr<HttpClient>& Instance()
{
    static std::unique_ptr<HttpClient> instance;
    return instance;
}

} // namespace

HttpClient* HttpClient::GetInstance()
{
    std::unique_ptr<HttpClient>& instance = Instance();
    if (!instance) instance = std::make_unique<HttpClient>();
    return instance.get();
}

bool HttpClient::HasInstance()
{
    return Instance() != nullptr;
}

void HttpClient::DestroyInstance()
{
    Instance().reset();
}

} // namespace Engine
