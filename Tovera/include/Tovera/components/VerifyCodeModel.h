#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tovera {

// One verify-code server: its address text and port.
struct VerifyConnectEntry {
    std::string address;
    std::uint16_t port = 0;
};

// Told by the verify-code model when neither server could be reached.
class VerifyCodeModelCallbacks {
public:
    virtual ~VerifyCodeModelCallbacks() = default;
    virtual void ConnectFailedWithHSServer() = 0;

protected:
    VerifyCodeModelCallbacks() = default;
    VerifyCodeModelCallbacks(const VerifyCodeModelCallbacks&) = default;
    VerifyCodeModelCallbacks& operator=(const VerifyCodeModelCallbacks&) = default;
};

// The picture verify-code client as the session's login uses it: fetches
// a picture after repeated refusals and checks the code the player typed.
//
//   model->Reset();
//   model->MainProcess();                          // once per frame
//   if (model->GetState() == IVerifyCodeModel::STATE_PICTURE_RECEIVED) ...
//
// Stepped on the main thread only.
class IVerifyCodeModel {
public:
    enum State {
        STATE_CONNECT_FAILED = 3,
        STATE_PICTURE_RECEIVED = 4,
        STATE_VERIFY_PASSED = 5,
        STATE_VERIFY_FAILED = 6,
    };

    // The ticket of a passed verification, as the transfer request carries it.
    struct Ticket {
        std::uint8_t result = 0;
        char ticket[64] = {};
        char tail[3] = {};
    };

    typedef std::function<std::shared_ptr<IVerifyCodeModel>(VerifyCodeModelCallbacks* callbacks,
                                                            const std::vector<VerifyConnectEntry>& servers)>
        Factory;

    virtual ~IVerifyCodeModel() = default;

    virtual void Reset() = 0;
    virtual void MainProcess() = 0;
    virtual int GetState() const = 0;
    virtual void RequestToVerifyPic(const std::string& account, int code) = 0;
    // Writes the received picture as "verifyCode.png" in the writable folder.
    virtual void ConvertVerifyCodeToImageAndWriteToFile() = 0;
    virtual std::uint32_t GetCheckKey() const = 0;
    virtual Ticket GetTicket() const = 0;

protected:
    IVerifyCodeModel() = default;
    IVerifyCodeModel(const IVerifyCodeModel&) = default;
    IVerifyCodeModel& operator=(const IVerifyCodeModel&) = default;
};

} // namespace Tovera
