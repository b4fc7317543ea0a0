#pragma once

// Writes that fail for real, for the tests of the console's files: a file-size
// limit on this process, and a full filesystem (a small tmpfs, where the test
// may mount one). Tests run as root, so permissions would not make a write fail.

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
