#pragma once

#include <map>
#include <string>
#include <vector>

#include "Tovera/constants/CounterConstants.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"

namespace Tovera {

// Component 9: counts named views and events for the scripts, each name
// once per counter object, and only in the production environment.
//
//   local counter = Tovera.Counter()   -- a fresh counter owned by Lua
//   counter:SendCounter("Lobby")
//
// Nothing is sent anywhere yet; the counted names stay with the object.
// Main thread.
class Counter : public IComp, public ILuaBridge {
public:
    static const std::string& VIEW_PATCH;
    static const std::string& VIEW_LOGIN;
    static const std::string& VIEW_LOBBY;
    static const std::string& VIEW_GAME;
    static const std::string& VIEW_TF_GAME_SERVER;
    static const std::string& VIEW_TH_GAME_SERVER;
    static const std::string& VIEW_FPK_GAME_SERVER;
    static const std::string& VIEW_BJ_GAME_SERVER;
    static const std::string& VIEW_SLOT_GAME_SERVER;
    static const std::string& EVENT_TF_GAME_LOBBY;
    static const std::string& EVENT_TH_GAME_LOBBY;
    static const std::string& EVENT_FPK_GAME_LOBBY;
    static const std::string& EVENT_BJ_GAME_LOBBY;
    static const std::string& EVENT_SLOT_GAME_LOBBY;
    static const std::string& EVENT_MONEY_TREE;
    static const std::string& EVENT_RETURN_BONUS;
    static const std::string& EVENT_AC_GAME_LOBBY;
    static const std::string& EVENT_AC_GAME_1_SERVER;
    static const std::string& EVENT_AC_GAME_2_SERVER;

    Counter() = default;
    ~Counter() override = default;

    bool IsReadyToStart() override { return true; }
    void OnStart() override {}
    void OnEntry() override {}
    bool IsReadyToStop() override { return true; }
    void OnStop() override {}

    void RegisterLua() override;

    void SendCounter(const std::string& name);
    void SendEvent(const std::string&, const std::string&, const std::string&, int) {}

    // The names counted, in the order each was first counted.
    const std::vector<std::string>& GetCountedNames() const { return m_names; }

private:
    std::vector<std::string> m_names;
    std::map<std::string, bool> m_counted;
};

} // namespace Tovera
