#include "support/DepositRun.h"

#include "Engine/JavaBridge.h"
#include "Tovera/components/Environment.h"

namespace TestSupport {

const char* const DepositRun::LIST_PATH = "/store/list";

namespace {

std::string XmlEscaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '&') {
            escaped += "&amp;";
        } else if (c == '<') {
            escaped += "&lt;";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

DepositRun::DepositRun(bool fakeJava) : m_fakeJava(fakeJava)
{
    Tovera::DepositSession hooks = Tovera::DepositSession::Defaults();
    hooks.ready = [] { return true; };
    hooks.queryLcEncode = [this](Tovera::DepositSession::LcCallback callback) {
        m_waiting.push_back(std::move(callback));
    };
    hooks.accountId = [](const std::shared_ptr<Qv2::IUserClient>&) { return 4000000000u; };
    hooks.vipLevel = [](const std::shared_ptr<Qv2::IUserClient>&) { return 3; };
    hooks.packageName = [] { return std::string("org.orvantix.test"); };
    hooks.now = [this] { return clock; };
    Tovera::DepositSession::Set(hooks);
    if (!m_fakeJava) return;
    Engine::JavaBridge::SetFake([this](const Engine::JavaCall& call) {
        Engine::JavaAnswer answer;
        if (call.methodName != "Purchase" || call.probe) return answer;
        java.push_back({call.arguments.at(0).text, call.arguments.at(1).text});
        answer.found = javaFound;
        answer.integer = javaTakes ? 1 : 0;
        return answer;
    });
}

DepositRun::~DepositRun()
{
    if (m_fakeJava) Engine::JavaBridge::SetFake(nullptr);
    Tovera::DepositSession::Set(Tovera::DepositSession::Defaults());
}

std::string DepositRun::SettingsXml(const std::map<std::string, std::string>& overrides) const
{
    std::map<std::string, std::string> tags = {
        {"androidProductArgUrl", content.server.Url(LIST_PATH) + "?vip=%d&pkg=%s&uid=%u"},
        {"androidPrizeIdList", "9001,9002"},
        {"androidBuyProductReferUrl", "https://pay.example/refer?pkg=%s&amount=%d&point=%d&prize=%s"},
        {"androidBuyProductUrl", "https://pay.example/buy?lc=%s&q=%s"},
    };
    for (const auto& entry : overrides) tags[entry.first] = entry.second;
    std::string xml = "<?xml version=\"1.0\"?>\n<Setting><production>";
    for (const auto& entry : tags) xml += "<" + entry.first + ">" + XmlEscaped(entry.second) + "</" + entry.first + ">";
    return xml + "</production></Setting>";
}

void DepositRun::Start()
{
    content.server.Route(content.SettingPath(), {WebReply{200, SettingsXml({})}});
    content.Start();
}

void DepositRun::Reload(const std::map<std::string, std::string>& overrides)
{
    content.Settings()->GetSetting()->LoadSetting(SettingsXml(overrides), "production");
}

void DepositRun::AnswerLoginCodes(const std::string& lc)
{
    std::vector<Tovera::DepositSession::LcCallback> waiting;
    waiting.swap(m_waiting);
    for (const auto& callback : waiting) callback(lc);
}

bool DepositRun::TraceMentions(const std::string& text)
{
    for (const std::string& line : content.framework.TakeTrace()) m_trace.push_back(line);
    for (const std::string& line : m_trace)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string DepositRun::ThreeProducts()
{
    return R"({"GameServerGroupNo":1,"PlatformNo":2,"TransOptionNo":3,"VIPLevel":4,"GroupID":"g","AppID":"a",)"
           R"("DATA":[)"
           R"({"CurrencyID":"TWD","Amount":100,"Point":10,"ShortName":"Small","PRIZE_ID":"P1"},)"
           R"({"CurrencyID":"TWD","NAME":"named","Amount":0.5,"Point":20,"ShortName":"Middle","PRIZE_ID":"P2"},)"
           R"({"CurrencyID":"TWD","Amount":1000000,"Point":50,"ShortName":"Large","PRIZE_ID":"P3"}]})";
}

void DepositRun::RecordResults(Tovera::DepositComp& store, std::vector<std::string>& results)
{
    store.SetCallbacks(
        [&results](bool ok, const std::vector<Qv2::ProductInfo>& products) {
            results.push_back("list " + std::string(ok ? "true " : "false ") + std::to_string(products.size()));
        },
        [&results](bool ok, std::int32_t index, const std::string& name, std::int32_t prizeType) {
            results.push_back("bought " + std::string(ok ? "true " : "false ") + std::to_string(index) + " [" + name +
                              "] " + std::to_string(prizeType));
        });
}

} // namespace TestSupport
