#pragma once

#include <string>

namespace Tovera {

// Platform and device names, identity keys and client ids of the device
// component.
const std::string OS_UNKNOW = "UNKNOW";
const std::string OS_ANDROID = "Android";
const std::string OS_WINDOWS = "Windows";
const std::string OS_IOS = "IOS";
const std::string DEV_UNKNOW = "DevUnknow";
const std::string DEV_IPHONE = "iPhone";
const std::string DEV_IPAD = "iPad";
const std::string DEVICE_ID_KEY = "DEVICE_ID_KEY";
const std::string KEY_DEVICE_ID = "deviceID";
const std::string KEY_DEVICE_UUID = "deviceStorageInstallationID";
const std::string KEY_APP_UUID = "appStorageInstallationID";
const std::string KEY_SESSION_TOKEN = "sessionToken";
const std::string KEY_WEB_DEVICE_ID = "WebDeviceID";
const std::string KEY_WEB_DEVICE_UUID = "WebDeviceStorageInstallationID";
const std::string KEY_WEB_APP_UUID = "WebAppStorageInstallationID";
const std::string GD = "1019";
const std::string DOST_IOS = "21019";
const std::string DOST_ANDROID = "22019";
const std::string ASID_KEY = "appStorageInstallationID";
const std::string NewDeviceID_KEY = "newDeviceID";

} // namespace Tovera
