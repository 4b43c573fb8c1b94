package org.orvantix.cpp;

public final class ConfigAdapter {
    static { Natives.ensure(); }

    private ConfigAdapter() {}

    public static native String GetIpFromWebService();
    public static native boolean GetBoolByKey(String key);
    public static native int GetSystemEnvironment();
    public static native String GetFacebookRegisterUrl();
    public static native String GetFacebookRegisterCountUrl();
    public static native String GetFacebookApplicationId();
    public static native String GetFacebookAuthUrl();
    public static native String GetPayDataUrl();
    public static native String GetPurchaseTraceUrl();
    public static native String GetPurchaseCheckConsumeUrl();
    public static native String GetPurchaseCheckBlackQuotaUrl();
    public static native String GetAPNUrl();
    public static native String GetNickname();
    public static native String GetUserName();
    public static native String GetAccountId();
}
