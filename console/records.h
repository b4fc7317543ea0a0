#pragma once

// The record format of the console's text files: values separated by commas,
// strings in double quotes (Latin-1, no escaping), every line ended by CR LF.
// Readers take the values in sequence whatever the line breaks; spaces before
// a value are skipped and a lone CR or LF also ends a line.
//
// Writes go to a temporary file in the same folder that is renamed into place
// only when every byte of it was written and synced, so a failed write (disk
// full, a file-size limit) leaves the previous file byte for byte. The folder
// is synced after the rename, so a save reported done survives a power cut.
// A symbolic link is followed to the file it names, also one not there yet:
// that file is written, in its own folder, and the link stays.

#include "console/errors.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace records {

// The system calls a commit makes, in one table so that a test can make each
// of them fail in turn; the program never changes it.
struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fchmod)(int fd, mode_t mode);
    int (*fdatasync)(int fd);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};
SystemCalls& systemCalls();

// Error numbers of file failures, as the File menu reports them.
inline constexpr int BadFileName = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceIOError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int FileAccessError = 75;
inline constexpr int InputPastEnd = 62;
inline constexpr int Overflow = 6;
inline constexpr int TypeMismatch = 13;

// Builds the text of one file and stores it.
class Writer {
public:
    void integer(long long value);
    void string(const QString& value);
    void endLine();

    const QByteArray& bytes() const { return bytes_; }
    // Stores the text under path (created or replaced). Throws ConsoleError,
    // leaving any previous file untouched, except when only the sync of the
    // folder failed: the new file is then in place, but may not survive a
    // power cut, so the save is not reported done.
    void commit(const QString& path) const;

private:
    void separate();

    QByteArray bytes_;
    bool lineStart_ = true;
};

// Reads the values of one file in sequence. Every failure (end of the values,
// a number outside its field, a text where a number belongs) throws ConsoleError.
class Reader {
public:
    explicit Reader(QByteArray bytes) : bytes_(std::move(bytes)) {}
    // Reads the whole file; throws ConsoleError when it cannot be read.
    static Reader open(const QString& path);

    QString string();
    long long integer(long long min, long long max);
    std::uint8_t byte() { return static_cast<std::uint8_t>(integer(0, 255)); }
    std::int16_t int16() { return static_cast<std::int16_t>(integer(-32768, 32767)); }

private:
    // Skips what may stand before a value; false at the end of the text.
    bool startValue();
    // Consumes the comma or line end after a value.
    void endValue();
    bool atSeparator() const;

    QByteArray bytes_;
    qsizetype pos_ = 0;
};

} // namespace records
