#pragma once

// Writes that fail, for the tests of the console's files: for real, a file-size
// limit on this process and a full filesystem (a small tmpfs, where the test
// may mount one); and any one system call of the writer, through its seam.
// Tests run as root, so permissions would not make a write fail.

#include "console/records.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <ostream>
#include <vector>

// While it lives no file of this process grows past `bytes`; SIGXFSZ is ignored,
// so the write that would pass the limit fails with EFBIG instead of ending the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit old_ {};
    void (*oldSignal_)(int) = SIG_DFL;
};

// A tmpfs of a few pages mounted at a new folder `path`, unmounted when it ends.
class SmallFilesystem {
public:
    explicit SmallFilesystem(const QString& path, int kilobytes = 64) : path_(QFile::encodeName(path)) {
        QDir().mkpath(path);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        mounted_ =
            ::mount("tmpfs", path_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~SmallFilesystem() {
        if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return mounted_; }

    // Takes every free block with a file "filler": any new data then fails with ENOSPC.
    bool fill() const {
        const int fd =
            ::open((path_ + "/filler").constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const QByteArray block(4096, 'x');
        ssize_t written = 0;
        while ((written = ::write(fd, block.constData(), static_cast<std::size_t>(block.size()))) > 0) {
        }
        const bool full = written < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    QByteArray path_;
    bool mounted_ = false;
};

// The writer's system calls while it lives: each is logged, passed on, and one chosen call
// of one commit fails once (or every write of that commit comes short).
class WriterCalls {
public:
    enum class Call {
        OpenFolder,
        OpenTemp,
        Write,
        Fchmod,
        Fdatasync,
        CloseTemp,
        Rename,
        FsyncFolder,
        CloseFolder,
        Other
    };
    enum class Result {
        Fails,      // -1 with the fault's error
        WritesNone, // a write that returns 0
        Short,      // every write of the commit writes half of what it was given, at least one byte
    };
    struct Fault {
        Call call;
        Result result = Result::Fails;
        int error = EIO;
        int commit = 1; // counted from 1 since the WriterCalls was made
    };
    struct Entry {
        Call call;
        int commit;
        QByteArray path; // what an open opened, what a rename put in place
    };

    explicit WriterCalls(std::optional<Fault> fault = std::nullopt)
        : fault_(fault), saved_(records::systemCalls()) {
        active_ = this;
        records::systemCalls() = {open, write, fchmod, fdatasync, fsync, close, rename};
    }
    ~WriterCalls() {
        records::systemCalls() = saved_;
        active_ = nullptr;
    }
    WriterCalls(const WriterCalls&) = delete;
    WriterCalls& operator=(const WriterCalls&) = delete;

    // The calls of one commit in order, a run of writes as one.
    std::vector<Call> calls(int commit) const {
        std::vector<Call> out;
        for (const Entry& e : log_)
            if (e.commit == commit && !(e.call == Call::Write && !out.empty() && out.back() == Call::Write))
                out.push_back(e.call);
        return out;
    }
    QByteArray path(int commit, Call call) const {
        for (const Entry& e : log_)
            if (e.commit == commit && e.call == call) return e.path;
        return {};
    }

private:
    // Logs the call; true when it is the one to fail now.
    bool hits(Call call, const QByteArray& path = {}) {
        log_.push_back({call, commit_, path});
        if (!fault_ || fault_->call != call || fault_->commit != commit_ || fired_) return false;
        fired_ = fault_->result != Result::Short;
        return true;
    }
    int fail() const {
        errno = fault_->error;
        return -1;
    }

    static int open(const char* path, int flags, mode_t mode) {
        WriterCalls& c = *active_;
        const bool folder = (flags & O_DIRECTORY) != 0;
        if (folder) ++c.commit_;
        if (c.hits(folder ? Call::OpenFolder : Call::OpenTemp, path)) return c.fail();
        const int fd = c.saved_.open(path, flags, mode);
        if (fd >= 0) c.folders_[fd] = folder;
        return fd;
    }
    static ssize_t write(int fd, const void* data, std::size_t size) {
        WriterCalls& c = *active_;
        if (!c.hits(Call::Write)) return c.saved_.write(fd, data, size);
        if (c.fault_->result == Result::WritesNone) return 0;
        if (c.fault_->result == Result::Short) return c.saved_.write(fd, data, size > 1 ? size / 2 : size);
        return c.fail();
    }
    static int fchmod(int fd, mode_t mode) {
        WriterCalls& c = *active_;
        return c.hits(Call::Fchmod) ? c.fail() : c.saved_.fchmod(fd, mode);
    }
    static int fdatasync(int fd) {
        WriterCalls& c = *active_;
        return c.hits(c.folders_[fd] ? Call::Other : Call::Fdatasync) ? c.fail() : c.saved_.fdatasync(fd);
    }
    static int fsync(int fd) {
        WriterCalls& c = *active_;
        return c.hits(c.folders_[fd] ? Call::FsyncFolder : Call::Other) ? c.fail() : c.saved_.fsync(fd);
    }
    // A failing close still releases the descriptor, as the kernel's does.
    static int close(int fd) {
        WriterCalls& c = *active_;
        const bool failing = c.hits(c.folders_[fd] ? Call::CloseFolder : Call::CloseTemp);
        c.folders_.erase(fd);
        const int result = c.saved_.close(fd);
        return failing ? c.fail() : result;
    }
    static int rename(const char* from, const char* to) {
        WriterCalls& c = *active_;
        return c.hits(Call::Rename, to) ? c.fail() : c.saved_.rename(from, to);
    }

    static inline WriterCalls* active_ = nullptr;
    std::optional<Fault> fault_;
    records::SystemCalls saved_;
    std::vector<Entry> log_;
    std::map<int, bool> folders_; // open descriptors: true for a folder
    int commit_ = 0;
    bool fired_ = false;
};

inline void PrintTo(WriterCalls::Call call, std::ostream* os) {
    static const char* const names[] = {
        "open folder",     "open temporary", "write",        "fchmod",       "fdatasync",
        "close temporary", "rename",         "fsync folder", "close folder", "other"};
    *os << names[static_cast<int>(call)];
}
