package org.orvantix.cpp;

public final class UserPictureChanger {
    static { Natives.ensure(); }

    private UserPictureChanger() {}

    public static native void picSavedCallBack(String path);
    public static native void cancelCapturePic();
    public static native void onImagePick(String path, int width, int height);
    public static native void onCancelPickImage();
}
