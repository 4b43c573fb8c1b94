#include "Tovera/components/VerifyCodeModel.h"

#include <cstring>

#include "Engine/FileUtils.h"
#include "Engine/Image.h"
#include "Nodrik/Random.h"
#include "Nodrik/TraceReport.h"
#include "UserClient/Transport/VerifyTransceiver.h"

namespace Tovera {

namespace {

const char* const kVerifyCodeFile = "verifyCode.png";

// The picture's buffer: four strips of 16 columns x 24 rows, the rightmost
// strip first.
constexpr std::size_t kStripColumns = 16;
constexpr std::size_t kStripBytes = kStripColumns * VerifyCodeModel::PICTURE_HEIGHT;
constexpr std::size_t kStrips = VerifyCodeModel::PICTURE_WIDTH / kStripColumns;
constexpr std::uint8_t kInk = 255;

static_assert(VerifyCodeModel::PICTURE_SIZE == Qv2::VerifyTransceiver::kPictureSize, "one picture size");
static_assert(VerifyCodeModel::RESULT_RECORD_SIZE == Qv2::VerifyResultRecord::kSize, "one record size");
static_assert(kStrips * kStripBytes == VerifyCodeModel::PICTURE_SIZE, "the strips fill the buffer");

} // namespace

VerifyCodeModel::VerifyCodeModel(VerifyCodeModelCallbacks* callbacks, const std::vector<VerifyConnectEntry>& servers)
    : m_callbacks(callbacks)
{
    // Always two servers; a missing one has no address and fails its connect.
    for (std::size_t i = 0; i < 2 && i < servers.size(); ++i) {
        m_servers[i].address = servers[i].address;
        m_servers[i].port = servers[i].port;
    }
    NewConnection();
}

VerifyCodeModel::~VerifyCodeModel() = default;

void VerifyCodeModel::SetWaitLimits(std::chrono::milliseconds picture, std::chrono::milliseconds result)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_pictureWait = picture;
    m_resultWait = result;
}

void VerifyCodeModel::NewConnection()
{
    m_connection = std::make_shared<Qv2::VerifyTransceiver>();
}

void VerifyCodeModel::Reset()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_state = STATE_RESET;
    m_active = false;
    m_codeSent = false;
    for (Server& server : m_servers) {
        server.failed = false;
    }
    std::memset(m_picture, 0, sizeof(m_picture));
    std::memset(m_resultRecord, 0, sizeof(m_resultRecord));
}

void VerifyCodeModel::MainProcess()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (m_active) {
        m_connection->MainProcess();
    }
    switch (m_state) {
    case STATE_RESET:
        m_state = STATE_CHOOSE_SERVER;
        break;
    case STATE_CHOOSE_SERVER:
        ChooseAndConnect();
        break;
    case STATE_WAIT_PICTURE:
        WaitForPicture();
        break;
    case STATE_CONNECT_FAILED:
        NewConnection();
        Reset();
        break;
    case STATE_PICTURE_RECEIVED:
        WaitForResult();
        break;
    case STATE_VERIFY_FAILED:
        m_state = STATE_RESET;
        break;
    default:
        break;
    }
}

void VerifyCodeModel::ChooseAndConnect()
{
    std::size_t index = Nodrik::GenRandomUint(0, 1);
    if (m_servers[index].failed) {
        index = 1 - index;
        if (m_servers[index].failed) {
            m_active = false;
            m_state = STATE_CONNECT_FAILED;
            if (m_callbacks != nullptr) {
                m_callbacks->ConnectFailedWithHSServer();
            }
            return;
        }
    }
    m_current = index;
    NewConnection();
    if (m_connection->DoProceedConnect(m_servers[index].address, m_servers[index].port)) {
        m_state = STATE_WAIT_PICTURE;
        m_active = true;
        m_deadline = Clock::now() + m_pictureWait;
    } else {
        m_servers[index].failed = true;
    }
}

void VerifyCodeModel::FailServer(const char* why)
{
    {
        Nodrik::TraceReport report(Nodrik::TraceReport::INFO, "VerifyCodeModel", why);
        report.Detail("  server: %s:%u", m_servers[m_current].address,
                      static_cast<unsigned>(m_servers[m_current].port));
    }
    m_servers[m_current].failed = true;
    m_active = false;
    NewConnection(); // closes the one that failed
    m_state = STATE_CHOOSE_SERVER;
}

void VerifyCodeModel::WaitForPicture()
{
    switch (m_connection->GetResultState()) {
    case Qv2::VerifyTransceiver::RESULT_PICTURE:
        std::memcpy(m_picture, m_connection->GetPicture(), sizeof(m_picture));
        m_codeSent = false;
        m_state = STATE_PICTURE_RECEIVED;
        return;
    case Qv2::VerifyTransceiver::RESULT_CLOSED:
    case Qv2::VerifyTransceiver::RESULT_CONNECT_FAILED:
        FailServer("Closed before the picture");
        return;
    case Qv2::VerifyTransceiver::RESULT_REFUSED:
        FailServer("Refused before the picture");
        return;
    default:
        if (Clock::now() >= m_deadline) {
            FailServer("No picture in time");
        }
        return;
    }
}

void VerifyCodeModel::WaitForResult()
{
    const std::int32_t result = m_connection->GetResultState();
    if (result == Qv2::VerifyTransceiver::RESULT_VERIFIED) {
        std::memcpy(m_resultRecord, m_connection->GetResultRecord(), sizeof(m_resultRecord));
        m_state = STATE_VERIFY_PASSED;
        return;
    }
    if (result == Qv2::VerifyTransceiver::RESULT_REFUSED) {
        m_state = STATE_VERIFY_FAILED;
        return;
    }
    // Until the code goes out the player may take his time; a connection
    // that closes meanwhile is found by RequestToVerifyPic.
    if (!m_codeSent) {
        return;
    }
    const bool closed = result == Qv2::VerifyTransceiver::RESULT_CLOSED;
    if (closed || Clock::now() >= m_deadline) {
        Nodrik::TraceReport report(Nodrik::TraceReport::INFO, "VerifyCodeModel",
                                   closed ? "Closed before the result" : "No result in time");
        m_active = false;
        NewConnection();
        m_state = STATE_VERIFY_FAILED;
    }
}

bool VerifyCodeModel::RequestToVerifyPic(const std::string& account, int code)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (m_connection->GetTransmitStatus() == QvLegacy::Transmitter::TS_CONNECTED &&
        m_connection->RequestToVerifyPic(account, code)) {
        m_codeSent = true;
        m_deadline = Clock::now() + m_resultWait;
        return true;
    }
    NewConnection();
    Reset();
    return false;
}

std::uint32_t VerifyCodeModel::GetCheckKey() const
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return Qv2::VerifyResultRecord::Read(m_resultRecord).checkKey;
}

IVerifyCodeModel::Ticket VerifyCodeModel::GetTicket() const
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    const Qv2::VerifyResultRecord record = Qv2::VerifyResultRecord::Read(m_resultRecord);
    Ticket ticket;
    ticket.result = record.result;
    std::memcpy(ticket.ticket, record.ticket.data(), sizeof(ticket.ticket));
    std::memcpy(ticket.tail, record.tail.data(), sizeof(ticket.tail));
    return ticket;
}

std::vector<std::uint8_t> VerifyCodeModel::PictureToRgba(const std::uint8_t (&picture)[PICTURE_SIZE])
{
    std::vector<std::uint8_t> rgba(std::size_t(PICTURE_WIDTH) * PICTURE_HEIGHT * 4, 0);
    for (std::size_t s = 0; s < PICTURE_SIZE; ++s) {
        const std::size_t strip = s / kStripBytes;
        const std::size_t y = (s % kStripBytes) / kStripColumns;
        const std::size_t x = kStripColumns * (kStrips - 1 - strip) + s % kStripColumns;
        std::uint8_t* pixel = &rgba[(y * PICTURE_WIDTH + x) * 4];
        const std::uint8_t shade = picture[s] == kInk ? 0 : 255;
        pixel[0] = shade;
        pixel[1] = shade;
        pixel[2] = shade;
        pixel[3] = 255;
    }
    return rgba;
}

bool VerifyCodeModel::WritePicture(const std::uint8_t (&picture)[PICTURE_SIZE], const std::string& path)
{
    const std::vector<std::uint8_t> rgba = PictureToRgba(picture);
    Engine::Image image;
    return image.InitWithRawData(rgba.data(), rgba.size(), PICTURE_WIDTH, PICTURE_HEIGHT, false) &&
           image.SaveToFile(path, true);
}

void VerifyCodeModel::ConvertVerifyCodeToImageAndWriteToFile()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    const std::string path = Engine::FileUtils::GetInstance().GetWritablePath() + kVerifyCodeFile;
    if (!WritePicture(m_picture, path)) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "ConvertVerifyCodeToImageAndWriteToFile",
                                   "Picture not written");
    }
}

} // namespace Tovera
