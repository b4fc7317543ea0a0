#include "console/records.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace records {

namespace {

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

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
    if (path.isEmpty()) throw ConsoleError(FileAccessError, QStringLiteral("Bad file name or number"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ConsoleError(FileAccessError, QStringLiteral("Path/File access error: ") + file.errorString());
    if (file.write(bytes_) != bytes_.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw ConsoleError(FileAccessError, QStringLiteral("Device I/O error: ") + why);
    }
    if (!file.commit())
        throw ConsoleError(FileAccessError, QStringLiteral("Device I/O error: ") + file.errorString());
}

// ---- Reader -------------------------------------------------------------------------------------

Reader Reader::open(const QString& path) {
    if (path.isEmpty()) throw ConsoleError(FileAccessError, QStringLiteral("Bad file name or number"));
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
