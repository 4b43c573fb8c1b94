#pragma once

#include <string>

namespace Tovera {

// Names used by the prize auto-claim component.
const std::string PRIZE_EXCHANGE_ONLINE_EVENT = "ExchangeOnlineEvent";
const std::string PRIZE_HAVE_NOT_YET_ITEM = "HaveNotYetItem";
const std::string PRIZE_NO_NOT_YET_ITEM = "NoNotYetItem";
const std::string PRIZE_LISTENER_TIME_OUT = "ListenerTimeOut";
// "Automatic claim" in Chinese, as Big5 bytes.
const std::string PRIZE_AUTO_CLAIM_TEXT = "\xA6\xDB\xB0\xCA\xBB\xE2\xA8\xFA";

} // namespace Tovera
