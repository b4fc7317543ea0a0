#pragma once

// Open and save file dialogs, with the arguments a classic open-file dialog
// takes. A chosen file moves the process's current directory to its folder,
// as the system dialogs the console was written for do; the console relies on
// that to find the show file by name afterwards.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace platform {

// Option bits (the classic values). Qt's dialogs have no read-only box, so
// ReadOnly and HideReadOnly change nothing.
namespace FileDialogFlag {
inline constexpr std::uint32_t ReadOnly = 0x1;
inline constexpr std::uint32_t OverwritePrompt = 0x2;
inline constexpr std::uint32_t HideReadOnly = 0x4;
inline constexpr std::uint32_t PathMustExist = 0x800;
inline constexpr std::uint32_t FileMustExist = 0x1000;
} // namespace FileDialogFlag

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    // Descriptions and patterns alternating, separated by "|" (or ":"), e.g.
    // "Lumivor Show File (*.lvx)|*.lvx|All Files (*.*)|*.*"; patterns of one entry separated by ";".
    QString filter;
    int filterIndex = 1; // 1-based pair selected first; 0 means 1
    QString fileName;    // proposed name
    QString initialDir;  // empty: the dialog's own choice
    QString defaultExt;  // added to a name typed without extension; empty: none
    std::uint32_t flags = 0;
    QWidget* owner = nullptr; // window the dialog is modal to; none: the active window
};

struct FileDialogResult {
    bool accepted = false; // false: cancelled (or the dialog failed)
    QString filePath;      // full path of the chosen file
    QString fileTitle;     // its name without folder
    int filterIndex = 0;   // 1-based pair in force when the dialog closed
};

// Splits a filter string into (description, pattern) pairs at every "|" and ":".
std::vector<std::pair<QString, QString>> parseFileFilter(const QString& filter);

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual FileDialogResult run(const FileDialogRequest& request) = 0;
};

// The production form: QFileDialog.
FileDialogs& productionFileDialogs();

// Test form: records every request and answers from a script; an empty
// script answers cancel. A relative scripted path is taken from the current
// directory, like a name typed into the dialog.
class SimulatedFileDialogs final : public FileDialogs {
public:
    FileDialogResult run(const FileDialogRequest& request) override;

    void enqueueChoice(const QString& path, int filterIndex = 1) {
        script_.push_back(std::pair<QString, int>(path, filterIndex));
    }
    void enqueueCancel() { script_.push_back(std::nullopt); }

    const std::vector<FileDialogRequest>& requests() const { return requests_; }
    std::size_t pendingAnswers() const { return script_.size(); }

private:
    std::deque<std::optional<std::pair<QString, int>>> script_;
    std::vector<FileDialogRequest> requests_;
};

// Shows an open or save dialog through the current services (the request's
// kind is set by the function).
FileDialogResult getOpenFileName(FileDialogRequest request);
FileDialogResult getSaveFileName(FileDialogRequest request);

} // namespace platform
