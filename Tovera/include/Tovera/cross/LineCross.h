#pragma once

#include <functional>
#include <string>

namespace Tovera {

// The LINE login and sharing of the app's Java side. The login result
// always comes back through the LineAdapter native OnStartLineLogin, which
// hands it to the main thread; there it reaches the session component
// (id 5) if that exists by then, else it is dropped. The callback argument
// of StartLineLogin is not kept. Main thread.
class LineCross {
public:
    typedef std::function<void(bool ok, const std::string& text, const std::string& code)> LoginCallback;

    static const char* const JAVA_CLASS; // "org/orvantix/cpp/LineAdapter"

    static void ShareMsg(const std::string& a, const std::string& b);
    // True when the Java method was found and called.
    static bool StartLineLogin(const std::string& channelId, const LoginCallback& callback);

    LineCross() = delete;
};

// The main-thread half of the LINE login result.
class LineLoginResultTask {
public:
    LineLoginResultTask(bool ok, std::string text, std::string code)
        : m_ok(ok), m_text(std::move(text)), m_code(std::move(code))
    {
    }
    void operator()() const;

private:
    bool m_ok;
    std::string m_text;
    std::string m_code;
};

} // namespace Tovera
