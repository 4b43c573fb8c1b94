package org.orvantix.cpp;

import java.util.HashMap;
import java.util.Map;

/** A stand-in for the app's activity: every static method records its call and answers a fixed value. */
public final class AppActivity {
    static { Natives.ensure(); }

    private static String clipboard = "";
    private static final Map<String, String> deviceStorage = new HashMap<>();
    private static boolean answerLoginInline;

    private AppActivity() {}

    /** When set, startFacebookLogin delivers a login result before it returns. */
    public static void setAnswerLoginInline(boolean inline) { answerLoginInline = inline; }

    private static boolean purchaseTaken = true;

    /** What Purchase answers: whether the page was taken. */
    public static synchronized void setPurchaseTaken(boolean taken) { purchaseTaken = taken; }

    public static synchronized boolean Purchase(String url, String data) {
        Recorder.record("Purchase", url, data);
        return purchaseTaken;
    }

    public static String getVersion() { Recorder.record("getVersion"); return "1.0.7"; }
    public static String getMacAddress() { Recorder.record("getMacAddress"); return "02:00:00:00:00:00"; }
    public static String getPackageString() { Recorder.record("getPackageString"); return "org.orvantix.test"; }
    public static String getOSVersion() { Recorder.record("getOSVersion"); return "13"; }
    public static String getDeviceModel() { Recorder.record("getDeviceModel"); return "Pixel 7"; }
    public static String getFCMtoken() { Recorder.record("getFCMtoken"); return "fcm-token"; }
    public static void RegisterFCMTopic() { Recorder.record("RegisterFCMTopic"); }
    public static void Share() { Recorder.record("Share"); }

    public static void ShareThree(String a, String b, String c, Boolean d) {
        Recorder.record("ShareThree", a, b, c, d == null ? "<null>" : "Boolean:" + d);
    }

    public static boolean CheckAppIsInstalled(String app) {
        Recorder.record("CheckAppIsInstalled", app);
        return "jp.naver.line.android".equals(app);
    }

    public static void LaunchApp(String a, String b, String c) { Recorder.record("LaunchApp", a, b, c); }
    public static void RequestMail() { Recorder.record("RequestMail"); }

    public static synchronized void SetClipBoardString(String text) {
        Recorder.record("SetClipBoardString", text);
        clipboard = text;
    }

    public static synchronized boolean CopyToClipboard(String text) {
        Recorder.record("CopyToClipboard", text);
        clipboard = text;
        return true;
    }

    public static synchronized String GetStringFromClipboard() {
        Recorder.record("GetStringFromClipboard");
        return clipboard;
    }

    public static void EnterPipMode() { Recorder.record("EnterPipMode"); }
    public static void SetOrientation(int orientation) { Recorder.record("SetOrientation", orientation); }
    public static String GetAdvertisingId() { Recorder.record("GetAdvertisingId"); return "ad-id"; }

    public static synchronized String GetFileFromDeviceStorage(String name) {
        Recorder.record("GetFileFromDeviceStorage", name);
        return deviceStorage.get(name);
    }

    public static synchronized void SaveFileDeviceStorage(String name, String content) {
        Recorder.record("SaveFileDeviceStorage", name, content);
        deviceStorage.put(name, content);
    }

    private static String appPath = "/data/app/";

    /** Where GetAppPath points (a test's writable folder); and a fresh device storage. */
    public static synchronized void setAppPath(String path) { appPath = path; }
    public static synchronized void clearDeviceStorage() { deviceStorage.clear(); }

    public static synchronized String GetAppPath() { Recorder.record("GetAppPath"); return appPath; }
    public static String GetDevicePath() { Recorder.record("GetDevicePath"); return "/sdcard/"; }

    public static void AddNoticfy(String title, String text, int a, int b, int c) {
        Recorder.record("AddNoticfy", title, text, a, b, c);
    }

    public static void CancelNotify(int id) { Recorder.record("CancelNotify", id); }
    public static void vibrate(int duration) { Recorder.record("vibrate", duration); }
    public static void OnConnected(String lc) { Recorder.record("OnConnected", lc); }
    public static void OnDisconnected() { Recorder.record("OnDisconnected"); }
    public static boolean IsNetworkConnected() { Recorder.record("IsNetworkConnected"); return false; }
    public static void PickAndClipImage(int width, int height) { Recorder.record("PickAndClipImage", width, height); }
    public static void PickImageFromGallery() { Recorder.record("PickImageFromGallery"); }

    public static void startFacebookLogin() {
        Recorder.record("startFacebookLogin");
        if (answerLoginInline) FacebookAdapter.OnFBLoginResult(true, "inline", "0");
    }

    public static int getFacebookLoginState() { Recorder.record("getFacebookLoginState"); return 1; }
    public static String getFacebookAccessToken() { Recorder.record("getFacebookAccessToken"); return "token"; }
    public static String getFacebookUserName() { Recorder.record("getFacebookUserName"); return "Ann \uD83D\uDE00"; }
    public static String getUserId() { Recorder.record("getUserId"); return "fb-42"; }

    public static void SendFBPurchaseEvent(String a, String b, String c, float value) {
        Recorder.record("SendFBPurchaseEvent", a, b, c, value);
    }

    public static void SendFBEvent(String name, float value) { Recorder.record("SendFBEvent", name, value); }
    public static void OpenFBPage(String page) { Recorder.record("OpenFBPage", page); }
    public static void FacebookGetFriends() { Recorder.record("FacebookGetFriends"); }

    public static void SendFBInviteFriends(String[] ids, int count) {
        Recorder.record("SendFBInviteFriends", ids == null ? "<null>" : "[" + String.join(",", ids) + "]", count);
    }

    public static void PostToFBWall(String a, String b, String c, String d, String e) {
        Recorder.record("PostToFBWall", a, b, c, d, e);
    }

    public static void SharePicToFBWall(String a, String b) { Recorder.record("SharePicToFBWall", a, b); }

    public static void SendGoogleAnalyticsViewTracker(String view) { Recorder.record("SendGoogleAnalyticsViewTracker", view); }

    public static void SendGoogleAnalyticsEventTracker(String a, String b, String c, int value) {
        Recorder.record("SendGoogleAnalyticsEventTracker", a, b, c, value);
    }

    public static void SetGoogleAnalyticsUserID(int id) { Recorder.record("SetGoogleAnalyticsUserID", id); }

    public static native void OnLowMemery();
    public static native void OnRequestMail(String text);
    public static native void LaunchAppFromURL(String url);
    public static native int GetAccountId();
    public static native void OnNotifyPictureInPictureModeChanged(boolean inPictureInPicture);
    public static native void onWindowInteractive();
}
