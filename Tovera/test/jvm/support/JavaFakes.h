#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "Tovera/cross/IDeviceForJava.h"
#include "Tovera/cross/IEnvironmentForJava.h"
#include "Tovera/cross/ISessionForJava.h"
#include "support/RecordingComp.h"

namespace TestSupport {

// The configuration natives that answer a remote-settings tag, each with
// its tag.
inline const std::pair<const char*, const char*> CONFIG_TAG_NATIVES[] = {
    {"GetFacebookRegisterUrl", "facebookRegisterUrl"},
    {"GetFacebookRegisterCountUrl", "facebookRegisterCountUrl"},
    {"GetFacebookApplicationId", "FBID"},
    {"GetFacebookAuthUrl", "facebookAuthCheck"},
    {"GetPayDataUrl", "payDataUrl"},
    {"GetPurchaseTraceUrl", "LogPurchaseMoneyTrace"},
    {"GetPurchaseCheckConsumeUrl", "CheckIsComsume"},
    {"GetPurchaseCheckBlackQuotaUrl", "ProductQuotaCheckUrl"},
    {"GetAPNUrl", "androidAPNS"},
};

// Stand-ins for the components the Java bridges read: the environment (4),
// the device (2) and the session (5), each answering under its own lock as
// the real ones must. Each notes the thread of its last call.
class FakeEnvironment : public RecordingComp, public Tovera::IEnvironmentForJava {
public:
    using RecordingComp::RecordingComp;

    void Set(const std::string& name, std::map<std::string, std::string> tags = {})
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_name = name;
        m_tags = std::move(tags);
    }
    std::string GetEnvironmentName() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_name;
    }
    std::string GetTagDataForJava(const std::string& tag) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_tags.find(tag);
        return found == m_tags.end() ? std::string() : found->second;
    }

private:
    std::mutex m_mutex;
    std::string m_name = "testing";
    std::map<std::string, std::string> m_tags;
};

class FakeDevice : public RecordingComp, public Tovera::IDeviceForJava {
public:
    using RecordingComp::RecordingComp;

    void SetIp(const std::string& ip)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ip = ip;
    }
    std::string GetIp() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ip;
    }

private:
    std::mutex m_mutex;
    std::string m_ip;
};

class FakeSession : public RecordingComp, public Tovera::ISessionForJava {
public:
    using RecordingComp::RecordingComp;

    void SetFacts(const SessionFacts& facts)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_facts = facts;
    }
    std::uint32_t GetAccountIdForJava() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_facts.hasSession ? m_facts.accountId : 0;
    }
    SessionFacts GetSessionFactsForJava() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_facts;
    }
    void OnLineLoginResult(bool ok, const std::string& text, const std::string& code) override
    {
        lineThread = std::this_thread::get_id();
        Log("line-login", std::string(" ") + (ok ? "true" : "false") + " " + text + " " + code);
    }

    std::thread::id lineThread;

private:
    std::mutex m_mutex;
    SessionFacts m_facts;
};

// Adds the three stand-ins to a run's factory; the run owns them once made.
template <class Run>
void AddJavaFacingComps(Run& run)
{
    run.factory->kinds[2] = {1, [&run](int id) { return std::make_shared<FakeDevice>(id, run.log); }};
    run.factory->kinds[4] = {1, [&run](int id) { return std::make_shared<FakeEnvironment>(id, run.log); }};
    run.factory->kinds[5] = {2, [&run](int id) { return std::make_shared<FakeSession>(id, run.log); }};
}

template <class T, class Run>
std::shared_ptr<T> Made(Run& run, int id)
{
    return std::dynamic_pointer_cast<T>(run.factory->made[id]);
}

} // namespace TestSupport
