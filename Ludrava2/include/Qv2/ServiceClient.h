#pragma once
// A session's client of one platform service.
//
//   auto finance = session->CreateServiceClient(Qv2::SERVICE_TYPE_FINANCE);
//   finance->AddCommandHandler("store", [](const Qv2::Command& c) { ... });   // worker thread
//   finance->SetChangeStateHandler([](Qv2::ServiceUserState s) { ... });
//   if (finance->GetState() == 1) finance->SendCommand(command);
//
// Handlers run in key order on the session's worker thread, without any lock held. The
// client and its session keep each other alive until the session's ReleaseAllServiceClients.

#include <functional>
#include <memory>
#include <string>

#include "Qv2/Command.h"
#include "Qv2/Types/ProtocolValues.h"
#include "Qv2/UserRecords.h"

namespace Qv2 {

class IUserClient;

class IServiceClientForUser {
public:
    static constexpr ServiceUserState kAvailable = 1;

    virtual ~IServiceClientForUser() = default;
    virtual ServiceType GetType() const = 0;
    virtual std::shared_ptr<IUserClient> GetUserClient() const = 0;
    virtual ServiceUserState GetState() const = 0;
    // Sent only while the state is kAvailable; otherwise traced and dropped.
    virtual void SendCommand(const Command& command) = 0;
    // A key already present throws "Duplicate keyName".
    virtual void AddCommandHandler(const std::string& keyName, std::function<void(const Command&)> handler) = 0;
    virtual void RemoveCommandHandler(const std::string& keyName) = 0;
    virtual void SetChangeStateHandler(std::function<void(ServiceUserState)> handler) = 0;
};

} // namespace Qv2
