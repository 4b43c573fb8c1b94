package org.orvantix.cpp;

public final class LineAdapter {
    static { Natives.ensure(); }

    private LineAdapter() {}

    public static void StartLineLogin(String channelId) { Recorder.record("StartLineLogin", channelId); }
    public static void ShareMsg(String a, String b) { Recorder.record("ShareMsg", a, b); }

    public static native void OnStartLineLogin(boolean ok, String text, String code);
}
