// The movie options dialog: directory, image format, quality, frame size,
// colour depth, and what Record writes (images or one MP4 with sound),
// loaded from a document and stored back.

#include "MovieOptions.h"

#include "ViewDialogTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImageWriter>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

// Some load() paths show a modal warning, so the cases that expect none load through
// loadExpectingNoWarning, and those that expect one queue an answer before loading.
class MovieOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void widgets();
    void opening();
    void formatListIsUpperCase();
    void format_data();
    void format();
    void warningStandsOnTheView();
    void quality_data();
    void quality();
    void choosingTheQualityEnablesTheSlider();
    void frameSize_data();
    void frameSize();
    void resizeEnablesTheSizes();
    void colourDepth_data();
    void colourDepth();
    void movieFile_data();
    void movieFile();
    void theMp4ChoiceEnablesItsSettings();
    void directoryIsStoredAsTyped();
    void directoryChooser();
    void cancelledDirectoryChooserKeepsTheName();
    void okWithoutEditsKeepsTheDocument_data();
    void okWithoutEditsKeepsTheDocument();
    void cancelChangesNothing();
    void help();
};

namespace {

// Loads `dialog` from `settings` where no warning is due: a message box
// that load() shows all the same is closed and its text returned.
QString loadExpectingNoWarning(MovieOptions& dialog, const DocumentSettings& settings)
{
    QString seen;
    // The timer fires every 10 ms while load() runs the modal box's own event loop, so the handler
    // can reach a visible QMessageBox, record its text and reject it, letting load() return
    // instead of blocking.
    QTimer guard;
    guard.setInterval(10);
    QObject::connect(&guard, &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen = box->text();
        box->reject();
    });
    guard.start();
    // guard lives on the stack and stops firing when this function returns; an empty result means
    // no box was seen.
    dialog.load(settings);
    return seen;
}

// Each name that QImageWriter reports is upper-cased, duplicates that this may create are dropped
// with the first one kept, and the rest are joined with commas so the whole list compares as one
// string in the writer's order.
QString writerFormatsUpperCase()
{
    QStringList formats;
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        formats.append(QString::fromLatin1(format).toUpper());
    formats.removeDuplicates();
    return formats.join(u',');
}

} // namespace

void MovieOptionsTest::texts_data()
{
    addTextColumns();
    QTest::newRow("groupBox5") << "groupBox5" << "Directory" << "" << "";
    QTest::newRow("textLabel1") << "textLabel1" << "Movie &Directory:" << "" << "editFilename";
    QTest::newRow("buttonFilename") << "buttonFilename" << ". . ." << "" << "";
    QTest::newRow("groupBox6") << "groupBox6" << "Options" << "" << "";
    QTest::newRow("textLabel2") << "textLabel2" << "Image &Format of the Frames:" << "" << "comboFormat";
    QTest::newRow("textLabel1_2") << "textLabel1_2" << "&Quality:" << "" << "comboQuality";
    QTest::newRow("checkResize") << "checkResize" << "&Resize Frames to" << "Alt+R" << "";
    QTest::newRow("textLabel2_2") << "textLabel2_2" << "x" << "" << "";
    QTest::newRow("checkDepth") << "checkDepth" << "set Color De&pth to" << "Alt+P" << "";
    QTest::newRow("groupBoxFile") << "groupBoxFile" << "Record writes" << "" << "";
    QTest::newRow("radioImages") << "radioImages" << "a set of &images, one per displayed frame" << "Alt+I" << "";
    QTest::newRow("radioVideo") << "radioVideo" << "one MP4 &movie with sound" << "Alt+M" << "";
    QTest::newRow("textLabelFps") << "textLabelFps" << "Frames per &second:" << "" << "spinFps";
    QTest::newRow("textLabelSpeed") << "textLabelSpeed" << "Simulated s&econds per movie second:" << "" << "editSpeed";
    QTest::newRow("textLabelAudio") << "textLabelAudio" << "Sound of o&utput:" << "" << "spinAudio";
    addButtonRows();
}

void MovieOptionsTest::texts()
{
    checkTextRowOf<MovieOptions>(QStringLiteral("Movie Recording"));
}

void MovieOptionsTest::widgets()
{
    MovieOptions unnamed;
    checkObjectNames(unnamed, QStringLiteral("MovieOptions"), QStringLiteral("movie"));
    // Index 0 of the quality combo leaves the quality to the writer and disables the slider; index
    // 1 enables the slider over 0..100.
    QCOMPARE(unnamed.comboQuality->count(), 2);
    QCOMPARE(unnamed.comboQuality->itemText(0), QStringLiteral("default"));
    QCOMPARE(unnamed.comboQuality->itemText(1), QStringLiteral("user defined"));
    QCOMPARE(unnamed.sliderQuality->orientation(), Qt::Horizontal);
    QCOMPARE(unnamed.sliderQuality->minimum(), 0);
    QCOMPARE(unnamed.sliderQuality->maximum(), 100);
    QCOMPARE(unnamed.sliderQuality->pageStep(), 10);
    QCOMPARE(unnamed.sliderQuality->value(), 0);
    // The depth entries are 1, 8, 16 and 32 bpp in that order, so index 2 later stores 16.
    QCOMPARE(unnamed.comboDepth->count(), 4);
    const QStringList depths = {"1 bpp", "8 bpp", "16 bpp", "32 bpp"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(unnamed.comboDepth->itemText(i), depths[i]);
}

void MovieOptionsTest::opening()
{
    MovieOptions dialog;
    // A default document must load with no warning box, which shows as an empty returned text.
    QCOMPARE(loadExpectingNoWarning(dialog, DocumentSettings()), QString());
    checkOpening(dialog, QSize(518, 401));
}

void MovieOptionsTest::formatListIsUpperCase()
{
    MovieOptions dialog;
    // The writer's formats in its order, spelt as documents spell them.
    QCOMPARE(dialog.formatList.join(u','), writerFormatsUpperCase());
    // PNG must be among the names, since the format tests rely on it.
    QVERIFY(dialog.formatList.contains(QStringLiteral("PNG")));
    for (const QString& format : dialog.formatList)
        QCOMPARE(format, format.toUpper());
    // The combo mirrors formatList entry for entry, so combo index i stands for formatList[i].
    QCOMPARE(dialog.comboFormat->count(), dialog.formatList.size());
    for (int i = 0; i < dialog.comboFormat->count(); ++i)
        QCOMPARE(dialog.comboFormat->itemText(i), dialog.formatList[i]);
}

// A row that warns makes load() show a warning and fall back to combo index 0; names are compared
// exactly, so png and Png warn where PNG does not.
void MovieOptionsTest::format_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("warns");
    QTest::newRow("default PNG") << "PNG" << false;
    QTest::newRow("JPEG") << "JPEG" << false;
    QTest::newRow("BMP") << "BMP" << false;
    // The comparison is exact: another letter case is not the same name.
    QTest::newRow("lower case png") << "png" << true;
    QTest::newRow("mixed case Png") << "Png" << true;
    QTest::newRow("unknown") << "XYZ" << true;
    // An empty format name is refused like any unknown one.
    QTest::newRow("empty") << "" << true;
}

void MovieOptionsTest::format()
{
    QFETCH(QString, format);
    QFETCH(bool, warns);
    DocumentSettings settings;
    settings.movie.format = format;
    MovieOptions dialog;
    // PNG is built into every image writer; the others may be plugins.
    if (!warns && format != QLatin1String("PNG") && !dialog.formatList.contains(format))
        QSKIP("the image writer of this system does not write this format");

    if (warns) {
        // The modal log is cleared and an answer is queued before load(), because the warning box
        // blocks inside load() until it is answered.
        clearModalLog();
        answerNextMessageBox(QStringLiteral("&Okay"));
        dialog.load(settings);
        QVERIFY(allModalsHandled());
        // The warning's title and text are logged joined by a bar, with the refused name
        // substituted.
        QCOMPARE(modalLog(), QStringList{QStringLiteral("Warning !|Image-format %1 is not supported!\n"
                                                        "Standard image-format is choosen.")
                                             .arg(format)});
        // The fallback is formatList's first entry, the writer's first format, which need not be
        // PNG.
        QCOMPARE(dialog.comboFormat->currentIndex(), 0);
        dialog.store(settings);
        QCOMPARE(settings.movie.format, dialog.formatList.value(0));
    } else {
        QCOMPARE(loadExpectingNoWarning(dialog, settings), QString());
        QCOMPARE(dialog.comboFormat->currentText(), format);
        dialog.store(settings);
        QCOMPARE(settings.movie.format, format);
    }

    // Choosing the last entry stores the last name in formatList.
    const int last = dialog.comboFormat->count() - 1;
    dialog.comboFormat->setCurrentIndex(last);
    dialog.store(settings);
    QCOMPARE(settings.movie.format, dialog.formatList.value(last));
}

void MovieOptionsTest::warningStandsOnTheView()
{
    DocumentSettings settings;
    settings.movie.format = QStringLiteral("png");
    QWidget view;
    MovieOptions dialog(&view);
    QWidget* parent = nullptr;
    QString icon;
    QStringList buttons;
    // The handler records the box's parent, icon and button texts, then clicks its first button so
    // that load() can go on.
    onNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        parent = box->parentWidget();
        icon = box->icon() == QMessageBox::Warning ? QStringLiteral("warning") : QStringLiteral("other");
        for (QAbstractButton* button : box->buttons())
            buttons.append(button->text());
        box->buttons().constFirst()->click();
    });
    dialog.load(settings);
    QVERIFY(allModalsHandled());
    // The warning is parented to the widget that the dialog was given as its parent.
    QCOMPARE(parent, &view);
    QCOMPARE(icon, QStringLiteral("warning"));
    QCOMPARE(buttons, QStringList{QStringLiteral("&Okay")});
}

// Any negative quality means the writer's default: it loads as entry 0 with the slider disabled at
// 0 and stores -1. Values from 0 upward load as entry 1 on the slider, and 150 is clamped by the
// slider's range to 100.
void MovieOptionsTest::quality_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("sliderEnabled");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("stored");
    QTest::newRow("writer's default") << -1 << 0 << false << 0 << -1;
    QTest::newRow("other negative") << -5 << 0 << false << 0 << -1;
    QTest::newRow("zero") << 0 << 1 << true << 0 << 0;
    QTest::newRow("75") << 75 << 1 << true << 75 << 75;
    QTest::newRow("100") << 100 << 1 << true << 100 << 100;
    QTest::newRow("above the range") << 150 << 1 << true << 100 << 100;
}

void MovieOptionsTest::quality()
{
    QFETCH(int, quality);
    QFETCH(int, entry);
    QFETCH(bool, sliderEnabled);
    QFETCH(int, position);
    QFETCH(int, stored);
    DocumentSettings settings;
    settings.movie.quality = quality;
    MovieOptions dialog;
    dialog.sliderQuality->setValue(33); // a previous state that load must replace
    dialog.load(settings);
    QCOMPARE(dialog.comboQuality->currentIndex(), entry);
    QCOMPARE(dialog.sliderQuality->isEnabled(), sliderEnabled);
    // For entry 0 the slider reads 0 although 33 was set before, so load() resets it as well.
    QCOMPARE(dialog.sliderQuality->value(), position);
    dialog.store(settings);
    QCOMPARE(settings.movie.quality, stored);
}

void MovieOptionsTest::choosingTheQualityEnablesTheSlider()
{
    DocumentSettings settings;
    MovieOptions dialog;
    dialog.load(settings);
    QVERIFY(!dialog.sliderQuality->isEnabled());

    // Chosen with the keyboard, as a user would.
    dialog.comboQuality->setFocus();
    // Down moves the combo to index 1, and that change alone must enable the slider.
    QTest::keyClick(dialog.comboQuality, Qt::Key_Down);
    QCOMPARE(dialog.comboQuality->currentIndex(), 1);
    QVERIFY(dialog.sliderQuality->isEnabled());
    // One page step from 0 is the slider's pageStep of 10, which store() writes as the quality.
    dialog.sliderQuality->triggerAction(QAbstractSlider::SliderPageStepAdd);
    dialog.store(settings);
    QCOMPARE(settings.movie.quality, 10);

    // Back on index 0 the slider is disabled, and -1 is stored although the slider still reads 10.
    QTest::keyClick(dialog.comboQuality, Qt::Key_Up);
    QVERIFY(!dialog.sliderQuality->isEnabled());
    dialog.store(settings);
    QCOMPARE(settings.movie.quality, -1);

    // The slot takes the combo index directly: 1 enables the slider and 0 disables it.
    dialog.slotQualityDefault(1);
    QVERIFY(dialog.sliderQuality->isEnabled());
    dialog.slotQualityDefault(0);
    QVERIFY(!dialog.sliderQuality->isEnabled());
}

void MovieOptionsTest::frameSize_data()
{
    QTest::addColumn<bool>("width");    // else the height
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    // Before: 720 x 576.
    for (const bool width : {true, false}) {
        // Every case runs for the width and then for the height. Whole numbers are clamped into
        // 1..kMaxFrameSide, so 0 and -3 give 1, and both 9000 and a number beyond int give 8192;
        // text that is not a whole number, such as 12.5, keeps the old side.
        const char* side = width ? "width" : "height";
        const int old = width ? 720 : 576;
        QTest::addRow("%s 640", side) << width << "640" << 640;
        QTest::addRow("%s with blanks", side) << width << " 800 " << 800;
        QTest::addRow("%s one", side) << width << "1" << 1;
        QTest::addRow("%s largest", side) << width << "8192" << MovieOptions::kMaxFrameSide;
        QTest::addRow("%s zero", side) << width << "0" << 1;
        QTest::addRow("%s negative", side) << width << "-3" << 1;
        QTest::addRow("%s beyond the buffer", side) << width << "9000" << MovieOptions::kMaxFrameSide;
        QTest::addRow("%s beyond int", side) << width << "99999999999" << MovieOptions::kMaxFrameSide;
        QTest::addRow("%s letters", side) << width << "abc" << old;
        QTest::addRow("%s empty", side) << width << "" << old;
        QTest::addRow("%s real", side) << width << "12.5" << old;
    }
}

void MovieOptionsTest::frameSize()
{
    QFETCH(bool, width);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    // The limit is pinned here because the largest row types 8192 literally.
    QCOMPARE(MovieOptions::kMaxFrameSide, 8192);
    DocumentSettings settings;
    MovieOptions dialog;
    dialog.load(settings);
    // A default document loads a frame size of 720 x 576.
    QCOMPARE(dialog.lineSizeX->text(), QStringLiteral("720"));
    QCOMPARE(dialog.lineSizeY->text(), QStringLiteral("576"));

    QLineEdit* edited = width ? dialog.lineSizeX : dialog.lineSizeY;
    edited->selectAll();
    QTest::keyClicks(edited, typed);
    // keyClicks with an empty string types nothing, so the selected text is cleared explicitly.
    if (typed.isEmpty())
        edited->clear();
    dialog.store(settings);
    QCOMPARE(width ? settings.movie.size.x : settings.movie.size.y, stored);
    // The side that was not edited must keep its default.
    QCOMPARE(width ? settings.movie.size.y : settings.movie.size.x, width ? 576 : 720);
}

void MovieOptionsTest::resizeEnablesTheSizes()
{
    DocumentSettings settings;
    settings.movie.resize = false;
    MovieOptions dialog;
    dialog.load(settings);
    QVERIFY(!dialog.checkResize->isChecked());
    QVERIFY(!dialog.lineSizeX->isEnabled());
    QVERIFY(!dialog.lineSizeY->isEnabled());
    dialog.checkResize->click();
    QVERIFY(dialog.lineSizeX->isEnabled());
    QVERIFY(dialog.lineSizeY->isEnabled());
    dialog.store(settings);
    QCOMPARE(settings.movie.resize, true);
    dialog.checkResize->click();
    QVERIFY(!dialog.lineSizeX->isEnabled());
    QVERIFY(!dialog.lineSizeY->isEnabled());
    dialog.store(settings);
    QCOMPARE(settings.movie.resize, false);
    // A size from a file that no buffer holds is mended once accepted.
    settings.movie.size.x = 100000;
    dialog.load(settings);
    // load() shows an oversized 100000 unchanged; only store() clamps it to kMaxFrameSide.
    QCOMPARE(dialog.lineSizeX->text(), QStringLiteral("100000"));
    dialog.store(settings);
    QCOMPARE(settings.movie.size.x, MovieOptions::kMaxFrameSide);
}

// Only 1, 8, 16 and 32 have an entry; any other depth, such as 24 or 0, shows 32 bpp and is stored
// as 32. active is kept as it was and also decides whether the combo is enabled.
void MovieOptionsTest::colourDepth_data()
{
    QTest::addColumn<int>("bpp");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");
    QTest::newRow("1") << 1 << true << "1 bpp" << 1;
    QTest::newRow("8") << 8 << false << "8 bpp" << 8;
    QTest::newRow("16") << 16 << true << "16 bpp" << 16;
    QTest::newRow("32") << 32 << false << "32 bpp" << 32;
    QTest::newRow("24 from a file") << 24 << true << "32 bpp" << 32;
    QTest::newRow("0 from a file") << 0 << false << "32 bpp" << 32;
}

void MovieOptionsTest::colourDepth()
{
    QFETCH(int, bpp);
    QFETCH(bool, active);
    QFETCH(QString, shown);
    QFETCH(int, stored);
    DocumentSettings settings;
    settings.movie.color.bpp = bpp;
    settings.movie.color.active = active;
    MovieOptions dialog;
    dialog.load(settings);
    QCOMPARE(dialog.comboDepth->currentText(), shown);
    QCOMPARE(dialog.checkDepth->isChecked(), active);
    QCOMPARE(dialog.comboDepth->isEnabled(), active);
    dialog.store(settings);
    QCOMPARE(settings.movie.color.bpp, stored);
    QCOMPARE(settings.movie.color.active, active);

    dialog.checkDepth->click();
    QCOMPARE(dialog.comboDepth->isEnabled(), !active);
    // Index 2 is the 16 bpp entry.
    dialog.comboDepth->setCurrentIndex(2);
    dialog.store(settings);
    QCOMPARE(settings.movie.color.bpp, 16);
    QCOMPARE(settings.movie.color.active, !active);
}

void MovieOptionsTest::movieFile_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<int>("fps");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<int>("audio");       // as the spin box shows it: from 1, 0 none
    QTest::addColumn<int>("storedFps");
    QTest::addColumn<double>("storedSpeed");
    QTest::addColumn<int>("storedAudio"); // as the document counts: from 0, -1 none
    // Before: images, 25 frames per second, speed 1, the first output.
    QTest::newRow("images as before") << false << 25 << "1" << 1 << 25 << 1.0 << 0;
    // Only a positive number replaces the old speed, so 0, -2 and fast keep 1.0. The spin box
    // shows the document's output index plus one, so spin 2 stores 1 and spin 0 stores -1.
    QTest::newRow("MP4, 30 fps, second output") << true << 30 << "1" << 2 << 30 << 1.0 << 1;
    QTest::newRow("slow motion without sound") << true << 25 << "0.25" << 0 << 25 << 0.25 << -1;
    QTest::newRow("a speed of 0 keeps the old one") << true << 25 << "0" << 1 << 25 << 1.0 << 0;
    QTest::newRow("a negative speed keeps the old one") << true << 25 << "-2" << 1 << 25 << 1.0 << 0;
    QTest::newRow("a speed that is no number keeps the old one") << true << 25 << "fast" << 1 << 25 << 1.0 << 0;
}

void MovieOptionsTest::movieFile()
{
    QFETCH(bool, video);
    QFETCH(int, fps);
    QFETCH(QString, speed);
    QFETCH(int, audio);
    QFETCH(int, storedFps);
    QFETCH(double, storedSpeed);
    QFETCH(int, storedAudio);
    DocumentSettings settings;
    MovieOptions dialog;
    dialog.load(settings);
    QVERIFY(dialog.radioImages->isChecked());
    QCOMPARE(dialog.spinFps->value(), 25);
    QCOMPARE(dialog.editSpeed->text(), QStringLiteral("1"));
    QCOMPARE(dialog.spinAudio->value(), 1);

    (video ? dialog.radioVideo : dialog.radioImages)->click();
    // Setting the values programmatically works whether or not the MP4 widgets are enabled.
    dialog.spinFps->setValue(fps);
    dialog.editSpeed->setText(speed);
    dialog.spinAudio->setValue(audio);
    dialog.store(settings);
    QCOMPARE(settings.movie.video.active, video);
    QCOMPARE(settings.movie.video.fps, storedFps);
    QCOMPARE(settings.movie.video.speed, storedSpeed);
    QCOMPARE(settings.movie.video.audio, storedAudio);

    // Loaded again, the dialog shows what it stored.
    MovieOptions again;
    again.load(settings);
    QCOMPARE(again.radioVideo->isChecked(), video);
    QCOMPARE(again.spinFps->value(), storedFps);
    QCOMPARE(again.editSpeed->text().toDouble(), storedSpeed);
    // Adding one converts back, so a stored -1 shows 0, where the spin box reads none.
    QCOMPARE(again.spinAudio->value(), storedAudio + 1);
    QCOMPARE(again.spinAudio->text(), storedAudio < 0 ? QStringLiteral("none") : QString::number(storedAudio + 1));
}

// Frame rate, speed and sound are enabled only while radioVideo is checked, whether after a click
// or after load().
void MovieOptionsTest::theMp4ChoiceEnablesItsSettings()
{
    DocumentSettings settings;
    MovieOptions dialog;
    dialog.load(settings);
    const auto enabled = [&dialog] {
        return QList<bool>{dialog.spinFps->isEnabled(), dialog.editSpeed->isEnabled(), dialog.spinAudio->isEnabled()};
    };
    QCOMPARE(enabled(), QList<bool>({false, false, false}));
    dialog.radioVideo->click();
    QCOMPARE(enabled(), QList<bool>({true, true, true}));
    dialog.radioImages->click();
    QCOMPARE(enabled(), QList<bool>({false, false, false}));
    settings.movie.video.active = true;
    dialog.load(settings);
    QCOMPARE(enabled(), QList<bool>({true, true, true}));
    // A frame rate from a file that the spin box cannot show is kept unless changed.
    settings.movie.video.fps = 0;
    dialog.load(settings);
    // A frame rate of 0 lies below what spinFps can hold, yet store() writes 0 back because
    // nothing was edited.
    dialog.store(settings);
    QCOMPARE(settings.movie.video.fps, 0);
    // So is a pace the text shows rounded.
    settings.movie.video.speed = 1.0 / 3.0;
    dialog.load(settings);
    // The text shows six significant digits, while store() keeps the exact third because the text
    // was not edited.
    QCOMPARE(dialog.editSpeed->text(), QStringLiteral("0.333333"));
    dialog.store(settings);
    QCOMPARE(settings.movie.video.speed, 1.0 / 3.0);
}

// The directory is stored verbatim: blanks, the doubled slash and the trailing slash all stay.
void MovieOptionsTest::directoryIsStoredAsTyped()
{
    DocumentSettings settings;
    MovieOptions dialog;
    dialog.load(settings);
    // A default document loads the directory name movie.
    QCOMPARE(dialog.editFilename->text(), QStringLiteral("movie"));
    dialog.editFilename->clear();
    QTest::keyClicks(dialog.editFilename, QStringLiteral(" frames//run 2/ "));
    dialog.store(settings);
    QCOMPARE(settings.movie.filename, QStringLiteral(" frames//run 2/ "));
}

void MovieOptionsTest::directoryChooser()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("frames")));
    const QString chosen = QDir(root.path()).absoluteFilePath(QStringLiteral("frames"));
    DocumentSettings settings;
    settings.movie.filename = root.path();
    MovieOptions dialog;
    dialog.load(settings);

    // The chooser must open in Directory mode with the only Directories filter, starting in the
    // current directory, root.path().
    const FileChooserSeen seen = pickInFileChooser(dialog, dialog.buttonFilename, chosen);
    QVERIFY(allModalsHandled());
    checkFileChooser(seen, QStringLiteral("Movie Directory"), QFileDialog::Directory,
                     QStringList{QStringLiteral("only Directories")}, root.path());
    // QDir equality compares cleaned paths, so another spelling of the same directory still
    // passes.
    QCOMPARE(QDir(dialog.editFilename->text()), QDir(chosen));
    dialog.store(settings);
    QCOMPARE(QDir(settings.movie.filename), QDir(chosen));
}

void MovieOptionsTest::cancelledDirectoryChooserKeepsTheName()
{
    DocumentSettings settings;
    settings.movie.filename = QStringLiteral("elsewhere");
    MovieOptions dialog;
    dialog.load(settings);
    // The offered temporary path is cancelled, so the loaded name must remain.
    cancelFileChooser(dialog.buttonFilename, QDir::tempPath());
    QVERIFY(allModalsHandled());
    QCOMPARE(dialog.editFilename->text(), QStringLiteral("elsewhere"));
}

// The video rows also fill in the MP4 settings before loading: a third of the pace, 24 frames per
// second and output index 3.
void MovieOptionsTest::okWithoutEditsKeepsTheDocument_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("resize");
    QTest::addColumn<int>("bpp");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("video");
    QTest::newRow("new document") << "movie" << -1 << true << 8 << false << false;
    QTest::newRow("user quality") << "/tmp/frames/" << 85 << false << 16 << true << false;
    // An empty directory name must also pass through unchanged.
    QTest::newRow("empty directory") << "" << 0 << true << 1 << true << false;
    QTest::newRow("an MP4 at a third of the pace") << "movie" << -1 << true << 8 << false << true;
}

void MovieOptionsTest::okWithoutEditsKeepsTheDocument()
{
    QFETCH(QString, filename);
    QFETCH(int, quality);
    QFETCH(bool, resize);
    QFETCH(int, bpp);
    QFETCH(bool, active);
    QFETCH(bool, video);
    DocumentSettings settings;
    if (video) {
        settings.movie.video.active = true;
        settings.movie.video.speed = 1.0 / 3.0;
        settings.movie.video.fps = 24;
        settings.movie.video.audio = 3;
    }
    settings.movie.filename = filename;
    settings.movie.quality = quality;
    settings.movie.resize = resize;
    settings.movie.color.bpp = bpp;
    settings.movie.color.active = active;
    SimulationModel model;
    const QByteArray before = savedDocument(settings, model);

    MovieOptions dialog;
    // None of these rows may raise a format warning.
    QCOMPARE(loadExpectingNoWarning(dialog, settings), QString());
    QCOMPARE(execPressingOk(dialog), int(QDialog::Accepted));
    dialog.store(settings);
    QCOMPARE(savedDocument(settings, model), before);
}

void MovieOptionsTest::cancelChangesNothing()
{
    DocumentSettings settings;
    MovieOptions dialog;
    dialog.load(settings);
    // The lambda changes every widget, including each MP4 setting; after Cancel the document must
    // still match what was loaded.
    checkCancelKeepsDocument<MovieOptions>(dialog, settings, [](MovieOptions& movie) {
        movie.editFilename->setText(QStringLiteral("other"));
        movie.comboFormat->setCurrentIndex(movie.comboFormat->count() - 1);
        movie.comboQuality->setCurrentIndex(1);
        movie.sliderQuality->setValue(50);
        movie.checkResize->click();
        movie.lineSizeX->setText(QStringLiteral("100"));
        movie.lineSizeY->setText(QStringLiteral("100"));
        movie.checkDepth->click();
        movie.comboDepth->setCurrentIndex(0);
        movie.radioVideo->click();
        movie.spinFps->setValue(50);
        movie.editSpeed->setText(QStringLiteral("0.5"));
        movie.spinAudio->setValue(0);
    });
}

void MovieOptionsTest::help()
{
    MovieOptions dialog;
    // Help for this dialog points at this anchor of the simulation page.
    checkContextHelp(dialog, dialog.helpWindow, QStringLiteral("docs/en/simulation.html#ss1"));
}

QTEST_MAIN(MovieOptionsTest)
#include "MovieOptionsTest.moc"
