#pragma once

#include <string>

#include "Nodrik/ThreadChecker.h"

namespace Tovera {

// Forwards the guest login of the session component to the device
// component (id 2); one per guest login.
//
//   auto guest = std::make_shared<GuestRequest>();
//   guest->RequestUserLC(false);
//   std::string lc;
//   if (guest->GetUserLC(lc)) StartLoginByLc(lc);
//
// Without a device component nothing is asked and no code ever comes.
// Main thread only.
class GuestRequest {
public:
    GuestRequest() {}
    ~GuestRequest() {}

    void RequestUserLC(bool web);
    bool GetUserLC(std::string& lc);

private:
    Nodrik::ThreadChecker m_threadChecker;
};

} // namespace Tovera
