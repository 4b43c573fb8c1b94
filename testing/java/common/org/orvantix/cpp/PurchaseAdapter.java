package org.orvantix.cpp;

/** The payment page's reports to the native store. */
public final class PurchaseAdapter {
    static { Natives.ensure(); }

    private PurchaseAdapter() {}

    public static native void PurchaseResponse(boolean ok, String data);
    public static native void WebViewClosed();
    public static native void CancelRegister();
    public static native void SuccessRegister(String text);
}
