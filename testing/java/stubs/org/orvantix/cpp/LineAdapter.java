package org.orvantix.cpp;

/** A LINE adapter without its static methods. */
public final class LineAdapter {
    static { Natives.ensure(); }

    private LineAdapter() {}

    public static native void OnStartLineLogin(boolean ok, String text, String code);
}
