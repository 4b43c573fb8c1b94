#pragma once

#include <string>

namespace Tovera {

// Names private to single components, kept in one place so that each
// component includes what it uses.

// AvatarLoader
const std::string AVATAR_FOLDER = "avatar/";
const std::string AVATAR_MASK_PICTURE = "photo_mask.png";
const std::string AVATAR_DATABASE = "AvatarLoader";
const std::string AVATAR_TABLE = "AvatarRecoreTable";

// DeviceCross: the identity files.
const std::string DEVICE_UNIQUE_ID_FILE = "DeviceUniqueID.json";
const std::string WEB_DEVICE_UNIQUE_ID_FILE = "WebDeviceUniqueID.json";
const std::string USER_DATA_FILE = "UserData.json";

// FinanceComp
const std::string FINANCE_HANDLER_NAME = "FinanceClient";
const std::string FINANCE_PRIZE_CODE = "00060005";
const std::string FINANCE_ON_ATTAIN_TOTAL_MONEY = "OnAttainTotalMoney";

// GameComp: Lua callbacks.
const std::string GAME_ON_JOINED = "OnJoined";
const std::string GAME_ON_JOIN_FAILED = "OnJoinFailed";
const std::string GAME_ON_LEFT = "OnLeft";
const std::string GAME_ON_CURRENCY_EXCHANGE = "OnCurrencyExchange";

// NetComp: key/value store keys.
const std::string NET_KEY_LAST_LOGIN_TYPE = "LAST_LOGIN_TYPE";
const std::string NET_KEY_LOGIN_ACCOUNT = "LOGIN_ACCOUNT";
const std::string NET_KEY_LOGIN_PASSWORD = "LOGIN_PASSWORD";
const std::string NET_KEY_BASE64_ENCODE = "Base64Encode";
// NetComp: login-type names kept under "LAST_LOGIN_TYPE".
const std::string NET_LOGIN_TYPE_LUDRAVA = "ludrava";
const std::string NET_LOGIN_TYPE_FACEBOOK = "facebook";
const std::string NET_LOGIN_TYPE_GUEST = "guest";
const std::string NET_LOGIN_TYPE_YAHOO = "yahoo";
const std::string NET_LOGIN_TYPE_LINE = "line";
const std::string NET_LOGIN_TYPE_WECHAT = "wechat";
const std::string NET_LOGIN_TYPE_APPLE = "apple";
// NetComp: Lua callbacks.
const std::string NET_ON_CONNECTED = "OnConnected";
const std::string NET_ON_CONNECT_FAILED = "OnConnectFailed";
const std::string NET_ON_ACCESS_DENIED = "OnAccessDenied";
const std::string NET_ON_FACEBOOK_LOGIN_ERROR = "OnFacebookLoginError";
const std::string NET_ON_LINE_LOGIN_ERROR = "OnLineLoginError";
const std::string NET_ON_YAHOO_LOGIN_START = "OnYahooLoginStart";
const std::string NET_ON_FB_GET_FRIENDS_RESULT = "OnFBGetFriendsResult";
const std::string NET_ON_FB_INVITE_FRIENDS_RESULT = "OnFBInviteFriendsResult";
const std::string NET_ON_FB_POST_WALL_RESULT = "OnFBPostWallResult";
const std::string NET_ON_WECHAT_LOGIN_ERROR = "OnWeChatLoginError";
const std::string NET_ON_APPLE_LOGIN_ERROR = "OnAppleLoginError";
// NetComp: the verify-code picture.
const std::string NET_VERIFY_CODE_PICTURE = "verifyCode.png";

// DepositComp: Lua callbacks.
const std::string DEPOSIT_ON_QUOTA_CHECK_RESULT = "OnQuotaCheckResult";
const std::string DEPOSIT_ON_PRODUCT_LIST = "OnProductList";
const std::string DEPOSIT_ON_PURCHASE_RESULT = "OnPurchaseResult";

} // namespace Tovera
