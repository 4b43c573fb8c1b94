package org.orvantix.cpp;

public final class FireBaseAdapter {
    private FireBaseAdapter() {}

    public static void SetCurrencyCode(String code) { Recorder.record("FB.SetCurrencyCode", code); }
    public static void SendEvent(String name, String value) { Recorder.record("FB.SendEvent", name, value); }
    public static void SetUserId(String id) { Recorder.record("FB.SetUserId", id); }

    public static void SendPurchaseEvent(String a, String b, String c) {
        Recorder.record("FB.SendPurchaseEvent", a, b, c);
    }
}
