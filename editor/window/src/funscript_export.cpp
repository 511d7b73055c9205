/*
 * Drives the funscript export through dialogs: the form, then the file name, then a report. The
 * chosen form and path go to SDK::exportFunscripts, which fills the written and removed lists and
 * an error text. A failure, an empty written list and a success each end in their own message box.
 */
#include "funscript_export.h"

#include "sdk/funscript.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// A file-local tr, so these free functions translate under the FunscriptExport context.
QString tr(const char* text)
{
    return QCoreApplication::translate("FunscriptExport", text);
}

} // namespace

void exportFunscriptsInteractively(QWidget* parent, SDK::ITrackStorage& storage,
                                   const QString& suggestedBase)
{
    const QString title = tr("Export funscripts");
    const QStringList forms{tr("One file per axis"), tr("Single file with all axes")};
    bool chosen = false;
    const QString form =
        QInputDialog::getItem(parent, title, tr("Write the axes as:"), forms, 0, false, &chosen);
    if (!chosen)
        return;
    const QString suffix = QLatin1String(SDK::FunscriptExtension);
    const QString file =
        QFileDialog::getSaveFileName(parent, title, suggestedBase + QLatin1Char('.') + suffix,
                                     tr("Funscript (*.%1)").arg(suffix));
    // An empty name means the save dialog was cancelled.
    if (file.isEmpty())
        return;
    std::vector<std::string> written;
    std::vector<std::string> removed;
    std::string error;
    // getItem returns text, not an index, so the form is picked by comparing that text with the
    // second entry. The path is passed through QFile::encodeName into the platform's file-name
    // encoding.
    const bool saved = SDK::exportFunscripts(
        storage, QFile::encodeName(file).toStdString(), written, error,
        form == forms[1] ? SDK::FunscriptForm::SingleFile : SDK::FunscriptForm::FilePerAxis,
        &removed);
    if (!saved) {
        QMessageBox::warning(
            parent, title,
            tr("Failed to export funscripts: %1").arg(QString::fromStdString(error)));
        return;
    }
    if (written.empty()) {
        QMessageBox::warning(parent, title,
                             tr("No movement track has samples: nothing was written."));
        return;
    }
    const auto names = [](const std::vector<std::string>& paths) {
        QStringList list;
        for (const std::string& path : paths)
            list << QFile::decodeName(QByteArray::fromStdString(path));
        return list.join(QLatin1Char('\n'));
    };
    QString told = tr("Written:\n%1").arg(names(written));
    // The removed list is shown only when the export deleted files of the earlier set.
    if (!removed.empty())
        told += tr("\n\nRemoved, as the new set has no such axis:\n%1").arg(names(removed));
    QMessageBox::information(parent, title, told);
}
