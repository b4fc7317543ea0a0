/*
 * Loads the Ferrant driver library on demand and calls its entry point. bind tries each candidate
 * path with dlopen, keeps the first entry found and records why loading failed; command binds
 * before every call. ferrantLibrary returns the library a ScopedFerrantLibrary has installed, else
 * a process-wide one on the default candidates; each scope restores the one it replaced, so nested
 * scopes must end in reverse order.
 */
#include "output/ferrant.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace output {
namespace {

FerrantLibrary* installed = nullptr;

} // namespace

FerrantLibrary::FerrantLibrary(QStringList candidates) : candidates_(std::move(candidates)) {}

QStringList FerrantLibrary::defaultCandidates() {
    QStringList paths;
    if (QCoreApplication::instance())
        paths
            << QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(FerrantLibraryName));
    paths << QString::fromLatin1(FerrantLibraryName);
    return paths;
}

bool FerrantLibrary::bind() {
    // An entry already found is reused without trying the candidates again.
    if (entry_) return true;
    error_.clear();
    QString loadErrors;
    for (const QString& path : candidates_) {
        const QByteArray file = QFile::encodeName(path);
        // Never closed: the library's writer thread runs until the process ends.
        void* handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // Only the last candidate's loader error is kept for the message.
            if (const char* why = dlerror()) loadErrors = QString::fromLocal8Bit(why);
            continue;
        }
        dlerror();
        void* symbol = dlsym(handle, FerrantEntryName);
        // A library that loads but lacks the entry ends the search: later candidates are not
        // tried.
        if (!symbol) {
            error_ = QStringLiteral("%1 not found in %2").arg(QLatin1String(FerrantEntryName), path);
            return false;
        }
        entry_ = reinterpret_cast<FerrantCommandFn>(symbol);
        return true;
    }
    error_ = QStringLiteral("Cannot load %1").arg(QLatin1String(FerrantLibraryName));
    if (!loadErrors.isEmpty()) error_ += QStringLiteral(": ") + loadErrors;
    return false;
}

std::optional<std::int32_t> FerrantLibrary::command(std::int32_t command, std::int32_t length,
                                                    std::uint8_t* buffer) {
    if (!bind()) return std::nullopt;
    return entry_(command, length, buffer);
}

FerrantLibrary& ferrantLibrary() {
    if (installed) return *installed;
    static FerrantLibrary standard(FerrantLibrary::defaultCandidates());
    return standard;
}

ScopedFerrantLibrary::ScopedFerrantLibrary(QStringList candidates)
    : library_(std::move(candidates)), previous_(installed) {
    installed = &library_;
}

ScopedFerrantLibrary::~ScopedFerrantLibrary() {
    installed = previous_;
}

} // namespace output
