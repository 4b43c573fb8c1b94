#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Tovera/components/DepositComp.h"
#include "Tovera/components/DepositSession.h"
#include "support/ContentRun.h"

namespace TestSupport {

// The store's neighbours for a test: the content run with the store's
// settings, a session stand-in (account 4000000000, VIP level 3, package
// "org.orvantix.test") whose login codes the test hands out, a clock the
// test sets, and a fake Java side that records Purchase calls.
//
//   DepositRun store;  store.Start();
//   model->BuyProduct(product, "", 7);   store.AnswerLoginCodes("lc");
//   store.java[0].url
class DepositRun {
public:
    static const char* const LIST_PATH; // "/store/list"

    struct PurchaseCall {
        std::string url;
        std::string data;
    };

    // fakeJava false: the process's real VM answers the Java calls.
    explicit DepositRun(bool fakeJava = true);
    ~DepositRun();

    // Serves the settings and starts the framework.
    void Start();
    // Replaces the store's settings tags in force, the others kept.
    void Reload(const std::map<std::string, std::string>& overrides);
    // Answers every waiting login-code query, in the order asked.
    void AnswerLoginCodes(const std::string& lc);
    size_t WaitingLoginCodes() const { return m_waiting.size(); }
    bool TraceMentions(const std::string& text);

    // A reply with three products; the second has both "CurrencyID" and "NAME".
    static std::string ThreeProducts();
    // The store's results as lines: "list true 3", "bought true 1 [Small] 2".
    static void RecordResults(Tovera::DepositComp& store, std::vector<std::string>& results);

    ContentRun content;
    std::int64_t clock = 1000000;
    std::vector<PurchaseCall> java;
    bool javaFound = true;
    bool javaTakes = true;

private:
    std::string SettingsXml(const std::map<std::string, std::string>& overrides) const;

    std::vector<Tovera::DepositSession::LcCallback> m_waiting;
    std::vector<std::string> m_trace;
    bool m_fakeJava;
};

} // namespace TestSupport
