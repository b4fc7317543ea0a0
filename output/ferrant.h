#pragma once
// The console's binding of the Quorvex library, the driver of the Ferrant
// USB-DMX interface. FerrantCommand is looked up by name at the first call;
// once found, the library stays loaded until the process ends (its writer
// thread keeps the device running).
//
// Where the library is looked for: libquorvex.so next to the program, then the
// dynamic loader's own search path. Tests point the binding at another file
// with ScopedFerrantLibrary.

#include "usbdmx/quorvex.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace output {

inline constexpr const char* FerrantLibraryName = "libquorvex.so";
inline constexpr const char* FerrantEntryName = "FerrantCommand";

class FerrantLibrary {
public:
    // The candidates are tried in order; a bare file name goes through the loader's search path.
    explicit FerrantLibrary(QStringList candidates);
    FerrantLibrary(const FerrantLibrary&) = delete;
    FerrantLibrary& operator=(const FerrantLibrary&) = delete;

    // Next to the program, then the library path.
    static QStringList defaultCandidates();

    // Loads the library and finds its entry, once; true when the entry is there.
    // A failed attempt is tried again at the next call.
    bool bind();
    bool bound() const { return entry_ != nullptr; }
    // Why the last bind() failed, naming the library.
    QString error() const { return error_; }

    // Calls FerrantCommand, binding it first when needed; nothing when it cannot be bound.
    std::optional<std::int32_t> command(std::int32_t command, std::int32_t length, std::uint8_t* buffer);

private:
    QStringList candidates_;
    FerrantCommandFn entry_ = nullptr;
    QString error_;
};

// The binding the console uses.
FerrantLibrary& ferrantLibrary();

// Replaces the console's binding for its lifetime (tests).
class ScopedFerrantLibrary {
public:
    explicit ScopedFerrantLibrary(QStringList candidates);
    ~ScopedFerrantLibrary();
    ScopedFerrantLibrary(const ScopedFerrantLibrary&) = delete;
    ScopedFerrantLibrary& operator=(const ScopedFerrantLibrary&) = delete;
    FerrantLibrary& library() { return library_; }

private:
    FerrantLibrary library_;
    FerrantLibrary* previous_;
};

} // namespace output
