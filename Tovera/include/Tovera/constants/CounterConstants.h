#pragma once

#include <string>

namespace Tovera {

// View and event names of the analytics counter.
const std::string VIEW_PATCH = "Patch";
const std::string VIEW_LOGIN = "Login";
const std::string VIEW_LOBBY = "Lobby";
const std::string VIEW_GAME = "Game";
const std::string VIEW_TF_GAME_SERVER = "Game_TF";
const std::string VIEW_TH_GAME_SERVER = "Game_TH";
const std::string VIEW_FPK_GAME_SERVER = "Game_FPK";
const std::string VIEW_BJ_GAME_SERVER = "Game_BJ";
const std::string VIEW_SLOT_GAME_SERVER = "Game_SLOT";
const std::string EVENT_TF_GAME_LOBBY = "Game_Lobby_TF";
const std::string EVENT_TH_GAME_LOBBY = "Game_Lobby_TH";
const std::string EVENT_FPK_GAME_LOBBY = "Game_Lobby_FPK";
const std::string EVENT_BJ_GAME_LOBBY = "Game_Lobby_BJ";
const std::string EVENT_SLOT_GAME_LOBBY = "Game_Lobby_SLOT";
const std::string EVENT_MONEY_TREE = "Money_Tree_Bonus";
const std::string EVENT_RETURN_BONUS = "Return_Bonus";
const std::string EVENT_AC_GAME_LOBBY = "Game_Lobby_AC";
const std::string EVENT_AC_GAME_1_SERVER = "Game_ACGame_1";
const std::string EVENT_AC_GAME_2_SERVER = "Game_ACGame_2";

} // namespace Tovera
