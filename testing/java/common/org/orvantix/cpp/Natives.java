package org.orvantix.cpp;

/**
 * Loads the app's native library as the activity does on a phone, from a class of the app's class
 * loader, so that the VM binds the natives of these classes to it. The path comes from the system
 * property "orvantix.natives".
 */
final class Natives {
    private static boolean loaded;

    private Natives() {}

    static synchronized void ensure() {
        if (loaded) return;
        String path = System.getProperty("orvantix.natives");
        if (path != null) System.load(path);
        loaded = true;
    }
}
