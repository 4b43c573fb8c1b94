#pragma once
// Process-wide home of the one-shot threads on which sessions released on their own
// threads wait for those threads and are deleted.
//
//   Qv2::UserClientManager::GetInstance()->AddOnceThread("UserClient[bob]::WaitToStop", work);

#include <functional>
#include <string>

#include "Nodrik/Singleton.h"
#include "Nodrik/ThreadGroup.h"

namespace Qv2 {

class UserClientManager : public Nodrik::Singleton<UserClientManager, 102> {
public:
    UserClientManager();
    ~UserClientManager();

    void AddOnceThread(const std::string& name, std::function<void()> function);

private:
    Nodrik::ThreadGroup m_threads;
};

} // namespace Qv2
