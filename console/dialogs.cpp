/*
 * Carries out the open and save dialogs of cCommonDialog. run copies the bag's fields into a
 * platform request, turns the bag's option bits into platform flags, shows the platform dialog,
 * and then writes the answer back or clears the bag. raiseIfFailed turns an unchosen result into a
 * ConsoleError, and ShowOpen and ShowSave only prepare and chain these two.
 */
#include "console/dialogs.h"

#include "platform/filedialog.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The error source is the program's file name, or a fixed name when that is empty, followed by the
// class name.
QString errorSource() {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return (program.isEmpty() ? QStringLiteral("Lumivor") : program) + QStringLiteral(".cCommonDialog");
}

} // namespace

bool cCommonDialog::run(bool save) {
    // Both results are reset first, so a failed call never shows the outcome of the call before
    // it.
    APIReturn = 0;
    ExtendedError = 0;
    // The classic dialog pads the proposed names into fixed buffers; a longer one cannot be padded.
    if (Filename.size() > BufferLength || FileTitle.size() > BufferLength)
        throw ConsoleError(5, QStringLiteral("Invalid procedure call or argument"), errorSource());

    platform::FileDialogRequest request;
    request.title = DialogTitle;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.fileName = Filename;
    request.initialDir = InitDir;
    request.defaultExt = DefaultExt;
    request.owner = hwnd;
    std::uint32_t passed = 0;
    // Only the bits tested here reach the dialog, and a save always hides the read-only box.
    if (save) {
        if (flags & OverwritePrompt) passed |= platform::FileDialogFlag::OverwritePrompt;
        passed |= platform::FileDialogFlag::HideReadOnly;
    } else {
        if (flags & ReadOnly) passed |= platform::FileDialogFlag::ReadOnly;
        if (flags & HideReadOnly) passed |= platform::FileDialogFlag::HideReadOnly;
        // A file that must exist implies its path must.
        if (flags & FileMustExist)
            passed |= platform::FileDialogFlag::FileMustExist | platform::FileDialogFlag::PathMustExist;
    }
    request.flags = passed;

    const platform::FileDialogResult result =
        save ? platform::getSaveFileName(request) : platform::getOpenFileName(request);
    if (result.accepted) {
        APIReturn = 1;
        Filename = result.filePath;
        FileTitle = result.fileTitle;
        FilterIndex = result.filterIndex;
        flags = static_cast<std::int32_t>(passed);
        const auto pairs = platform::parseFileFilter(Filter);
        // FilterIndex is 1-based: with two filter pairs, index 2 takes the second element of
        // pairs[1]. An index out of range leaves Filter as it was.
        if (FilterIndex >= 1 && FilterIndex <= static_cast<int>(pairs.size()))
            Filter = pairs[static_cast<std::size_t>(FilterIndex - 1)].second;
        return true;
    }
    Filename.clear();
    FileTitle.clear();
    Filter.clear();
    flags = 0;
    FilterIndex = save ? 0 : -1;
    return false;
}

void cCommonDialog::raiseIfFailed(bool chosen) const {
    if (chosen) return;
    if (APIReturn == 0) {
        if (CancelError)
            throw ConsoleError(CancelErrorNumber, QStringLiteral("User selected cancel."), errorSource());
        return;
    }
    throw ConsoleError(ExtendedError | ErrorBase, QString(), errorSource());
}

void cCommonDialog::ShowOpen() {
    if ((flags & EnableTemplate)) flags &= ~EnableTemplate; // no custom templates here
    if (FilterIndex == 0) FilterIndex = 1;
    raiseIfFailed(run(false));
}

void cCommonDialog::ShowSave() {
    raiseIfFailed(run(true));
}
