package org.orvantix.cpp;

public final class FacebookAdapter {
    static { Natives.ensure(); }

    private FacebookAdapter() {}

    public static native void OnFBLoginResult(boolean ok, String message, String code);
    public static native void OnFBInviteFriendSuccess(int count);
    public static native void OnFBPostResult(boolean ok);
    public static native void OnFBGetFriendsResult(String[] names, String[] pictureUrls);
}
