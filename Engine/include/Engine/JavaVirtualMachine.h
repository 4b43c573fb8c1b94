#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Engine {

// Starts the process's one Java VM, as the phone's app process has one,
// and hands it to JavaBridge:
//
//   JavaVirtualMachine::Options options;
//   options.classPath = "/path/to/classes";
//   options.extra.push_back("-Dsome.property=value");
//   std::string error;
//   bool started = JavaVirtualMachine::Start(options, error);
//
// The app's native library is loaded by the Java side itself (System.load
// from one of its classes, as an activity does), so that its natives belong
// to the app's class loader.
// The VM library is opened when Start is called, so a process that never
// starts one never loads it. A VM cannot be started twice in one process
// (the VM's own limit): a second Start answers false, and the VM is never
// destroyed, since it cannot come back. The VM installs signal handlers of
// its own (it uses SIGSEGV internally); under AddressSanitizer run with
// handle_segv=0.
class JavaVirtualMachine {
public:
    struct Options {
        std::string classPath;
        bool checkJni = true;           // -Xcheck:jni
        std::vector<std::string> extra; // further VM options, as given
        // Receives what the VM prints (its warnings included) instead of
        // standard error; any thread.
        std::function<void(const std::string&)> output;
    };

    static bool Start(const Options& options, std::string& error);
    static bool IsStarted();

    JavaVirtualMachine() = delete;
};

} // namespace Engine
