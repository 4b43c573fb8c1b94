#pragma once

namespace Tovera {

// An entered component that hears the platform's back key and the app going
// to the background and coming back (main thread).
class IPlatFormNotify {
public:
    virtual ~IPlatFormNotify() = default;
    virtual void OnBackClick() = 0;
    virtual void OnAppDidEnterBackgroud() = 0;
    virtual void OnAppWillEnterForeground() = 0;

protected:
    IPlatFormNotify() = default;
    IPlatFormNotify(const IPlatFormNotify&) = default;
    IPlatFormNotify& operator=(const IPlatFormNotify&) = default;
};

} // namespace Tovera
