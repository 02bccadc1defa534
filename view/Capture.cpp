// Pictures of the field: movie images, screenshots and printing, all
// rendered off screen at the size wanted.

#include "Mero3KView.h"

#include "DocumentSettings.h"
#include "MessageBoxes.h"
#include "Mero3KDoc.h"
#include "MovieWriter.h"
#include "ViewGeometry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <GL/gl.h>

#include <algorithm>

namespace {

// An empty movie setting stands for the current directory, so every name built from it below still
// has a directory part.
QString movieDirectory(const QString& setting)
{
    return setting.isEmpty() ? QStringLiteral(".") : setting;
}

} // namespace

// The counter is zero-padded to five digits and the format is lower-cased for the suffix: counter
// 42 with format "PNG" gives img00042.png in the movie directory.
QString Mero3KView::movieImageName(int counter) const
{
    const auto& movie = document->settings.movie;
    const QString name = tr("img") + QStringLiteral("%1").arg(counter, 5, 10, QLatin1Char('0')) + u'.'
                         + movie.format.toLower();
    return QDir(movieDirectory(movie.filename)).filePath(name);
}

QString Mero3KView::movieFileName() const
{
    return QDir(movieDirectory(document->settings.movie.filename)).filePath(tr("movie") + QStringLiteral(".mp4"));
}

// The recording size is the picture size cut down to the GL limit; a limit of 0, when no GL
// context could be made current, leaves the wanted size as it is. Any negative audio choice
// becomes -1, and numbering starts at 1.
MovieSettings Mero3KView::movieSettings()
{
    const auto& video = document->settings.movie.video;
    MovieSettings settings;
    settings.fileName = QFile::encodeName(movieFileName()).toStdString();
    const int limit = pictureLimit();
    const QSize size = limit > 0 ? clampedPictureSize(pictureSize(), limit) : pictureSize();
    settings.width = size.width();
    settings.height = size.height();
    settings.fps = video.fps;
    settings.speed = video.speed;
    settings.soundOutput = video.audio >= 0 ? video.audio : -1;
    settings.firstNumber = 1;
    return settings;
}

QString Mero3KView::screenshotName() const
{
    const auto& movie = document->settings.movie;
    return QDir(movieDirectory(movie.filename)).filePath(tr("screenshot") + u'.' + movie.format.toLower());
}

// A missing directory is created only after the user agrees. QDir::mkdir makes just the last
// level, so a missing parent ends in the error message. A path that exists but is a file is
// refused.
bool Mero3KView::checkMovieDirectory()
{
    QString& setting = document->settings.movie.filename;
    const QString path = movieDirectory(setting);
    const QFileInfo info(path);
    if (!info.exists()) {
        const QString text = tr("A directory with the name \"") + setting + tr("\" does not exist !\nShould it be created ?");
        if (!askYesNo(this, QMessageBox::Warning, tr("Warning !"), text))
            return false;
        if (!QDir().mkdir(path)) {
            showCritical(this, tr("Error !!!"), tr("Error while creating the new directory !"));
            return false;
        }
    } else if (!info.isDir()) {
        showCritical(this, tr("Error !!!"), tr("The given path: ") + setting + tr("\n is not a directory !"));
        return false;
    }
    // The setting is rewritten in place as the cleaned path with a trailing slash, so an empty
    // setting is stored as "./".
    setting = QDir::cleanPath(path) + u'/';
    return true;
}

// Returns an empty image when GL gives no limit or cannot be made current. Otherwise the scene is
// drawn into an off-screen buffer at the wanted size, clamped to the limit, and read back
// unflipped, in GL's row order.
QImage Mero3KView::readScene(QSize wanted)
{
    // Only saveMovieImage leaves a picture for the screen in the buffer.
    showCapture_ = false;
    const int limit = pictureLimit();
    if (limit <= 0 || !beginGl())
        return {};
    const QSize size = clampedPictureSize(wanted, limit);

    if (!captureBuffer_ || captureBuffer_->size() != size) {
        // The old buffer is released before the new one is allocated, so only one buffer of either
        // size is held in the context at a time.
        captureBuffer_.reset();
        captureBuffer_ = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::Depth);
    }
    QImage image;
    // If the buffer is invalid or cannot be bound, the result stays null, but endGl still runs.
    if (captureBuffer_->isValid() && captureBuffer_->bind()) {
        drawScene(size.width(), size.height());
        // Reading back waits for the drawing; no glFinish needed.
        image = captureBuffer_->toImage(false);
        captureBuffer_->release();
    }
    endGl();
    return image;
}

// The largest side a picture may have is the smallest of the maximum viewport width, the maximum
// viewport height and the maximum texture size. For example, 16384 by 16384 with textures of 8192
// gives 8192. The result is never below 1 while GL works, and it is 0 when GL cannot be made
// current.
int Mero3KView::pictureLimit()
{
    if (!beginGl())
        return 0;
    GLint viewport[2] = {0, 0};
    GLint texture = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    endGl();
    return std::max(1, std::min({viewport[0], viewport[1], int(texture)}));
}

// Screenshots and printing need the picture upright, so the read-back is turned with
// uprightFromGl; a null image is passed on untouched.
QImage Mero3KView::renderScene(QSize wanted)
{
    QImage image = readScene(wanted);
    if (image.isNull())
        return image;
    return uprightFromGl(std::move(image));
}

// With resize set, the fixed movie size is used. Otherwise the widget size is taken in device
// pixels: 800 by 600 at a ratio of 1.5 gives 1200 by 900.
QSize Mero3KView::pictureSize() const
{
    const auto& movie = document->settings.movie;
    const qreal ratio = devicePixelRatioF();
    return movie.resize ? QSize(movie.size.x, movie.size.y) : QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void Mero3KView::renderImage()
{
    pixmap = renderScene(pictureSize());
}

// An MP4 recording hands the raw read-back to MovieRecording. Without one, each tick becomes a
// numbered image file through the background writer.
void Mero3KView::saveMovieImage()
{
    if (MovieRecording* movie = runner->movie.get()) {
        const MovieSettings& settings = movie->settings();
        const QSize size(MovieRecording::evenSide(settings.width), MovieRecording::evenSide(settings.height));
        const QImage picture = readScene(size);
        // Only a non-null picture of exactly the requested size is passed to the encoder. A null
        // picture, or one of another size, is reported as a failed movie image under the movie
        // file's name.
        showCapture_ = !picture.isNull();
        // The encoder takes the picture as GL read it back.
        if (picture.size() != size || !movie->addPicture(picture.constBits(), int(picture.bytesPerLine()), true))
            slotMovieImageFailed(QString::fromStdString(settings.fileName));
        return;
    }
    // The tick draws and reads back only; the writer's thread turns the
    // picture upright (uprightFromGl, as renderScene does).
    QImage picture = readScene(pictureSize());
    const auto& movie = document->settings.movie;
    // A failed write is reported by the writer; one without a picture here.
    showCapture_ = !picture.isNull();
    // The file name uses the runner's current image counter, both for the error and for the
    // written image.
    if (picture.isNull())
        slotMovieImageFailed(movieImageName(runner->imageCounter));
    else
        movieWriter_->write(std::move(picture), MovieWriter::Layout::GlReadBack, movieImageName(runner->imageCounter),
                            movie.format.toLatin1(), movie.quality);
}

// The runner's movie is ended before the writer is told to finish.
void Mero3KView::finishMovie()
{
    runner->endMovie();
    movieWriter_->finish();
}

// After the first failure, movieFailed_ stays set and any later failure returns at once without a
// second message.
void Mero3KView::slotMovieImageFailed(const QString& fileName)
{
    // One message per recording; the recording ends as Record ends it.
    if (movieFailed_)
        return;
    movieFailed_ = true;
    // Whether the output was an MP4 is read before endMovie runs, so the message names the kind of
    // output that failed.
    const bool mp4 = runner->movie != nullptr;
    // Only an active recording is paused: the timer stops, the image counter returns to 0 and the
    // sources are suspended. In other states only endMovie runs.
    if (runner->runState == RunController::Recording) {
        runner->stopTimer();
        runner->runState = RunController::Paused;
        runner->imageCounter = 0;
        runner->suspendSources();
    }
    // What the movie holds so far is kept.
    runner->endMovie();
    showCritical(this, tr("Error !!!"),
                 (mp4 ? tr("The movie \"%1\" could not be written on; the recording was stopped.")
                      : tr("The movie image \"%1\" could not be written; the recording was stopped."))
                     .arg(fileName));
}

// The screenshot always goes to the same name in the movie directory, so each new one replaces the
// file written before it.
void Mero3KView::slotScreenShot()
{
    if (!checkMovieDirectory())
        return;
    renderImage();
    const auto& movie = document->settings.movie;
    const QString name = screenshotName();
    QImageWriter writer(name, movie.format.toLatin1());
    writer.setQuality(movie.quality);
    // A null picture, as when GL was unavailable, is reported the same way as a failed write.
    if (pixmap.isNull() || !writer.write(pixmap)) {
        showCritical(this, tr("Error !!!"), tr("The screenshot could not be written to\n%1").arg(name));
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                    tr("Created screenshot and stored it under:\n") + name, QMessageBox::NoButton, this);
    box.addButton(QStringLiteral("Okay"), QMessageBox::AcceptRole);
    box.exec();
}

// The view is suspended for as long as the print dialog is open. The printer is preset from the
// stored resolution and orientation, and the dialog allows exactly one page, with no page range.
void Mero3KView::printField(QWidget* dialogParent)
{
    suspendView();
    const auto& settings = document->settings.printer;
    QPrinter printer(QPrinter::PrinterResolution);
    printer.setFromTo(0, 0);
    printer.setPageOrder(QPrinter::FirstPageFirst);
    printer.setFullPage(false);
    printer.setResolution(settings.resolution);
    printer.setPageOrientation(settings.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setColorMode(QPrinter::Color);
    QPrintDialog dialog(&printer, dialogParent);
    dialog.setMinMax(1, 1);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() == QDialog::Accepted)
        printFieldReporting(printer);
    resumeView();
}

bool Mero3KView::printFieldReporting(QPrinter& printer)
{
    if (printFieldTo(printer))
        return true;
    // Told as a failed screenshot is: nothing else would show it.
    const QString target = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    showCritical(this, tr("Error !!!"), tr("The wave field could not be printed to\n%1").arg(target));
    return false;
}

// The field is placed inside the page's printable rectangle, measured in device pixels at the
// printer's resolution, by printPlacement from the page size and the widget size. An empty
// placement fails. Rendering at the placement's own size means drawImage does not scale, and the
// result of end() is returned, so a failed spool also counts as a failure.
bool Mero3KView::printFieldTo(QPrinter& printer)
{
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect place = printPlacement(page.size(), size());
    if (place.isEmpty())
        return false;
    // Off-screen pictures show the field even while the window is blank.
    const QImage picture = renderScene(place.size());
    if (picture.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.drawImage(place, picture);
    return painter.end();
}
