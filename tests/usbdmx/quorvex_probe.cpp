// Loads libquorvex.so in a process of its own and drives it from line commands
// on stdin, one reply line each on stdout:
//   load                 dlopen the library given as argv[1]       -> ok | error <text>
//   call C L V / qcall   FerrantCommand / QuorvexCommand with a buffer of
//                        max(L, 512) bytes holding set V, or null for V < 0
//                                                                  -> result [b0 b1 b2]
//   stream               command 4 with sets 1, 2, ... 255, 1, ... until the
//                        next input line arrives                    -> done <last set> | bad <result>
//   threads              threads of this process, the runtime's own
//                        helper threads of a checked build not counted -> n
//   unload               dlclose                                   -> ok | error <text>
//   global P             dlopen library P with RTLD_GLOBAL first   -> ok | error <text>
//   hostcalls            calls of this host's own FerrantCommand   -> n
//
// Built with HOST_DEFINES_FERRANT (and linked -rdynamic), the probe defines a
// FerrantCommand of its own: a shim that forwards to the library's
// QuorvexCommand, answering -77 instead of recursing.
#include "tests/usbdmx/frame_pattern.h"
#include "usbdmx/quorvex.h"

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QuorvexCommandFn forwardTo = nullptr;
int hostCalls = 0;

} // namespace

#ifdef HOST_DEFINES_FERRANT
extern "C" __attribute__((visibility("default"))) int32_t FerrantCommand(int32_t command, int32_t length,
                                                                         uint8_t* buffer) {
    static int depth = 0;
    ++hostCalls;
    if (depth > 0 || !forwardTo) return -77;
    ++depth;
    const int32_t result = forwardTo(command, length, buffer);
    --depth;
    return result;
}
#endif

namespace {

int ThreadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// Threads the process has before the library runs, besides the main thread: a
// checked build's runtime starts a helper thread with the first thread created,
// so one is created (and joined) before counting.
int RuntimeThreads() {
    std::thread([] {}).join();
    return ThreadCount() - 1;
}

bool InputWaiting() {
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    return poll(&pfd, 1, 0) > 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    void* library = nullptr;
    FerrantCommandFn ferrant = nullptr;
    QuorvexCommandFn quorvex = nullptr;
    const int runtimeThreads = RuntimeThreads();

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        std::ostringstream reply;
        if (verb == "load") {
            library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
            if (library) {
                ferrant = reinterpret_cast<FerrantCommandFn>(dlsym(library, "FerrantCommand"));
                quorvex = reinterpret_cast<QuorvexCommandFn>(dlsym(library, "QuorvexCommand"));
            }
            forwardTo = quorvex;
            if (ferrant && quorvex)
                reply << "ok";
            else
                reply << "error " << dlerror();
        } else if ((verb == "call" || verb == "qcall") && ferrant) {
            int command = 0, length = 0, set = 0;
            words >> command >> length >> set;
            std::vector<std::uint8_t> buffer(std::max(length, 512));
            pattern::Fill(set, buffer.data());
            const std::int32_t result =
                (verb == "call" ? ferrant : quorvex)(command, length, set < 0 ? nullptr : buffer.data());
            reply << result;
            if (set >= 0) reply << ' ' << int(buffer[0]) << ' ' << int(buffer[1]) << ' ' << int(buffer[2]);
        } else if (verb == "stream" && ferrant) {
            std::vector<std::uint8_t> buffer(512);
            int set = 0;
            std::int32_t result = 512;
            for (unsigned n = 0; result == 512; ++n) {
                if (n % 256 == 0 && InputWaiting()) break;
                set = set % 255 + 1;
                pattern::Fill(set, buffer.data());
                result = ferrant(4, 512, buffer.data());
            }
            if (result == 512)
                reply << "done " << set;
            else
                reply << "bad " << result;
        } else if (verb == "global") {
            std::string path;
            words >> path;
            if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL))
                reply << "ok";
            else
                reply << "error " << dlerror();
        } else if (verb == "hostcalls") {
            reply << hostCalls;
        } else if (verb == "threads") {
            reply << ThreadCount() - runtimeThreads;
        } else if (verb == "unload" && library) {
            if (dlclose(library) == 0)
                reply << "ok";
            else
                reply << "error " << dlerror();
            library = nullptr;
            ferrant = nullptr;
            quorvex = nullptr;
            forwardTo = nullptr;
        } else if (verb == "stop") {
            continue; // ends a stream; its reply was the stream's
        } else {
            reply << "error unknown " << line;
        }
        std::cout << reply.str() << std::endl;
    }
    return 0;
}
