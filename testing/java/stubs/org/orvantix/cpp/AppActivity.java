package org.orvantix.cpp;

/**
 * An activity that lacks the static methods the native side calls: only the natives, and two methods
 * whose signatures differ from the ones asked for, which a look-up must not take.
 */
public final class AppActivity {
    static { Natives.ensure(); }

    private AppActivity() {}

    public static int getVersion() { Recorder.record("getVersion"); return 7; }
    public static void vibrate(long duration) { Recorder.record("vibrate", duration); }

    public static native void OnLowMemery();
    public static native void OnRequestMail(String text);
    public static native void LaunchAppFromURL(String url);
    public static native int GetAccountId();
    public static native void OnNotifyPictureInPictureModeChanged(boolean inPictureInPicture);
    public static native void onWindowInteractive();
}
