#pragma once

#include "Tovera/core/CompFactory.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/core/INetObserver.h"
#include "Tovera/core/IPlatFormNotify.h"
#include "Tovera/core/IProcess.h"
#include "Tovera/core/ISessionState.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// One line per call a component receives, in call order: "start 3",
// "enter 3", "stop 3", "lua 3", "process 3", "scene-start 3 1 2",
// "scene-complete 3 2", "connected 11", "back 8", ...
struct CallLog {
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
    void Clear() { lines.clear(); }
    // The lines that begin with the prefix.
    std::vector<std::string> With(const std::string& prefix) const;
};

// A component with every mix-in the tests need; which ones it has is
// chosen by the derived classes below.
class RecordingComp : public Tovera::IComp, public Tovera::ILuaBridge {
public:
    RecordingComp(int id, std::shared_ptr<CallLog> log) : m_id(id), m_log(std::move(log)) {}

    // Answers of IsReadyToStart / IsReadyToStop; default true.
    std::function<bool()> readyToStart;
    std::function<bool()> readyToStop;

    bool IsReadyToStart() override { return readyToStart ? readyToStart() : true; }
    bool IsReadyToStop() override { return readyToStop ? readyToStop() : true; }
    void OnStart() override { Log("start"); }
    void OnEntry() override { Log("enter"); }
    void OnStop() override { Log("stop"); }
    void OnChangeSceneStart(int from, int to) override
    {
        Log("scene-start", " " + std::to_string(from) + " " + std::to_string(to));
    }
    void OnChangeSceneComplete(int scene) override { Log("scene-complete", " " + std::to_string(scene)); }
    void RegisterLua() override { Log("lua"); }

protected:
    void Log(const std::string& what, const std::string& extra = std::string())
    {
        m_log->Add(what + " " + std::to_string(m_id) + extra);
    }

    int m_id;
    std::shared_ptr<CallLog> m_log;
};

class ProcessComp : public Tovera::IProcess, public RecordingComp {
public:
    using RecordingComp::RecordingComp;
    void Process(float) override { Log("process"); }
};

class ObserverComp : public RecordingComp, public Tovera::INetObserver {
public:
    using RecordingComp::RecordingComp;
    void OnBaseConnected() override { Log("connected"); }
    void OnBaseDisconnected(int reason) override { Log("disconnected", " " + std::to_string(reason)); }
};

class NotifyComp : public RecordingComp, public Tovera::IPlatFormNotify {
public:
    using RecordingComp::RecordingComp;
    void OnBackClick() override { Log("back"); }
    void OnAppDidEnterBackgroud() override { Log("background"); }
    void OnAppWillEnterForeground() override { Log("foreground"); }
};

class SessionComp : public ProcessComp, public Tovera::ISessionState {
public:
    using ProcessComp::ProcessComp;
    bool connected = false;
    bool IsConnected() override { return connected; }
};

// A factory whose components are made by the test: kinds[id] gives the
// category and a maker; ids not listed are unknown.
class RecordingFactory : public Tovera::CompFactory {
public:
    struct Kind {
        int category;
        std::function<std::shared_ptr<RecordingComp>(int id)> make;
    };
    std::map<int, Kind> kinds;
    std::map<int, std::shared_ptr<RecordingComp>> made; // the last object made per id

    Tovera::CompCreateInfo CreateCompById(int id) override;
};

} // namespace TestSupport
