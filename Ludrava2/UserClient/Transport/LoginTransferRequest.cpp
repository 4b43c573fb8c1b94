#include "Qv2/LoginTransferRequest.h"

#include <algorithm>
#include <cstring>

#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"

namespace QvLegacy {

namespace {

template <std::size_t N>
void AssignText(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

template <std::size_t N>
bool EndsWithinField(const char (&field)[N])
{
    return std::memchr(field, 0, N) != nullptr;
}

} // namespace

void LOGIN_TRANSFER_REQUEST::SetApplicationVersion(const std::string& text)
{
    AssignText(applicationVersion, text);
}

void LOGIN_TRANSFER_REQUEST::SetDeviceId(const std::string& text)
{
    AssignText(deviceId, text);
}

// The fields lie back to back in this order, so one writer and one reader walk them.
void LOGIN_TRANSFER_REQUEST::WriteTo(uint8_t out[kSize]) const
{
    Nodrik::MemoryWriter writer(out, kSize);
    writer.WriteUint32(loginType);
    writer.WriteUint8(verifyResult);
    writer.Write(verifyTicket, sizeof(verifyTicket));
    writer.Write(verifyTail, sizeof(verifyTail));
    writer.WriteUint16(static_cast<uint16_t>(gameId));
    writer.WriteUint16(userClientType);
    writer.WriteUint8(flag);
    writer.Write(applicationVersion, sizeof(applicationVersion));
    writer.Write(deviceId, sizeof(deviceId));
}

bool LOGIN_TRANSFER_REQUEST::ReadFrom(const uint8_t* bytes, std::size_t length)
{
    if (length < kSize) {
        return false;
    }
    LOGIN_TRANSFER_REQUEST read;
    Nodrik::MemoryReader reader(bytes, kSize);
    read.loginType = reader.ReadUint32();
    read.verifyResult = reader.ReadUint8();
    reader.Read(read.verifyTicket, sizeof(read.verifyTicket));
    reader.Read(read.verifyTail, sizeof(read.verifyTail));
    read.gameId = static_cast<int16_t>(reader.ReadUint16());
    read.userClientType = reader.ReadUint16();
    read.flag = reader.ReadUint8();
    reader.Read(read.applicationVersion, sizeof(read.applicationVersion));
    reader.Read(read.deviceId, sizeof(read.deviceId));
    // The texts are read as C strings later: each must end inside its own field.
    if (!EndsWithinField(read.applicationVersion) || !EndsWithinField(read.deviceId)) {
        return false;
    }
    *this = read;
    return true;
}

} // namespace QvLegacy
