package org.orvantix.cpp;

public final class AppsFlyerManager {
    private static Object[] dataInfo;

    private AppsFlyerManager() {}

    /** What getDataInfo answers: 0 null, 1 the pairs b/2, a/1, b/3, 2 elements of every broken shape. */
    public static void setDataInfoCase(int kind) {
        switch (kind) {
            case 1:
                dataInfo = new Object[] {new String[] {"b", "2"}, new String[] {"a", "1"}, new String[] {"b", "3"}};
                break;
            case 2:
                dataInfo = new Object[] {null, new String[] {"short"}, new Object[] {"k", null}, "no array",
                                         new Integer[] {1, 2}, new String[] {"c", "\uD83D\uDE00"}};
                break;
            default:
                dataInfo = null;
        }
    }

    public static void SetCurrencyCode(String code) { Recorder.record("AF.SetCurrencyCode", code); }
    public static void SendEvent(String name, String value) { Recorder.record("AF.SendEvent", name, value); }
    public static void SendUserId(String id) { Recorder.record("AF.SendUserId", id); }

    public static void SendPurchaseEvent(String a, String b, String c) {
        Recorder.record("AF.SendPurchaseEvent", a, b, c);
    }

    public static String getAppsFlyerUID() { Recorder.record("AF.getAppsFlyerUID"); return "af-uid"; }
    public static Object[] getDataInfo() { Recorder.record("AF.getDataInfo"); return dataInfo; }
}
