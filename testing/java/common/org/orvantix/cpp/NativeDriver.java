package org.orvantix.cpp;

import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;

/**
 * Calls the natives the way the Java side does: from a java.lang.Thread of its own. Each call runs on a
 * new thread that is joined before the call returns; the answer is the native's result as text ("" for
 * void natives, "<null>" for a null string).
 */
public final class NativeDriver {
    private NativeDriver() {}

    public static String run(String what, String a, String b, int i, int j, boolean z) throws Exception {
        AtomicReference<String> answer = new AtomicReference<>("");
        AtomicReference<Throwable> failure = new AtomicReference<>();
        Thread thread = new Thread(() -> {
            try {
                answer.set(call(what, a, b, i, j, z));
            } catch (Throwable t) {
                failure.set(t);
            }
        }, "native-driver");
        thread.start();
        thread.join();
        if (failure.get() != null) return "<failed " + failure.get() + ">";
        return answer.get();
    }

    private static String text(String value) {
        return value == null ? "<null>" : value;
    }

    private static String call(String what, String a, String b, int i, int j, boolean z) {
        switch (what) {
            case "OnLowMemery": AppActivity.OnLowMemery(); return "";
            case "OnRequestMail": AppActivity.OnRequestMail(a); return "";
            case "OnRequestMailNull": AppActivity.OnRequestMail(null); return "";
            case "LaunchAppFromURL": AppActivity.LaunchAppFromURL(a); return "";
            case "GetAccountId": return Long.toString(Integer.toUnsignedLong(AppActivity.GetAccountId()));
            case "OnNotifyPictureInPictureModeChanged": AppActivity.OnNotifyPictureInPictureModeChanged(z); return "";
            case "onWindowInteractive": AppActivity.onWindowInteractive(); return "";
            case "picSavedCallBack": UserPictureChanger.picSavedCallBack(a); return "";
            case "cancelCapturePic": UserPictureChanger.cancelCapturePic(); return "";
            case "onImagePick": UserPictureChanger.onImagePick(a, i, j); return "";
            case "onCancelPickImage": UserPictureChanger.onCancelPickImage(); return "";
            case "OnFBLoginResult": FacebookAdapter.OnFBLoginResult(z, a, b); return "";
            case "OnFBInviteFriendSuccess": FacebookAdapter.OnFBInviteFriendSuccess(i); return "";
            case "OnFBPostResult": FacebookAdapter.OnFBPostResult(z); return "";
            case "OnStartLineLogin": LineAdapter.OnStartLineLogin(z, a, b); return "";
            case "PurchaseResponse": PurchaseAdapter.PurchaseResponse(z, a); return "";
            case "PurchaseResponseNull": PurchaseAdapter.PurchaseResponse(z, null); return "";
            case "WebViewClosed": PurchaseAdapter.WebViewClosed(); return "";
            case "CancelRegister": PurchaseAdapter.CancelRegister(); return "";
            case "SuccessRegister": PurchaseAdapter.SuccessRegister(a); return "";
            case "GetIpFromWebService": return text(ConfigAdapter.GetIpFromWebService());
            case "GetBoolByKey": return Boolean.toString(ConfigAdapter.GetBoolByKey(a));
            case "GetSystemEnvironment": return Integer.toString(ConfigAdapter.GetSystemEnvironment());
            case "GetFacebookRegisterUrl": return text(ConfigAdapter.GetFacebookRegisterUrl());
            case "GetFacebookRegisterCountUrl": return text(ConfigAdapter.GetFacebookRegisterCountUrl());
            case "GetFacebookApplicationId": return text(ConfigAdapter.GetFacebookApplicationId());
            case "GetFacebookAuthUrl": return text(ConfigAdapter.GetFacebookAuthUrl());
            case "GetPayDataUrl": return text(ConfigAdapter.GetPayDataUrl());
            case "GetPurchaseTraceUrl": return text(ConfigAdapter.GetPurchaseTraceUrl());
            case "GetPurchaseCheckConsumeUrl": return text(ConfigAdapter.GetPurchaseCheckConsumeUrl());
            case "GetPurchaseCheckBlackQuotaUrl": return text(ConfigAdapter.GetPurchaseCheckBlackQuotaUrl());
            case "GetAPNUrl": return text(ConfigAdapter.GetAPNUrl());
            case "GetNickname": return text(ConfigAdapter.GetNickname());
            case "GetUserName": return text(ConfigAdapter.GetUserName());
            case "ConfigGetAccountId": return text(ConfigAdapter.GetAccountId());
            default: throw new IllegalArgumentException(what);
        }
    }

    /**
     * The friends native with arrays the native side cannot make itself: 0 two empty arrays, 1 three
     * names and two addresses, 2 a null names array, 3 a null element among the names, 4 a null address
     * array.
     */
    public static void friends(int kind) throws Exception {
        String[] names;
        String[] urls;
        switch (kind) {
            case 0: names = new String[0]; urls = new String[0]; break;
            case 1: names = new String[] {"ann", "bo", "cy"}; urls = new String[] {"u1", "u2"}; break;
            case 2: names = null; urls = new String[] {"u1"}; break;
            case 3: names = new String[] {"ann", null, "cy"}; urls = new String[] {"u1", "u2", "u3"}; break;
            default: names = new String[] {"ann"}; urls = null; break;
        }
        Thread thread = new Thread(() -> FacebookAdapter.OnFBGetFriendsResult(names, urls), "native-driver");
        thread.start();
        thread.join();
    }

    private static volatile boolean looping;
    private static Thread loopThread;
    private static final Set<String> loopAnswers = new TreeSet<>();
    private static final AtomicInteger loopCalls = new AtomicInteger();

    /**
     * Starts one java.lang.Thread that calls the natives named in the comma-separated list, in turn,
     * until stopLoop; meanwhile the native side changes what they read.
     */
    public static void startLoop(String whats) {
        String[] names = whats.split(",");
        synchronized (loopAnswers) {
            loopAnswers.clear();
        }
        loopCalls.set(0);
        looping = true;
        loopThread = new Thread(() -> {
            while (looping) {
                for (String what : names) {
                    String answer;
                    try {
                        answer = call(what, "", "", 0, 0, false);
                    } catch (Throwable t) {
                        answer = "<failed " + t + ">";
                    }
                    synchronized (loopAnswers) {
                        loopAnswers.add(what + "=" + answer);
                    }
                }
                loopCalls.incrementAndGet();
            }
        }, "native-loop");
        loopThread.start();
    }

    /** How many rounds the loop has made since it started. */
    public static int loopRounds() {
        return loopCalls.get();
    }

    /** Stops the loop; the distinct answers it saw, sorted, one a line. */
    public static String stopLoop() throws Exception {
        looping = false;
        if (loopThread != null) loopThread.join();
        loopThread = null;
        synchronized (loopAnswers) {
            return String.join("\n", loopAnswers);
        }
    }

    /** How many threads the VM knows right now. */
    public static int threadCount() {
        return Thread.getAllStackTraces().size();
    }
}
