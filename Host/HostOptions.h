#pragma once

#include <string>

// What the host program is told on its command line:
//
//   orvantix-host --resources SampleApp --writable /tmp/w --trace 2 --frames 600
//
// --resources  the app's packaged resources (the engine's resource root)
// --writable   the app's writable folder (created when missing)
// --trace      minimum level of a standard-output trace listener: 1 verbose,
//              2 info, 3 warning, 4 error, 5 off (the default)
// --frames     stop after this many frames (0: no limit)
// --seconds    stop after this much time (0: no limit)
// --no-wait    run frames back to back instead of at the frame interval
// --java-class-path  start a Java VM on these classes (the app's Java side);
//              without it the app runs with no Java side, every bridge
//              answering its default
// --java-natives     the natives library the Java side loads (default: the
//              one built beside the host)
struct HostOptions {
    std::string resources = ".";
    std::string writable;
    int traceLevel = 5;
    unsigned long frames = 0;
    double seconds = 0;
    bool noWait = false;
    std::string javaClassPath;
    std::string javaNatives;
};

// Parses argv; false with a message in error for a bad command line.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);
const char* HostUsage();
