/*
 * Builds the movie-recording options dialog and moves the document's movie settings into and out
 * of its widgets. The constructor creates three group boxes: the directory, the frame options and
 * what Record writes. Check boxes and the video radio button switch on the widgets they govern,
 * and languageChange() supplies every visible text. load() must run before store(): it fills the
 * widgets and remembers the speed text in loadedSpeed_, which store() compares against. store()
 * writes the widgets back but keeps document values the widgets cannot show while the user leaves
 * them alone.
 */
#include "MovieOptions.h"

#include "ContextHelp.h"
#include "DocumentSettings.h"
#include "HelpWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The colour depths of comboDepth, in its order.
constexpr int kDepths[] = {1, 8, 16, 32};

// The size a text names, clamped to 1 ... MovieOptions::kMaxFrameSide;
// false when the text is no integer.
bool readFrameSide(const QString& text, int* side)
{
    bool ok = false;
    // Parsing as a long long lets a typed size beyond the int range still clamp instead of
    // failing: " 640 " gives 640, "99999" gives 8192, and "0" or "-5" give 1.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    *side = static_cast<int>(std::clamp<qlonglong>(value, 1, MovieOptions::kMaxFrameSide));
    return true;
}

} // namespace

MovieOptions::MovieOptions(QWidget* parent, const QString& name)
    : QDialog(parent)
{
    setObjectName(name.isEmpty() ? QStringLiteral("MovieOptions") : name);
    setSizeGripEnabled(true);

    // The writer names its formats in lower case, while documents name them
    // in upper case ("PNG"); the list takes the documents' spelling.
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        formatList.append(QString::fromLatin1(format).toUpper());
    // Upper-casing can make two writer entries equal, for example two spellings of one format.
    // Dropping the repeats keeps one entry per name, so the combo index in store() and the
    // indexOf() in load() both name the same entry.
    formatList.removeDuplicates();

    groupBox5 = new QGroupBox(this);
    groupBox5->setObjectName(QStringLiteral("groupBox5"));
    textLabel1 = new QLabel(groupBox5);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    editFilename = new QLineEdit(groupBox5);
    editFilename->setObjectName(QStringLiteral("editFilename"));
    textLabel1->setBuddy(editFilename);
    buttonFilename = new QPushButton(groupBox5);
    buttonFilename->setObjectName(QStringLiteral("buttonFilename"));
    connect(buttonFilename, &QPushButton::clicked, this, &MovieOptions::slotFileSearch);
    auto* directoryLayout = new QHBoxLayout(groupBox5);
    directoryLayout->addWidget(textLabel1);
    directoryLayout->addWidget(editFilename, 1);
    directoryLayout->addWidget(buttonFilename);

    groupBox6 = new QGroupBox(this);
    groupBox6->setObjectName(QStringLiteral("groupBox6"));
    textLabel2 = new QLabel(groupBox6);
    textLabel2->setObjectName(QStringLiteral("textLabel2"));
    comboFormat = new QComboBox(groupBox6);
    comboFormat->setObjectName(QStringLiteral("comboFormat"));
    comboFormat->addItems(formatList);
    textLabel2->setBuddy(comboFormat);
    textLabel1_2 = new QLabel(groupBox6);
    textLabel1_2->setObjectName(QStringLiteral("textLabel1_2"));
    comboQuality = new QComboBox(groupBox6);
    comboQuality->setObjectName(QStringLiteral("comboQuality"));
    // Two placeholder items whose texts languageChange() sets. Index 0 means the default quality
    // (stored as -1) and index 1 means the slider's value.
    comboQuality->addItems({QString(), QString()});
    textLabel1_2->setBuddy(comboQuality);
    sliderQuality = new QSlider(Qt::Horizontal, groupBox6);
    sliderQuality->setObjectName(QStringLiteral("sliderQuality"));
    sliderQuality->setRange(0, 100);
    sliderQuality->setPageStep(10);
    sliderQuality->setValue(0);
    // This is connected after the items exist, so the index change caused by the first added item
    // never reaches the slot. load() sets the slider's enabled state itself.
    connect(comboQuality, &QComboBox::currentIndexChanged, this, &MovieOptions::slotQualityDefault);

    checkResize = new QCheckBox(groupBox6);
    checkResize->setObjectName(QStringLiteral("checkResize"));
    lineSizeX = new QLineEdit(groupBox6);
    lineSizeX->setObjectName(QStringLiteral("lineSizeX"));
    textLabel2_2 = new QLabel(groupBox6);
    textLabel2_2->setObjectName(QStringLiteral("textLabel2_2"));
    lineSizeY = new QLineEdit(groupBox6);
    lineSizeY->setObjectName(QStringLiteral("lineSizeY"));
    // toggled fires only on a change of state, so load() also sets these fields' enabled state
    // directly.
    connect(checkResize, &QCheckBox::toggled, lineSizeX, &QWidget::setEnabled);
    connect(checkResize, &QCheckBox::toggled, lineSizeY, &QWidget::setEnabled);

    checkDepth = new QCheckBox(groupBox6);
    checkDepth->setObjectName(QStringLiteral("checkDepth"));
    comboDepth = new QComboBox(groupBox6);
    comboDepth->setObjectName(QStringLiteral("comboDepth"));
    // Four placeholder items in the order of kDepths. Their texts come from languageChange().
    comboDepth->addItems({QString(), QString(), QString(), QString()});
    connect(checkDepth, &QCheckBox::toggled, comboDepth, &QWidget::setEnabled);

    auto* sizeLayout = new QHBoxLayout;
    sizeLayout->addWidget(lineSizeX);
    sizeLayout->addWidget(textLabel2_2);
    sizeLayout->addWidget(lineSizeY);
    auto* optionsLayout = new QGridLayout(groupBox6);
    optionsLayout->addWidget(textLabel2, 0, 0);
    optionsLayout->addWidget(comboFormat, 0, 1);
    optionsLayout->addWidget(textLabel1_2, 1, 0);
    optionsLayout->addWidget(comboQuality, 1, 1);
    optionsLayout->addWidget(sliderQuality, 2, 0, 1, 2);
    optionsLayout->addWidget(checkResize, 3, 0);
    optionsLayout->addLayout(sizeLayout, 3, 1);
    optionsLayout->addWidget(checkDepth, 4, 0);
    optionsLayout->addWidget(comboDepth, 4, 1);
    optionsLayout->setColumnStretch(1, 1);

    groupBoxFile = new QGroupBox(this);
    groupBoxFile->setObjectName(QStringLiteral("groupBoxFile"));
    radioImages = new QRadioButton(groupBoxFile);
    radioImages->setObjectName(QStringLiteral("radioImages"));
    radioVideo = new QRadioButton(groupBoxFile);
    radioVideo->setObjectName(QStringLiteral("radioVideo"));
    textLabelFps = new QLabel(groupBoxFile);
    textLabelFps->setObjectName(QStringLiteral("textLabelFps"));
    spinFps = new QSpinBox(groupBoxFile);
    spinFps->setObjectName(QStringLiteral("spinFps"));
    // A document frame rate outside 1 ... 1000 shows clamped here. store() keeps the original rate
    // unless the user moves the spin box.
    spinFps->setRange(1, 1000);
    textLabelFps->setBuddy(spinFps);
    textLabelSpeed = new QLabel(groupBoxFile);
    textLabelSpeed->setObjectName(QStringLiteral("textLabelSpeed"));
    editSpeed = new QLineEdit(groupBoxFile);
    editSpeed->setObjectName(QStringLiteral("editSpeed"));
    textLabelSpeed->setBuddy(editSpeed);
    textLabelAudio = new QLabel(groupBoxFile);
    textLabelAudio->setObjectName(QStringLiteral("textLabelAudio"));
    spinAudio = new QSpinBox(groupBoxFile);
    spinAudio->setObjectName(QStringLiteral("spinAudio"));
    // Position 0 shows the special text "none"; store() maps it to the document's -1.
    spinAudio->setRange(0, 150);
    textLabelAudio->setBuddy(spinAudio);
    // Only the video choice enables frame rate, pace and sound. Both radio buttons share
    // groupBoxFile, so checking one unchecks the other.
    for (QWidget* videoOnly : std::initializer_list<QWidget*>{spinFps, editSpeed, spinAudio})
        connect(radioVideo, &QRadioButton::toggled, videoOnly, &QWidget::setEnabled);
    auto* fileLayout = new QGridLayout(groupBoxFile);
    fileLayout->addWidget(radioImages, 0, 0, 1, 2);
    fileLayout->addWidget(radioVideo, 1, 0, 1, 2);
    fileLayout->addWidget(textLabelFps, 2, 0);
    fileLayout->addWidget(spinFps, 2, 1);
    fileLayout->addWidget(textLabelSpeed, 3, 0);
    fileLayout->addWidget(editSpeed, 3, 1);
    fileLayout->addWidget(textLabelAudio, 4, 0);
    fileLayout->addWidget(spinAudio, 4, 1);
    fileLayout->setColumnStretch(1, 1);

    buttons_ = createDialogButtons(this);
    buttonHelp = buttons_.buttonHelp;
    buttonOk = buttons_.buttonOk;
    buttonCancel = buttons_.buttonCancel;
    connect(buttonHelp, &QPushButton::clicked, this, &MovieOptions::slotHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupBox5);
    layout->addWidget(groupBox6);
    layout->addWidget(groupBoxFile);
    layout->addStretch(1);
    layout->addLayout(buttons_.layout);

    // This runs last because it sets the text of every widget and item created above.
    languageChange();
    // The dialog opens at 518 x 401 pixels, or at the minimum size hint in whichever dimension
    // that is larger.
    resize(QSize(518, 401).expandedTo(minimumSizeHint()));
}

MovieOptions::~MovieOptions() = default;

void MovieOptions::languageChange()
{
    setWindowTitle(tr("Movie Recording"));
    groupBox5->setTitle(tr("Directory"));
    textLabel1->setText(tr("Movie &Directory:"));
    buttonFilename->setText(tr(". . ."));
    groupBox6->setTitle(tr("Options"));
    textLabel2->setText(tr("Image &Format of the Frames:"));
    textLabel1_2->setText(tr("&Quality:"));
    comboQuality->setItemText(0, tr("default"));
    comboQuality->setItemText(1, tr("user defined"));
    checkResize->setText(tr("&Resize Frames to"));
    checkResize->setShortcut(QKeySequence(tr("Alt+R")));
    textLabel2_2->setText(tr("x"));
    checkDepth->setText(tr("set Color De&pth to"));
    checkDepth->setShortcut(QKeySequence(tr("Alt+P")));
    comboDepth->setItemText(0, tr("1 bpp"));
    comboDepth->setItemText(1, tr("8 bpp"));
    comboDepth->setItemText(2, tr("16 bpp"));
    comboDepth->setItemText(3, tr("32 bpp"));
    groupBoxFile->setTitle(tr("Record writes"));
    radioImages->setText(tr("a set of &images, one per displayed frame"));
    radioVideo->setText(tr("one MP4 &movie with sound"));
    textLabelFps->setText(tr("Frames per &second:"));
    textLabelSpeed->setText(tr("Simulated s&econds per movie second:"));
    textLabelAudio->setText(tr("Sound of o&utput:"));
    spinAudio->setSpecialValueText(tr("none"));
    setDialogButtonTexts(this, buttons_);
}

void MovieOptions::load(const DocumentSettings& settings)
{
    const DocumentSettings::Movie& movie = settings.movie;
    editFilename->setText(movie.filename);

    // The comparison is exact and case-sensitive: a stored "png" does not match the list's "PNG"
    // and triggers the warning.
    qsizetype format = formatList.indexOf(movie.format);
    if (format < 0) {
        QMessageBox box(QMessageBox::Warning, tr("Warning !"),
                        tr("Image-format %1 is not supported!\nStandard image-format is choosen.")
                            .arg(movie.format),
                        QMessageBox::NoButton, parentWidget());
        box.addButton(tr("&Okay"), QMessageBox::AcceptRole);
        box.exec();
        format = 0;
    }
    comboFormat->setCurrentIndex(static_cast<int>(format));

    // A negative quality means "default". The slider is then reset to 0 and locked until the user
    // picks "user defined".
    if (movie.quality < 0) {
        comboQuality->setCurrentIndex(0);
        sliderQuality->setValue(0);
        sliderQuality->setEnabled(false);
    } else {
        comboQuality->setCurrentIndex(1);
        // QSlider clamps to 0 ... 100, so a stored 150 shows as 100.
        sliderQuality->setValue(movie.quality);
        sliderQuality->setEnabled(true);
    }

    lineSizeX->setText(QString::number(movie.size.x));
    lineSizeY->setText(QString::number(movie.size.y));
    // Enabling is set explicitly because setChecked() emits toggled only when the state actually
    // changes.
    checkResize->setChecked(movie.resize);
    lineSizeX->setEnabled(movie.resize);
    lineSizeY->setEnabled(movie.resize);

    checkDepth->setChecked(movie.color.active);
    const int* depth = std::find(std::begin(kDepths), std::end(kDepths), movie.color.bpp);
    // An unlisted depth selects the last entry: for example, 24 bpp opens as "32 bpp".
    comboDepth->setCurrentIndex(depth == std::end(kDepths) ? 3 : static_cast<int>(depth - std::begin(kDepths)));
    comboDepth->setEnabled(movie.color.active);

    const DocumentSettings::Movie::Video& video = movie.video;
    radioVideo->setChecked(video.active);
    radioImages->setChecked(!video.active);
    spinFps->setValue(video.fps);
    // The pace is shown with six significant digits (1234567 becomes "1.23457e+06"). store()
    // writes it back only if the text differs, so an untouched field never replaces the exact
    // value with the rounded one.
    loadedSpeed_ = QString::number(video.speed, 'g', 6);
    editSpeed->setText(loadedSpeed_);
    // The document counts outputs from 0 with -1 meaning none; the spin box counts from 1. For
    // example, audio -1 shows 0 ("none"), audio 2 shows 3, and any value below -1 also shows 0.
    spinAudio->setValue(std::max(video.audio + 1, 0));
    // Set directly for the same reason as the resize fields: setChecked() may emit nothing.
    for (QWidget* videoOnly : std::initializer_list<QWidget*>{spinFps, editSpeed, spinAudio})
        videoOnly->setEnabled(video.active);
}

void MovieOptions::store(DocumentSettings& settings) const
{
    DocumentSettings::Movie& movie = settings.movie;
    movie.filename = editFilename->text();
    const int format = comboFormat->currentIndex();
    // With an empty format list the index is -1 and the stored format stays as it was.
    if (format >= 0 && format < formatList.size())
        movie.format = formatList.at(format);
    movie.quality = comboQuality->currentIndex() == 0 ? -1 : sliderQuality->value();
    int side = 0;
    // A size whose text is not an integer leaves that document size unchanged; the two sides are
    // read independently.
    if (readFrameSide(lineSizeX->text(), &side))
        movie.size.x = side;
    if (readFrameSide(lineSizeY->text(), &side))
        movie.size.y = side;
    movie.resize = checkResize->isChecked();
    movie.color.active = checkDepth->isChecked();
    const int depth = comboDepth->currentIndex();
    // The fallback of 8 applies only when the combo has no current entry.
    movie.color.bpp = depth >= 0 && depth < int(std::size(kDepths)) ? kDepths[depth] : 8;

    DocumentSettings::Movie::Video& video = movie.video;
    video.active = radioVideo->isChecked();
    // Values the spin boxes cannot show are kept while they are left alone.
    if (spinFps->value() != std::clamp(video.fps, spinFps->minimum(), spinFps->maximum()))
        video.fps = spinFps->value();
    bool ok = false;
    const double speed = editSpeed->text().trimmed().toDouble(&ok);
    // The text must differ from what load() showed and must parse to a finite number above 0.
    // Anything else, such as "abc", "0" or "inf", keeps the stored pace.
    if (editSpeed->text() != loadedSpeed_ && ok && std::isfinite(speed) && speed > 0.0)
        video.speed = speed;
    // For example, with a stored audio of -5 the box shows 0, the same as max(-4, 0), so -5 is
    // kept. Choosing 3 stores 2.
    if (spinAudio->value() != std::max(video.audio + 1, 0))
        video.audio = spinAudio->value() - 1;
}

void MovieOptions::slotQualityDefault(int index)
{
    // Index 0 ("default") and -1 (no entry) lock the slider; only "user defined" unlocks it.
    sliderQuality->setEnabled(index > 0);
}

void MovieOptions::slotFileSearch()
{
    // The chooser opens at the typed directory and lists only directories.
    QFileDialog chooser(this, tr("Movie Directory"), editFilename->text(), tr("only Directories"));
    chooser.setObjectName(tr("Movie Directory"));
    chooser.setFont(font());
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    // The toolkit's own dialog on every desktop, like the colour choosers.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling or returning no selection leaves the typed directory untouched.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    editFilename->setText(chooser.selectedFiles().constFirst());
}

void MovieOptions::slotHelp()
{
    // The open help window is tracked in helpWindow; slotHelpClose() is given as the slot to call
    // when it closes.
    showHelpWindow(helpWindow, tr("docs/en/simulation.html#ss1"), this, SLOT(slotHelpClose()));
}

void MovieOptions::slotHelpClose()
{
    forgetHelpWindow(helpWindow, this);
}
