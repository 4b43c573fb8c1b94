package org.orvantix.cpp;

import java.util.ArrayList;
import java.util.List;

/** What the native side called, one line per call: the method, then its arguments, joined by "|". */
public final class Recorder {
    private static final List<String> calls = new ArrayList<>();

    private Recorder() {}

    static synchronized void record(Object... parts) {
        StringBuilder line = new StringBuilder();
        for (int i = 0; i < parts.length; ++i) {
            if (i > 0) line.append('|');
            line.append(String.valueOf(parts[i]));
        }
        calls.add(line.toString());
    }

    /** The lines recorded since the last take, joined by new lines. */
    public static synchronized String take() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }
}
