#include "console/records.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace records {

namespace {

// As many as the kernel follows in one path.
constexpr int MaxLinksFollowed = 40;

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A full disk is reported as such whichever call found it.
[[noreturn]] void writeFailed(int error) {
    if (error == ENOSPC || error == EDQUOT) throw ConsoleError(DiskFull, QStringLiteral("Disk full"));
    throw ConsoleError(DeviceIOError, QStringLiteral("Device I/O error: ") + systemText(error));
}

[[noreturn]] void accessFailed(int error) {
    if (error == ENOSPC || error == EDQUOT) writeFailed(error);
    throw ConsoleError(FileAccessError, QStringLiteral("Path/File access error: ") + systemText(error));
}

// A descriptor the commit opened, closed on every way out. The close of a folder
// or of a file that is being given up has nothing left to report.
struct OpenFile {
    int fd = -1;

    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd >= 0) systemCalls().close(fd);
    }
};

// The file being written; removed unless it was put in place.
struct TemporaryFile : OpenFile {
    QByteArray name;

    ~TemporaryFile() {
        if (!name.isEmpty()) ::unlink(name.constData());
    }
};

} // namespace

SystemCalls& systemCalls() {
    static SystemCalls calls = {
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
        [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
        [](int fd) { return ::fdatasync(fd); },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
        [](const char* from, const char* to) { return ::rename(from, to); },
    };
    return calls;
}

// ---- Writer -------------------------------------------------------------------------------------

void Writer::separate() {
    if (!lineStart_) bytes_.append(',');
    lineStart_ = false;
}

void Writer::integer(long long value) {
    separate();
    bytes_.append(QByteArray::number(value));
}

void Writer::string(const QString& value) {
    separate();
    bytes_.append('"');
    bytes_.append(value.toLatin1());
    bytes_.append('"');
}

void Writer::endLine() {
    bytes_.append("\r\n");
    lineStart_ = true;
}

void Writer::commit(const QString& path) const {
    if (path.isEmpty()) throw ConsoleError(BadFileName, QStringLiteral("Bad file name or number"));
    // A link is followed, so the file it names is replaced, or created where it
    // names one that is not there yet, and the link stays.
    QFileInfo target(path);
    for (int links = 0; target.isSymLink(); ++links) {
        if (links == MaxLinksFollowed) accessFailed(ELOOP);
        target.setFile(target.symLinkTarget());
    }
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    // Only a file is replaced; the name of a folder or a device is not taken over.
    struct stat previous {};
    const bool replacing = ::stat(finalName.constData(), &previous) == 0;
    if (replacing && !S_ISREG(previous.st_mode))
        throw ConsoleError(FileAccessError, QStringLiteral("Path/File access error: not a file"));

    const SystemCalls& sys = systemCalls();
    // Opened first, so that a folder that cannot be synced fails before anything changed.
    OpenFile dir;
    dir.fd = sys.open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir.fd < 0) accessFailed(errno);

    TemporaryFile temp;
    for (int attempt = 0; temp.fd < 0; ++attempt) {
        temp.name = folder + "/.lumivor-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        temp.fd = sys.open(temp.name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temp.fd < 0) {
            const int error = errno;
            temp.name.clear();
            if (error != EEXIST || attempt >= 100) accessFailed(error);
        }
    }

    // A short write goes on with the rest; a write that fails or writes nothing is
    // a disk that filled up or a file-size limit, and the file is then incomplete.
    const char* data = bytes_.constData();
    qsizetype left = bytes_.size();
    while (left > 0) {
        const ssize_t written = sys.write(temp.fd, data, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) writeFailed(written < 0 ? errno : EIO);
        data += written;
        left -= written;
    }
    // The replaced file keeps its permissions.
    if (replacing && sys.fchmod(temp.fd, previous.st_mode & 07777) != 0) accessFailed(errno);
    // On the disk before it replaces the previous file, and a late failure is seen here.
    if (sys.fdatasync(temp.fd) != 0) writeFailed(errno);
    const int fd = temp.fd;
    temp.fd = -1;
    if (sys.close(fd) != 0) writeFailed(errno);
    if (sys.rename(temp.name.constData(), finalName.constData()) != 0) accessFailed(errno);
    temp.name.clear();
    // The new name is on the disk only once the folder is: until then a power cut
    // may bring back the previous file, or none, so the save is not done.
    if (sys.fsync(dir.fd) != 0) writeFailed(errno);
}

// ---- Reader -------------------------------------------------------------------------------------

Reader Reader::open(const QString& path) {
    if (path.isEmpty()) throw ConsoleError(BadFileName, QStringLiteral("Bad file name or number"));
    QFile file(path);
    if (!file.exists()) throw ConsoleError(FileNotFound, QStringLiteral("File not found"));
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw ConsoleError(FileAccessError, QStringLiteral("Path/File access error: ") + file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ConsoleError(FileAccessError, QStringLiteral("Device I/O error: ") + file.errorString());
    return Reader(std::move(bytes));
}

bool Reader::startValue() {
    while (pos_ < bytes_.size()) {
        const char c = bytes_[pos_];
        if (c == ' ' || c == '\t' || isLineEnd(c))
            ++pos_;
        else
            return true;
    }
    return false;
}

bool Reader::atSeparator() const {
    return pos_ >= bytes_.size() || bytes_[pos_] == ',' || isLineEnd(bytes_[pos_]);
}

void Reader::endValue() {
    if (pos_ >= bytes_.size()) return;
    const char c = bytes_[pos_++];
    if (c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
}

QString Reader::string() {
    if (!startValue()) throw ConsoleError(InputPastEnd, QStringLiteral("Input past end of file"));
    QByteArray text;
    if (bytes_[pos_] == '"') {
        // A quoted string runs to its closing quote, commas and all.
        const qsizetype close = bytes_.indexOf('"', pos_ + 1);
        const qsizetype end = close < 0 ? bytes_.size() : close;
        text = bytes_.mid(pos_ + 1, end - pos_ - 1);
        pos_ = close < 0 ? bytes_.size() : close + 1;
        // Anything between the closing quote and the separator is not part of the value.
        while (!atSeparator())
            ++pos_;
    } else {
        const qsizetype start = pos_;
        while (!atSeparator())
            ++pos_;
        text = bytes_.mid(start, pos_ - start).trimmed();
    }
    endValue();
    return QString::fromLatin1(text);
}

long long Reader::integer(long long min, long long max) {
    if (!startValue()) throw ConsoleError(InputPastEnd, QStringLiteral("Input past end of file"));
    const qsizetype start = pos_;
    while (!atSeparator())
        ++pos_;
    const QByteArray text = bytes_.mid(start, pos_ - start).trimmed();
    endValue();

    // Only an optional minus and decimal digits make a number here.
    qsizetype i = text.startsWith('-') ? 1 : 0;
    if (i == text.size()) throw ConsoleError(TypeMismatch, QStringLiteral("Type mismatch"));
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') throw ConsoleError(TypeMismatch, QStringLiteral("Type mismatch"));
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < min || value > max) throw ConsoleError(Overflow, QStringLiteral("Overflow"));
    return value;
}

} // namespace records
