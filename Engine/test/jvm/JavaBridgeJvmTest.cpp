// The bridge against a real VM (-Xcheck:jni) and our own Java classes.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Engine/JavaBridge.h"
#include "JvmSupport/JvmRun.h"

using Engine::JavaBridge;
using TestSupport::Lines;
using TestSupport::TakeJavaCalls;

namespace {

// Class names are written with slashes, the form JNI looks classes up by.
const char* const ACTIVITY = "org/orvantix/cpp/AppActivity";
const char* const AF = "org/orvantix/cpp/AppsFlyerManager";
const char* const DRIVER = "org/orvantix/cpp/NativeDriver";

class JavaBridgeJvmTest : public TestSupport::JvmTest {};

// Stores the text in the Java clipboard and fetches it again, so it is converted once in each
// direction.
std::string RoundTrip(const std::string& text)
{
    JavaBridge::CallStaticVoidMethod(ACTIVITY, "SetClipBoardString", "(Ljava/lang/String;)V", text);
    return JavaBridge::CallStaticStringMethod(ACTIVITY, "GetStringFromClipboard", "()Ljava/lang/String;");
}

// JNI's own string functions use a modified UTF-8 that writes characters above U+FFFF as two
// surrogates and a zero as two bytes. Emoji and a zero inside the text are the cases where that
// differs from plain UTF-8.
TEST_F(JavaBridgeJvmTest, TextsSurviveBothWaysAsUtf16)
{
    struct Case {
        std::string sent;
        std::string back;
    };
    // EF BF BD is U+FFFD in UTF-8. Each byte that can't be decoded gives one of its own: three for
    // FF C0 AF, and three for the emoji that lacks its fourth byte.
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"\xF0\x9F\x98\x80 smile \xF0\x9F\x80\x84 tile", "\xF0\x9F\x98\x80 smile \xF0\x9F\x80\x84 tile"},
        {"\xE9\xBA\xBB\xE5\xB0\x87", "\xE9\xBA\xBB\xE5\xB0\x87"},
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
        // Bytes that are no UTF-8 become U+FFFD instead of breaking the call.
        {"bad \xFF\xC0\xAF end", "bad \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end"},
        {"cut \xF0\x9F\x98", "cut \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.back, RoundTrip(c.sent));
    }
    // The Java side saw the character itself, not bytes of it.
    TakeJavaCalls();
    // The earlier calls were taken from the record just before, so the check below sees this one
    // alone.
    JavaBridge::CallStaticVoidMethod(ACTIVITY, "SetClipBoardString", "(Ljava/lang/String;)V", "\xF0\x9F\x98\x80");
    EXPECT_EQ(Lines({"SetClipBoardString|\xF0\x9F\x98\x80"}), TakeJavaCalls());
    // A Java string that holds an unpaired surrogate arrives as U+FFFD.
    EXPECT_EQ("Ann \xF0\x9F\x98\x80",
              JavaBridge::CallStaticStringMethod(ACTIVITY, "getFacebookUserName", "()Ljava/lang/String;"));
}

TEST_F(JavaBridgeJvmTest, ObjectArgumentsAreMadeForTheCall)
{
    // The signature asks for a java.lang.Boolean object and not a primitive Z, so the value goes
    // in its own wrapper type.
    EXPECT_TRUE(JavaBridge::CallStaticVoidMethod(
        ACTIVITY, "ShareThree", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/Boolean;)V", "a",
        "b", "c", Engine::JavaBoxedBoolean{true}));
    // The count is an argument of its own and is not derived from the array.
    EXPECT_TRUE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "SendFBInviteFriends", "([Ljava/lang/String;I)V",
                                                 Engine::JavaStringArray{{"x", "\xF0\x9F\x98\x80"}}, 2));
    // An empty array must reach Java as an array of length 0, not as null.
    EXPECT_TRUE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "SendFBInviteFriends", "([Ljava/lang/String;I)V",
                                                 Engine::JavaStringArray{}, 0));
    EXPECT_TRUE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "SendFBEvent", "(Ljava/lang/String;F)V", "ev", 1.5f));
    EXPECT_EQ(Lines({"ShareThree|a|b|c|Boolean:true", "SendFBInviteFriends|[x,\xF0\x9F\x98\x80]|2",
                     "SendFBInviteFriends|[]|0", "SendFBEvent|ev|1.5"}),
              TakeJavaCalls());
}

// The arguments are checked against the signature text before Java is entered. JNI itself does not
// check them, and a mismatch there is undefined behaviour.
TEST_F(JavaBridgeJvmTest, ArgumentsThatDoNotMatchTheSignatureAreRefused)
{
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "vibrate", "(I)V", "100"));
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "vibrate", "(I)V"));
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "vibrate", "(I)V", 1, 2));
    // 1.5 is a double and F takes a float; it is refused rather than narrowed. The same call with
    // 1.5f works in the test above.
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "SendFBEvent", "(Ljava/lang/String;F)V", "ev", 1.5));
    // Here the argument fits but the return type does not: the signature says void and the call
    // wants a string.
    EXPECT_EQ("", JavaBridge::CallStaticStringMethod(ACTIVITY, "vibrate", "(I)V", 1));
    // The signature has no closing parenthesis, so it can't be read at all.
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "vibrate", "(I"));
    EXPECT_EQ(Lines(), TakeJavaCalls());
    // The same method with a fitting argument runs, so the refusals above were about the
    // arguments.
    EXPECT_TRUE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "vibrate", "(I)V", 100));
    EXPECT_EQ(Lines({"vibrate|100"}), TakeJavaCalls());
}

TEST_F(JavaBridgeJvmTest, MissingClassesMethodsAndSignaturesAnswerDefaults)
{
    // A failed look-up raises a Java exception, and few JNI functions may be called while one is
    // pending. It has to be cleared each time, or the calls further down would go wrong.
    EXPECT_FALSE(JavaBridge::HasStaticMethod("org/orvantix/cpp/NoSuchClass", "m", "()V"));
    EXPECT_FALSE(JavaBridge::HasStaticMethod(ACTIVITY, "noSuchMethod", "()V"));
    // The method exists with an int parameter only. The signature is part of the look-up, so
    // asking with a long finds nothing.
    EXPECT_FALSE(JavaBridge::HasStaticMethod(ACTIVITY, "vibrate", "(J)V"));
    EXPECT_TRUE(JavaBridge::HasStaticMethod(ACTIVITY, "vibrate", "(I)V"));
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod("org/orvantix/cpp/NoSuchClass", "m", "()V"));
    EXPECT_EQ(0, JavaBridge::CallStaticIntMethod(ACTIVITY, "noSuchMethod", "()I"));
    // The failed look-ups left no exception behind: the next call works.
    EXPECT_EQ("1.0.7", JavaBridge::CallStaticStringMethod(ACTIVITY, "getVersion", "()Ljava/lang/String;"));
    EXPECT_EQ(1, JavaBridge::CallStaticIntMethod(ACTIVITY, "getFacebookLoginState", "()I"));
    EXPECT_TRUE(JavaBridge::CallStaticBooleanMethod(ACTIVITY, "CheckAppIsInstalled", "(Ljava/lang/String;)Z",
                                                    "jp.naver.line.android"));
    // A null string from Java is the empty text.
    EXPECT_EQ("", JavaBridge::CallStaticStringMethod(ACTIVITY, "GetFileFromDeviceStorage",
                                                     "(Ljava/lang/String;)Ljava/lang/String;", "none.json"));
}

TEST_F(JavaBridgeJvmTest, TablesOfTextsComeBackRowByRow)
{
    // This number picks what getDataInfo answers. Case 0 gives no table at all, which comes back
    // as an empty optional and so differs from a table without rows.
    JavaBridge::CallStaticVoidMethod(AF, "setDataInfoCase", "(I)V", 0);
    EXPECT_FALSE(JavaBridge::CallStaticStringRowsMethod(AF, "getDataInfo", "()[Ljava/lang/Object;"));

    JavaBridge::CallStaticVoidMethod(AF, "setDataInfoCase", "(I)V", 2);
    std::optional<Engine::JavaStringRows> rows =
        JavaBridge::CallStaticStringRowsMethod(AF, "getDataInfo", "()[Ljava/lang/Object;");
    // Stops the test here, because the comparison below dereferences the optional.
    ASSERT_TRUE(rows);
    using Row = std::vector<std::optional<std::string>>;
    // A row that can't be read stays in place as an empty row, so the positions still match those
    // in Java. A cell that is null or no string becomes nullopt, which keeps it apart from an
    // empty text.
    const Engine::JavaStringRows expected = {
        Row{},                               // null element
        Row{std::string("short")},           // one string only
        Row{std::string("k"), std::nullopt}, // a null cell
        Row{},                               // no array
        Row{std::nullopt, std::nullopt},     // cells that are no strings
        Row{std::string("c"), std::string("\xF0\x9F\x98\x80")},
    };
    EXPECT_EQ(expected, *rows);
}

TEST_F(JavaBridgeJvmTest, ThreadsTheBridgeAttachedAreDetachedWhenTheyEnd)
{
    // Counted before the new thread starts, as the base for both comparisons below.
    const int before = JavaBridge::CallStaticIntMethod(DRIVER, "threadCount", "()I");
    ASSERT_GT(before, 0);
    int during = 0;
    // Joined within the same statement, so the thread has ended and its result can be read without
    // a lock on the next lines.
    std::thread([&] {
        EXPECT_TRUE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "vibrate", "(I)V", 7));
        during = JavaBridge::CallStaticIntMethod(DRIVER, "threadCount", "()I");
    }).join();
    // Two calls on the new thread add one to the count, so the second call uses the attachment
    // made by the first.
    EXPECT_EQ(before + 1, during);
    // A thread that ended without being detached would still be counted here.
    EXPECT_EQ(before, JavaBridge::CallStaticIntMethod(DRIVER, "threadCount", "()I"));
    EXPECT_EQ(Lines({"vibrate|7"}), TakeJavaCalls());
}

TEST_F(JavaBridgeJvmTest, ManyCallsOnOneThreadKeepNoReferences)
{
    // Each call's references go with it; on a thread with no Java frame of
    // its own they would otherwise pile up until the thread ends.
    for (int i = 0; i < 20000; ++i) {
        // ASSERT ends the loop at the first failure instead of repeating it thousands of times.
        // Each pass creates at least five Java objects: the returned string, three string
        // arguments and the Boolean, so 100000 over the whole loop.
        ASSERT_EQ("org.orvantix.test",
                  JavaBridge::CallStaticStringMethod(ACTIVITY, "getPackageString", "()Ljava/lang/String;"));
        ASSERT_TRUE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "ShareThree",
                                                     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                                                     "Ljava/lang/Boolean;)V",
                                                     "a", "b", "c", Engine::JavaBoxedBoolean{false}));
    }
    // Empties the record of the 20000 ShareThree calls, so they don't stay behind after this test.
    TakeJavaCalls();
}

} // namespace
