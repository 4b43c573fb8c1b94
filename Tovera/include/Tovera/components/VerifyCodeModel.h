#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Nodrik/ThreadChecker.h"

namespace Qv2 {
class VerifyTransceiver;
}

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
        STATE_CREATED = -1,
        STATE_RESET = 0,
        STATE_CHOOSE_SERVER = 1,
        STATE_WAIT_PICTURE = 2,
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
    // Sends the typed code; false when the connection had closed: the model
    // then starts over and fetches a new picture.
    virtual bool RequestToVerifyPic(const std::string& account, int code) = 0;
    // Writes the received picture as "verifyCode.png" in the writable folder.
    virtual void ConvertVerifyCodeToImageAndWriteToFile() = 0;
    virtual std::uint32_t GetCheckKey() const = 0;
    virtual Ticket GetTicket() const = 0;

protected:
    IVerifyCodeModel() = default;
    IVerifyCodeModel(const IVerifyCodeModel&) = default;
    IVerifyCodeModel& operator=(const IVerifyCodeModel&) = default;
};

// The verify-code client over the two verify servers: picks one at random,
// fetches the 64 x 24 picture, sends the typed code and keeps the result.
//
//   VerifyCodeModel model(callbacks, {{"10.0.0.5", 9100}, {"10.0.0.6", 9100}});
//   model.Reset();
//   ... model.MainProcess() once per frame; state 4: show the picture,
//   model.RequestToVerifyPic(account, code); state 5: GetCheckKey(), GetTicket()
//
// Every wait is bounded: a server that closes, refuses, sends a short reply
// or stays silent before the picture counts as failed and the other one is
// tried (both failed: ConnectFailedWithHSServer, state 3); no result within
// the result limit after the code went out, or a close or short reply then,
// is a failed verification (state 6). Main thread only; not copyable.
class VerifyCodeModel : public IVerifyCodeModel {
public:
    static constexpr std::size_t PICTURE_SIZE = 1536;
    static constexpr std::size_t RESULT_RECORD_SIZE = 76;
    static constexpr int PICTURE_WIDTH = 64;
    static constexpr int PICTURE_HEIGHT = 24;
    static constexpr std::chrono::milliseconds PICTURE_WAIT{15000};
    static constexpr std::chrono::milliseconds RESULT_WAIT{15000};

    VerifyCodeModel(VerifyCodeModelCallbacks* callbacks, const std::vector<VerifyConnectEntry>& servers);
    ~VerifyCodeModel() override;
    VerifyCodeModel(const VerifyCodeModel&) = delete;
    VerifyCodeModel& operator=(const VerifyCodeModel&) = delete;

    void Reset() override;
    void MainProcess() override;
    int GetState() const override { return m_state; }
    bool RequestToVerifyPic(const std::string& account, int code) override;
    void ConvertVerifyCodeToImageAndWriteToFile() override;
    std::uint32_t GetCheckKey() const override;
    Ticket GetTicket() const override;

    // How long the picture may take from the connect on, and the result from
    // the code on.
    void SetWaitLimits(std::chrono::milliseconds picture, std::chrono::milliseconds result);
    bool IsActive() const { return m_active; }
    bool IsServerFailed(std::size_t index) const { return m_servers[index].failed; }
    const std::uint8_t* GetPicture() const { return m_picture; }
    const std::uint8_t* GetResultRecord() const { return m_resultRecord; }

    // The picture as 64 x 24 RGBA pixels, rows from the top: a byte of 255 is
    // black, any other white. The buffer holds four strips of 16 columns,
    // the rightmost first, each 24 rows of 16 bytes.
    static std::vector<std::uint8_t> PictureToRgba(const std::uint8_t (&picture)[PICTURE_SIZE]);
    // Writes the picture as an RGB PNG at path; false when it could not be written.
    static bool WritePicture(const std::uint8_t (&picture)[PICTURE_SIZE], const std::string& path);

private:
    struct Server {
        std::string address;
        std::uint16_t port = 0;
        bool failed = false;
    };
    typedef std::chrono::steady_clock Clock;

    void ChooseAndConnect();
    void WaitForPicture();
    void WaitForResult();
    void FailServer(const char* why);
    void NewConnection();

    mutable Nodrik::ThreadChecker m_threadChecker; // the result readers check too
    int m_state = STATE_CREATED;
    bool m_active = false;
    Server m_servers[2];
    std::size_t m_current = 0;
    std::uint8_t m_picture[PICTURE_SIZE] = {};
    std::uint8_t m_resultRecord[RESULT_RECORD_SIZE] = {};
    std::shared_ptr<Qv2::VerifyTransceiver> m_connection;
    VerifyCodeModelCallbacks* m_callbacks;
    std::chrono::milliseconds m_pictureWait = PICTURE_WAIT;
    std::chrono::milliseconds m_resultWait = RESULT_WAIT;
    Clock::time_point m_deadline;
    bool m_codeSent = false;
};

} // namespace Tovera
