/*
 * Tests OpenDataPipe and DeviceDirectory. OpenDataPipe scans a device directory in name order and
 * opens the PIPE01 of the first interface that opens; DeviceDirectory takes the directory from an
 * environment variable. TempDir builds each layout. A FIFO interface only opens while
 * OpenFifoReader holds a reader on it, because a nonblocking write-only open of a FIFO fails when
 * nobody reads. Fd closes every reader and returned descriptor at scope exit, even when an
 * assertion ends a test early.
 */
#include "usbdmx/discovery.h"

#include "tests/usbdmx/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using quorvex::OpenDataPipe;
using testing_support::OpenFifoReader;
using testing_support::TempDir;

// A value of -1 means there is nothing to close; copying is deleted so each descriptor is closed
// once.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

TEST(Discovery, FirstOpeningInterfaceInNameOrderIsTheDevice) {
    TempDir dir;
    // Both FIFOs get readers, and b's is opened first, so name order rather than creation order
    // must pick a.
    Fd readerB(OpenFifoReader(dir.AddFifoInterface("b")));
    Fd readerA(OpenFifoReader(dir.AddFifoInterface("a")));
    // A regular file that sorts before a and b must not be taken for an interface.
    std::ofstream(dir.path() + "/0-not-an-interface") << "x";

    const quorvex::DataPipe pipe = OpenDataPipe(dir.path());
    Fd writer(pipe.fd);
    ASSERT_GE(pipe.fd, 0);
    EXPECT_EQ(pipe.path, dir.path() + "/a/PIPE01");
    // The descriptor is write-only and nonblocking, and marked close-on-exec so it is not
    // inherited across exec.
    EXPECT_EQ(fcntl(pipe.fd, F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(fcntl(pipe.fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

    // The byte arriving at readerA shows the descriptor really is a's FIFO.
    ASSERT_EQ(write(pipe.fd, "z", 1), 1);
    char got = 0;
    EXPECT_EQ(read(readerA.get(), &got, 1), 1);
    EXPECT_EQ(got, 'z');
}

// The installer links the device in: both the interface and its pipe may be symlinks.
TEST(Discovery, LinkedCharacterDeviceOpensForReadingAndWriting) {
    TempDir devices;
    TempDir elsewhere;
    ASSERT_EQ(symlink("/dev/null", (elsewhere.path() + "/PIPE01").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.path().c_str(), (devices.path() + "/ferrant").c_str()), 0);

    const quorvex::DataPipe pipe = OpenDataPipe(devices.path());
    Fd device(pipe.fd);
    ASSERT_GE(pipe.fd, 0);
    // /dev/null, a character device reached through two links, is opened for both reading and
    // writing rather than write-only.
    EXPECT_EQ(fcntl(pipe.fd, F_GETFL) & O_ACCMODE, O_RDWR);
}

TEST(Discovery, NoDeviceCases) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> make;
    };
    const Case cases[] = {
        {"empty directory", [](const TempDir&) {}},
        {"FIFO nobody reads", [](const TempDir& d) { d.AddFifoInterface("dev0"); }},
        {"interface without pipe", [](const TempDir& d) { mkdir((d.path() + "/dev0").c_str(), 0700); }},
        {"regular file as pipe",
         [](const TempDir& d) {
             mkdir((d.path() + "/dev0").c_str(), 0700);
             std::ofstream(d.path() + "/dev0/PIPE01") << "x";
         }},
        // The first interface that opens decides, even when its pipe does not.
        {"first interface has no pipe",
         [](const TempDir& d) {
             mkdir((d.path() + "/a").c_str(), 0700);
             d.AddFifoInterface("b");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make(dir);
        // Opens b's FIFO where a case made one, so in the last case b could open yet must not be
        // chosen; without b the open fails and Fd holds -1.
        Fd readerB(OpenFifoReader(dir.path() + "/b/PIPE01"));
        const quorvex::DataPipe pipe = OpenDataPipe(dir.path());
        Fd writer(pipe.fd);
        EXPECT_EQ(pipe.fd, -1);
    }
    // A directory that does not exist also gives -1.
    const quorvex::DataPipe missing = OpenDataPipe("/nonexistent/quorvex-test");
    EXPECT_EQ(missing.fd, -1);
}

// Pipe path plus terminator must fit 256 bytes; an interface that does not is passed over.
TEST(Discovery, InterfaceWhosePipePathDoesNotFitIsSkipped) {
    TempDir dir;
    // Here fixed counts the directory path, the slash and /PIPE01: with a 20-character directory
    // fixed is 28, tooLong has 228 'a's and fits has 227 'b's.
    const std::size_t fixed = dir.path().size() + 1 + std::string("/PIPE01").size();
    const std::string tooLong(256 - fixed, 'a'); // pipe path of 256 characters
    const std::string fits(255 - fixed, 'b');    // pipe path of 255 characters
    // Names of 'a's sort before names of 'b's, so the interface that does not fit is met first and
    // must be skipped rather than end the search.
    Fd readerLong(OpenFifoReader(dir.AddFifoInterface(tooLong)));
    Fd readerFits(OpenFifoReader(dir.AddFifoInterface(fits)));

    const quorvex::DataPipe pipe = OpenDataPipe(dir.path());
    Fd writer(pipe.fd);
    ASSERT_GE(pipe.fd, 0);
    EXPECT_EQ(pipe.path.size(), 255u);
    EXPECT_EQ(pipe.path, dir.path() + "/" + fits + "/PIPE01");
}

TEST(Discovery, DirectoryFromEnvironment) {
    // The current value is restored at the end so later tests see the same environment; unset and
    // empty both fall back to /dev/quorvex.
    const char* saved = std::getenv(quorvex::kDeviceDirVariable);
    const std::string restore = saved ? saved : "";
    unsetenv(quorvex::kDeviceDirVariable);
    EXPECT_EQ(quorvex::DeviceDirectory(), "/dev/quorvex");
    setenv(quorvex::kDeviceDirVariable, "", 1);
    EXPECT_EQ(quorvex::DeviceDirectory(), "/dev/quorvex");
    setenv(quorvex::kDeviceDirVariable, "/run/ferrant", 1);
    EXPECT_EQ(quorvex::DeviceDirectory(), "/run/ferrant");
    if (saved)
        setenv(quorvex::kDeviceDirVariable, restore.c_str(), 1);
    else
        unsetenv(quorvex::kDeviceDirVariable);
}

} // namespace
