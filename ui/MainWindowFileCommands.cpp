// File commands of the main window: open, recent files, close, and the raster and vector
// saves.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <list>
#include <map>
#include <utility>
#include <vector>

#include "app/CAppSettings.h"
#include "export/SaveFormatCode.h"
#include "export/SaveVectors.h"
#include "ui/CBusyWork.h"
#include "ui/CheckedSaveFile.h"
#include "ui/MainWindow.h"
#include "ui/QVecView.h"

namespace
{
const QString TitleForMessages = QStringLiteral("Quillforge");

// The filters of the raster save and the format each one writes.
const char* const RasterFilters = "Bitmap file format (*.bmp);;TIFF file format (*.tif);;PNG file format (*.png)";
const QStringList RasterSuffixes = {QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("png")};

// Filter patterns of the vector save dialog and their save codes, first match wins.
struct VectorFilterCode
{
    const char* pattern;
    int code;
};
const VectorFilterCode VectorFilterCodes[] = {
    {"*.dxf", SaveFormatDxf}, {"*.svg", SaveFormatSvg}, {"*.emf", SaveFormatEmf},  {"*.eps", SaveFormatEps},
    {"*.ai", SaveFormatAi},   {"*.ild", SaveFormatIlda}, {"*.plt", SaveFormatHpgl},
};

int VectorFormatCodeOf(const QString& selectedFilter)
{
    for (const VectorFilterCode& entry : VectorFilterCodes)
    {
        if (selectedFilter.contains(QLatin1String(entry.pattern)))
            return entry.code;
    }
    return SaveFormatDxf;
}

// The formats the vector save offers, in the order of its filters.
const int OfferedVectorFormats[] = {SaveFormatDxf, SaveFormatSvg, SaveFormatEps,
                                    SaveFormatAi,  SaveFormatHpgl, SaveFormatIlda};

// The offered format whose extension the name carries (any case), or -1.
int VectorFormatCodeOfName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    for (int code : OfferedVectorFormats)
    {
        if (suffix.compare(QLatin1String(SaveFormatExtension(code)), Qt::CaseInsensitive) == 0)
            return code;
    }
    return -1;
}

// The extension the save dispatcher gives a file of the code (without the dot).
QString VectorExtensionOf(int code)
{
    const char* extension = SaveFormatExtension(code);
    return extension == nullptr ? QString() : QString::fromLatin1(extension);
}

// The last-used path without its extension: the raster's name offered for the vectors.
// Only a dot in the file name counts; one in a folder name is not an extension.
QString WithoutExtension(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return dot <= slash ? path : path.left(dot);
}
// A file marked read-only is not replaced by a save. The savers write a new file and
// move it over the old one, which a folder allows whatever the old file's own marks say;
// and a file without any write permission stays protected even for an administrator, as
// a read-only file is on the platform the program comes from.
bool IsReadOnlyFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return false;
    // The User flags say what this process may do (everything, for an administrator);
    // the others are the file's own marks.
    const QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !info.isWritable() || (info.permissions() & anyWrite) == 0;
}

QString ReadOnlyReason()
{
    return MainWindow::tr("The file is read-only.");
}

// Why a file could not be opened: missing, of a format no reader knows, or of a known
// format but damaged or cut short.
QString LoadFailureReason(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return MainWindow::tr("The file does not exist.");
    if (!QImageReader(fileName).canRead())
        return MainWindow::tr("The file is not in an image format this program can read.");
    return MainWindow::tr("The file is damaged or incomplete.");
}
}  // namespace

void MainWindow::OnFileOpen()
{
    if (CBusyWork::IsRunning())
        return;
    FileDialogRequest request;
    request.caption = tr("Select Images");
    request.directory = AppSettings().LastUsedOpenPath;
    request.filter = tr("Images (*.jpg *.png *.bmp);;All Files (*)");
    const FileDialogAnswer answer = AskFileName(request, QStringLiteral("fileOpenDlgData"));
    if (answer.fileName.isEmpty())
        return;
    LoadFile(answer.fileName);
}

bool MainWindow::ConfirmDropUnsavedWork(bool includeRaster)
{
    const bool vectors = m_doc.HasUnsavedVectors();
    const bool raster = includeRaster && m_doc.RasterUnsaved();
    // Vectors a raster command cleared are lost with the document too; an undo (which
    // asks without the raster) brings them back rather than losing them.
    const bool earlierVectors = includeRaster && m_doc.HistoryHoldsUnsavedVectors();
    if (!vectors && !raster && !earlierVectors)
        return true;
    // They can be saved only once undone, so the question names them and says how.
    const QString earlier =
        earlierVectors
            ? tr("The vectors of the earlier image, which Undo can bring back, have not been saved; to keep "
                 "them, cancel, undo and save them.")
            : QString();
    if (!vectors && !raster)
    {
        const int answer = RunMessageBox(QMessageBox::Question, TitleForMessages,
                                         earlier + QStringLiteral("\n\n") + tr("Discard them?"),
                                         QMessageBox::Discard | QMessageBox::Cancel);
        return answer == QMessageBox::Discard;
    }
    QString question = vectors && raster
                           ? tr("The vectors and the changed raster image have not been saved. Save them first?")
                       : vectors ? tr("The vectors have not been saved. Save them first?")
                                 : tr("The changed raster image has not been saved. Save it first?");
    if (earlierVectors)
        question = earlier + QStringLiteral("\n\n") + question;
    const int answer = RunMessageBox(QMessageBox::Question, TitleForMessages, question,
                                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    // A cancelled or failed save keeps the work, and the other save is not asked.
    if (vectors)
    {
        OnFileSaveAsVector();
        if (m_doc.HasUnsavedVectors())
            return false;
    }
    if (raster)
    {
        OnSaveRasterAs();
        if (m_doc.RasterUnsaved())
            return false;
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (CBusyWork::IsRunning())
    {
        // The window cannot go while a step works on its document. The request is kept and
        // taken up once the step is over, as one made a moment later would be; dropped, it
        // would leave the user waiting for a close that never comes.
        event->ignore();
        if (!m_closeWaiting)
        {
            m_closeWaiting = true;
            QTimer::singleShot(CloseRetryMs, this, &MainWindow::CloseWhenIdle);
        }
        return;
    }
    if (ConfirmDropUnsavedWork())
        event->accept();
    else
        event->ignore();
}

void MainWindow::CloseWhenIdle()
{
    // A message the finished command shows (a failure, a warning) is read first.
    if (CBusyWork::IsRunning() || QApplication::activeModalWidget() != nullptr)
    {
        QTimer::singleShot(CloseRetryMs, this, &MainWindow::CloseWhenIdle);
        return;
    }
    m_closeWaiting = false;
    close();
}

void MainWindow::LoadFile(const QString& fileName)
{
    if (CBusyWork::IsRunning() || !ConfirmDropUnsavedWork())
        return;
    AppSettings().LastUsedOpenPath = fileName;

    // The document open now is set aside while the file is read, so that a file that
    // cannot be read leaves it as it was, undo history included. Lists swap and the
    // history moves without copying, and the image is shared.
    QImage keptImage = m_doc.Image;
    std::list<CVecCont> keptContours;
    keptContours.swap(m_doc.Contours);
    std::vector<CVecArc> keptArcs;
    keptArcs.swap(m_doc.Arcs);
    CUndoStack keptHistory(std::move(m_doc.UndoHistory));
    const bool keptUnsaved = m_doc.VectorsUnsaved;
    const int keptFromStep = m_doc.VectorsFromStep;
    const int keptRasterSaved = m_doc.RasterSavedState;
    std::map<int, bool> keptVectorSteps;
    keptVectorSteps.swap(m_doc.KeptVectorsUnsaved);

    // The file is read off the GUI thread; meanwhile the views paint the image set aside.
    ShowImageInViews(&keptImage);
    int loaded = 1;
    RunBusy([this, &fileName, &loaded]() { loaded = m_doc.Load(fileName); }, false);
    if (loaded != 0 || m_doc.GetImage()->isNull())
    {
        m_doc.Image = keptImage;
        m_doc.Contours.swap(keptContours);
        m_doc.Arcs.swap(keptArcs);
        m_doc.UndoHistory = std::move(keptHistory);
        m_doc.VectorsUnsaved = keptUnsaved;
        m_doc.VectorsFromStep = keptFromStep;
        m_doc.RasterSavedState = keptRasterSaved;
        m_doc.KeptVectorsUnsaved.swap(keptVectorSteps);
        ShowImageInViews(m_doc.GetImage());
        RemoveRecentFile(fileName);
        const QString reason = LoadFailureReason(fileName);
        RunMessageBox(QMessageBox::Warning, TitleForMessages,
                      tr("Cannot open \"%1\".\n%2").arg(QDir::toNativeSeparators(fileName), reason), QMessageBox::Ok);
        return;
    }

    // Shows the new image in the views as well.
    ShowClosedDocument();

    m_mainView->ZoomOriginal(QGraphicsView::AnchorViewCenter);
    m_magnifierView->SetScale(5.0, QGraphicsView::AnchorViewCenter);
    m_overView->ZoomToFit(QGraphicsView::AnchorViewCenter);

    emit SignalFileOpened(true);
    emit SignalImageChanged();
    ShowFileInTitle(fileName);
    UpdateViews();
    SetCurrentFile(fileName);
}

void MainWindow::OnOpenRecentFile()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (action != nullptr)
        LoadFile(action->data().toString());
}

void MainWindow::OnFileClose()
{
    if (CBusyWork::IsRunning() || !ConfirmDropUnsavedWork())
        return;
    m_doc.Reset();
    // The steps belong to the closed image: none of them may come back into an empty
    // window, and their copies of the image are freed now.
    m_doc.ClearUndoHistory();
    ShowClosedDocument();
    ShowFileInTitle(QString());
}

void MainWindow::ShowImageInViews(QImage* image)
{
    m_mainView->SetImage(image);
    m_magnifierView->SetImage(image);
    m_overView->SetImage(image);
}

void MainWindow::ShowClosedDocument()
{
    ShowImageInViews(m_doc.GetImage());
    m_progressBar->setValue(0);
    UpdateViews();
    emit SignalFileOpened(false);
    emit SignalImageChanged();
}

void MainWindow::OnSaveRasterAs()
{
    // Reached also by callers other than the (disabled) menu entry: nothing to save.
    if (m_doc.GetImage()->isNull() || CBusyWork::IsRunning())
        return;
    FileDialogRequest request;
    request.save = true;
    request.caption = tr("Save Raster Image");
    request.directory = AppSettings().LastUsedOpenPath;
    request.filter = QLatin1String(RasterFilters);
    request.filterSuffixes = RasterSuffixes;
    const FileDialogAnswer answer = AskFileName(request, QStringLiteral("rasterFileSaveDlgData"));
    if (answer.fileName.isEmpty())
        return;
    if (IsReadOnlyFile(answer.fileName))
    {
        RunMessageBox(QMessageBox::Warning, TitleForMessages,
                      tr("The raster image could not be saved to \"%1\".\n%2")
                          .arg(QDir::toNativeSeparators(answer.fileName), ReadOnlyReason()),
                      QMessageBox::Ok);
        return;
    }
    // A large scan takes a while to encode: written off the GUI thread.
    QString failure;
    RunBusy([this, &failure, &answer]() { failure = SaveRasterImage(answer.fileName, answer.selectedFilter); },
            false);
    if (!failure.isEmpty())
    {
        RunMessageBox(QMessageBox::Warning, TitleForMessages, failure, QMessageBox::Ok);
        return;
    }
    // The open document is now the file just written.
    m_doc.MarkRasterSaved();
    ShowFileInTitle(answer.fileName);
    ShowStatusMessage(tr("Raster image saved to %1").arg(QFileInfo(answer.fileName).fileName()));
}

// Answers an empty text when the image was written, else why not.
QString MainWindow::SaveRasterImage(const QString& fileName, const QString& selectedFilter)
{
    // The format follows the name's suffix; a name without one is written in the format of
    // the chosen filter.
    QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (format.isEmpty())
    {
        const int index = QString::fromLatin1(RasterFilters).split(QStringLiteral(";;")).indexOf(selectedFilter);
        format = RasterSuffixes.value(index >= 0 ? index : RasterSuffixes.size() - 1).toLatin1();
    }
    const auto failure = [&fileName](const QString& reason) {
        return tr("The raster image could not be saved to \"%1\".\n%2")
            .arg(QDir::toNativeSeparators(fileName), reason);
    };
    // The encoders do not all look at what their writes answer, and the file's buffer is
    // flushed only when it closes: written straight to the name, a full disk left a cut
    // file reported as saved, in place of the old one. The picture is written beside it
    // and moves over the name only once every byte is on the disk.
    CheckedSaveFile file(fileName);
    // A folder that lets the file be written but no new one be made there still takes it,
    // written in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return failure(file.errorString());
    QImageWriter writer(&file, format);
    if (!writer.write(*m_doc.GetImage()))
    {
        file.cancelWriting();
        return failure(writer.errorString());
    }
    // The buffered tail is written out here, where a failure to write it shows.
    if (!file.flush() || file.WriteFailed())
    {
        file.cancelWriting();
        return failure(tr("Not all of the file could be written; the disk may be full."));
    }
    if (!file.commit())
        return failure(file.errorString());
    return QString();
}

void MainWindow::OnFileSaveAsVector()
{
    if (CBusyWork::IsRunning())
        return;
    if (m_doc.Contours.empty() && m_doc.Arcs.empty())
    {
        RunMessageBox(QMessageBox::Warning, TitleForMessages, tr("No vector data, please vectorize the image"),
                      QMessageBox::Ok);
        return;
    }

    // The dialog offers the raster's name with the extension of the first format, and
    // adds the chosen filter's extension to a name typed without one.
    FileDialogRequest request;
    request.save = true;
    request.caption = tr("Save to Vector Format");
    request.directory = WithoutExtension(AppSettings().LastUsedOpenPath) + QLatin1Char('.') +
                        VectorExtensionOf(OfferedVectorFormats[0]);
    request.filter = VectorFileFilters();
    for (int code : OfferedVectorFormats)
        request.filterSuffixes.append(VectorExtensionOf(code));
    request.options = QFileDialog::DontUseNativeDialog;
    const FileDialogAnswer answer = AskFileName(request, QStringLiteral("fileSaveAsVectorDlgData"));
    if (answer.fileName.isEmpty())
        return;

    // A name that carries one of the offered extensions is saved in that format whatever
    // filter was shown; a name without extension gets the filter's (a folder's name stays
    // as it is, to fail as one).
    int code = VectorFormatCodeOfName(answer.fileName);
    QString path = answer.fileName;
    if (code < 0)
    {
        code = VectorFormatCodeOf(answer.selectedFilter);
        const QFileInfo info(path);
        if (info.suffix().isEmpty() && !info.isDir())
            path += QLatin1Char('.') + VectorExtensionOf(code);
    }
    if (IsReadOnlyFile(path))
    {
        RunMessageBox(QMessageBox::Warning, TitleForMessages,
                      tr("The vectors could not be saved to \"%1\".\n%2")
                          .arg(QDir::toNativeSeparators(path), ReadOnlyReason()),
                      QMessageBox::Ok);
        return;
    }
    // The DXF options are asked here, on the GUI thread; the writing runs off it.
    if (code == SaveFormatDxf && !askDxfOptions())
        return;
    int result = SaveFileNotWritten;
    RunBusy([this, &result, &path, code]() { result = SaveVectorsExactly(path, code); }, false);
    if (result == SaveOk)
    {
        m_doc.VectorsUnsaved = false;
        UpdateWindowModified();
        ShowStatusMessage(tr("Vectors saved to %1").arg(QFileInfo(path).fileName()));
    }
    if (result == SaveIldaOverflow)
    {
        RunMessageBox(QMessageBox::Warning, TitleForMessages,
                      tr("The format holds at most 65535 points; only the first ones were saved to \"%1\".")
                          .arg(QDir::toNativeSeparators(path)),
                      QMessageBox::Ok);
    }
    else if (result != SaveOk && result != CVecDoc::SaveNotRun)
    {
        RunMessageBox(QMessageBox::Warning, TitleForMessages,
                      tr("The vectors could not be saved to \"%1\".").arg(QDir::toNativeSeparators(path)),
                      QMessageBox::Ok);
    }
}

// The save dispatcher puts the format's extension on the name it writes, while the user
// confirmed (and agreed to replace) one name in the dialog. A name that the dispatcher would
// change is written in a staging folder beside it and then moved over the confirmed name,
// so no other file is created or replaced.
int MainWindow::SaveVectorsExactly(const QString& path, int formatCode)
{
    if (QString::fromStdString(SaveVectorsOutputPath(path.toStdString(), formatCode)) == path)
        return m_doc.SaveVector(path, formatCode, false);

    const QFileInfo target(path);
    QTemporaryDir staging(target.absolutePath() + QStringLiteral("/.quillforge-save-XXXXXX"));
    if (!staging.isValid())
        return SaveFileNotWritten;
    const QString base = target.completeBaseName().isEmpty() ? QStringLiteral("vectors") : target.completeBaseName();
    const QString stagedName = staging.filePath(base);
    const QString written = QString::fromStdString(SaveVectorsOutputPath(stagedName.toStdString(), formatCode));
    const int result = m_doc.SaveVector(stagedName, formatCode, false);
    if (result != SaveOk && result != SaveIldaOverflow)
        return result;
    // Within one folder a rename replaces the old file in one step.
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) != 0)
        return SaveFileNotWritten;
    return result;
}
