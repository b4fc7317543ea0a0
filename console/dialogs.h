#pragma once

// The open and save dialogs of the File menu: a property bag that a command
// fills, shows and reads back. A dialog that ends without a file (cancelled,
// or failed) raises error 20001 "User selected cancel." when CancelError is
// on; the File menu recognises that number and says nothing. The chosen file's
// folder becomes the current directory.

#include "console/errors.h"

#include <QString>

#include <cstdint>

class QWidget;

class cCommonDialog {
public:
    static constexpr int CancelErrorNumber = 20001;
    static constexpr int ErrorBase = 13450; // combined with an extended error code
    static constexpr int BufferLength = 260;

    // Option bits of the classic open-file dialog.
    static constexpr std::int32_t ReadOnly = 0x1;
    static constexpr std::int32_t OverwritePrompt = 0x2;
    static constexpr std::int32_t HideReadOnly = 0x4;
    static constexpr std::int32_t EnableTemplate = 0x40;
    static constexpr std::int32_t AllowMultiSelect = 0x200;
    static constexpr std::int32_t PathMustExist = 0x800;
    static constexpr std::int32_t FileMustExist = 0x1000;

    bool CancelError = false;
    QString Filter;
    std::int32_t FilterIndex = 1;
    QString Filename;
    QString FileTitle;
    std::int32_t flags = 0;
    QString DialogTitle;
    QString DefaultExt;
    QString InitDir;
    QWidget* hwnd = nullptr; // owner window

    // Results of the last dialog: 1 a file was chosen, 0 cancelled or failed.
    std::int32_t APIReturn = 0;
    std::int32_t ExtendedError = 0;

    // Each throws ConsoleError: 20001 on cancel with CancelError on, or when a
    // proposed name does not fit the dialog's buffer.
    void ShowOpen();
    void ShowSave();

private:
    bool run(bool save);
    void raiseIfFailed(bool chosen) const;
};
