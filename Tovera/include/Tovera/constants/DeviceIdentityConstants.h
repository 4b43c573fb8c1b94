#pragma once

#include <string>

namespace Tovera {

// Keys of the guest device identity, in its files and in the key/value store.
const std::string IDENTITY_WEB_DEVICE_NO = "WebDeviceNo";
const std::string IDENTITY_WEB_DEVICE_NO_STRING = "WebDeviceNoString";
const std::string IDENTITY_DEVICE_ID = "deviceID";
const std::string IDENTITY_DEVICE_STORAGE_INSTALLATION_ID = "deviceStorageInstallationID";
const std::string IDENTITY_APP_STORAGE_INSTALLATION_ID = "appStorageInstallationID";
const std::string IDENTITY_WEB_DEVICE_ID = "WebDeviceID";
const std::string IDENTITY_WEB_DEVICE_STORAGE_INSTALLATION_ID = "WebDeviceStorageInstallationID";
const std::string IDENTITY_WEB_APP_STORAGE_INSTALLATION_ID = "WebAppStorageInstallationID";
const std::string IDENTITY_WEB_PREFIX = "Web_";
const std::string IDENTITY_IS_LOGIN = "Is_Login";

} // namespace Tovera
