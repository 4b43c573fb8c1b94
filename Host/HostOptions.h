#pragma once

#include <string>

// What the host program is told on its command line:
//
//   orvantix-host --resources SampleApp --writable /tmp/w --trace 2 --frames 600
//
// --resources  the app's packaged resources (the engine's resource root); it must
//              hold ToveraLua/main.lua in one of its script forms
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
// --platform   the file a local test platform wrote (testing/LocalPlatform): the
//              app's content and settings servers point at it and the scripts
//              walk the main road against it (HostOnline is true for them)
// --help       print the usage and stop
struct HostOptions {
    std::string resources = ".";
    std::string writable;
    int traceLevel = 5;
    unsigned long frames = 0;
    double seconds = 0;
    bool noWait = false;
    std::string javaClassPath;
    std::string javaNatives;
    std::string platform;
    bool help = false;
};

// The host's exit statuses.
enum HostExit {
    HOST_EXIT_OK = 0,
    HOST_EXIT_LAUNCH_FAILED = 1, // the app answered its launch with false
    HOST_EXIT_USAGE = 2,         // a bad command line
    HOST_EXIT_NO_RESOURCES = 3,  // no resources folder, or no start-up script in it
    HOST_EXIT_NO_WRITABLE = 4,   // the writable folder cannot be made
    HOST_EXIT_NO_JAVA = 5,       // the Java side named by --java-class-path did not start
    HOST_EXIT_ROAD_FAILED = 6,   // with --platform: a step of the road failed or never ended
};

// What the host needs of a local platform's file (key=value lines).
struct PlatformFile {
    std::string cdnDomain;           // host:port of the content and settings server
    std::string backupDomainFileUrl; // the back-up domain list
    std::string caFile;              // the certificate its HTTPS server uses
};
bool ReadPlatformFile(const std::string& path, PlatformFile& out, std::string& error);

// Parses argv; false with a message in error for a bad command line.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);
const char* HostUsage();

// Empty when the resources folder exists and holds ToveraLua/main.lua in any
// script form (.lua, .luac, .dat); else the message that names what is missing.
std::string CheckResourcesFolder(const std::string& folder);
