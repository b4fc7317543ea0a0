#include "platform/filedialog.h"

#include "platform/eventpump.h"

#include "platform/program.h"
#include "platform/services.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace platform {

std::vector<std::pair<QString, QString>> parseFileFilter(const QString& filter) {
    static const QRegularExpression separators(QStringLiteral("[|:]"));
    QStringList parts = filter.split(separators);
    // "A|*.a|" ends with an empty field; a lone description at the end has no pattern.
    std::vector<std::pair<QString, QString>> pairs;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

namespace {

// "*.*" means every file, as in the classic dialogs; to Qt it means only names with a dot,
// so the file "none" that a quick save writes could never be picked.
QString qtPatterns(const QString& pattern) {
    QStringList patterns;
    for (const QString& p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = p.trimmed();
        patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    return patterns.join(QLatin1Char(' '));
}

// Qt reads the patterns from the last parentheses of a name filter. They are hidden from
// the operator (HideNameFilterDetails), who sees each description as the caller gave it.
QString qtNameFilter(const QString& description, const QString& pattern) {
    return description + QStringLiteral(" (") + qtPatterns(pattern) + QStringLiteral(")");
}

// The chosen file's folder becomes the current directory, as with the system dialogs.
FileDialogResult accept(const QString& path, int filterIndex) {
    FileDialogResult result;
    result.accepted = true;
    result.filePath = QDir::cleanPath(path);
    result.fileTitle = QFileInfo(result.filePath).fileName();
    result.filterIndex = filterIndex;
    services().directory().setCurrent(QFileInfo(result.filePath).absolutePath());
    return result;
}

class QtFileDialogs final : public FileDialogs {
public:
    FileDialogResult run(const FileDialogRequest& r) override {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            qWarning("File dialog without a GUI: %s", qPrintable(r.title));
            return {};
        }
        QFileDialog dialog(r.owner ? r.owner : QApplication::activeWindow(), r.title, r.initialDir);
        const bool save = r.kind == FileDialogKind::Save;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(!save && (r.flags & FileDialogFlag::FileMustExist) ? QFileDialog::ExistingFile
                                                                              : QFileDialog::AnyFile);
        if (save && !(r.flags & FileDialogFlag::OverwritePrompt))
            dialog.setOption(QFileDialog::DontConfirmOverwrite);

        dialog.setOption(QFileDialog::HideNameFilterDetails);
        QStringList filters, shown;
        for (const auto& [description, pattern] : parseFileFilter(r.filter)) {
            filters << qtNameFilter(description, pattern);
            shown << description.simplified();
        }
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            const int index = r.filterIndex < 1 ? 1 : r.filterIndex;
            if (index <= filters.size()) dialog.selectNameFilter(filters[index - 1]);
        }
        QString ext = r.defaultExt;
        if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
        if (!ext.isEmpty()) dialog.setDefaultSuffix(ext);
        if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);

        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        // Depending on the dialog, the filter in force comes back whole or as it was shown.
        const QString selected = dialog.selectedNameFilter();
        qsizetype chosen = filters.indexOf(selected);
        if (chosen < 0) chosen = shown.indexOf(selected.simplified());
        const int chosenFilter = static_cast<int>(chosen) + 1;
        return accept(dialog.selectedFiles().first(), chosenFilter);
    }
};

} // namespace

FileDialogs& productionFileDialogs() {
    static QtFileDialogs dialogs;
    return dialogs;
}

FileDialogResult SimulatedFileDialogs::run(const FileDialogRequest& request) {
    requests_.push_back(request);
    if (script_.empty()) return {};
    const auto answer = script_.front();
    script_.pop_front();
    if (!answer) return {};

    QString path = answer->first;
    if (QFileInfo(path).isRelative()) path = QDir(services().directory().current()).absoluteFilePath(path);
    if (request.kind == FileDialogKind::Open && (request.flags & FileDialogFlag::FileMustExist) &&
        !QFileInfo(path).isFile())
        throw std::logic_error("scripted file does not exist, the open dialog would not accept it: " +
                               path.toStdString());
    return accept(path, answer->second);
}

FileDialogResult getOpenFileName(FileDialogRequest request) {
    request.kind = FileDialogKind::Open;
    const OpenBox open;
    LoopRun run;
    return services().fileDialogs().run(request);
}

FileDialogResult getSaveFileName(FileDialogRequest request) {
    request.kind = FileDialogKind::Save;
    const OpenBox open;
    LoopRun run;
    return services().fileDialogs().run(request);
}

} // namespace platform
