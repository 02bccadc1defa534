/*
 * Builds and drives the excitation editor on top of RecordDialog. The base creates the record
 * combo and the point page, which this class exposes under its own names, and createPages adds
 * four tabs whose texts languageChange fills. load copies the model's records and count into
 * excitations_ and store writes them back, so nothing reaches the model in between. transferIn
 * puts the record current_ into the widgets through shown_, and transferOut reads them back,
 * taking a text field only when it was edited and passes its range test. countChanged keeps the
 * shown record within the count.
 */
#include "ExcitationDialog.h"

#include "ContextHelp.h"
#include "FieldSupport.h"
#include "HelpWindow.h"
#include "PointPicker.h"
#include "SimulationModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ExcitationDialog::ExcitationDialog(QWidget* parent, const QString& name)
    : RecordDialog(parent, name.isEmpty() ? QStringLiteral("ExcitationDialog") : name, Count::AtLeastOne)
{
    // The base creates the record combo, the point page and its fields under these object names;
    // the following lines only give them this dialog's member names, so both refer to the same
    // widgets.
    createWidgets({"comboBox1", "TabPage_3", "comboBox4", "lineEdit9", "lineEdit10", "lineEdit11"});
    comboBox1 = recordCombo_;
    TabPage_3 = pointPage_;
    comboBox4 = systemCombo_;
    lineEdit9 = yField_;
    lineEdit10 = radiusField_;
    lineEdit11 = phaseField_;
    connect(buttonFile, &QPushButton::clicked, this, &ExcitationDialog::slotButtonFile);
    connect(buttonHelp, &QPushButton::clicked, this, &ExcitationDialog::slotHelp);
    // Runs after every widget exists, because it sets the text of each of them, including the
    // combo items that start empty.
    languageChange();
    // The preferred size, widened to at least what the layouts need.
    resize(QSize(511, 546).expandedTo(minimumSizeHint()));
}

// These four tabs are appended in this order: General, Impulse, Function, Wave-File.
void ExcitationDialog::createPages()
{
    createGeneralPage();
    createImpulsePage();
    createFunctionPage();
    createWaveFilePage();
}

void ExcitationDialog::createGeneralPage()
{
    tab = named(new QWidget(tabWidget2), "tab");
    auto* page = new QVBoxLayout(tab);

    groupBox3 = named(new QGroupBox(tab), "groupBox3");
    auto* sources = new QVBoxLayout(groupBox3);
    checkBox3 = named(new QCheckBox(groupBox3), "checkBox3");
    checkBox4 = named(new QCheckBox(groupBox3), "checkBox4");
    checkBox15 = named(new QCheckBox(groupBox3), "checkBox15");
    checkBox5 = named(new QCheckBox(groupBox3), "checkBox5");
    for (QCheckBox* box : {checkBox3, checkBox4, checkBox15, checkBox5})
        sources->addWidget(box);
    page->addWidget(groupBox3);

    groupBox2 = named(new QGroupBox(tab), "groupBox2");
    auto* types = new QGridLayout(groupBox2);
    checkBox2 = named(new QCheckBox(groupBox2), "checkBox2");
    checkBox1 = named(new QCheckBox(groupBox2), "checkBox1");
    checkCircular = named(new QCheckBox(groupBox2), "checkCircular");
    lineEdit32 = named(new QLineEdit(groupBox2), "lineEdit32");
    types->addWidget(checkBox2, 0, 0, 1, 2);
    types->addWidget(checkBox1, 1, 0, 1, 2);
    types->addWidget(checkCircular, 2, 0);
    types->addWidget(lineEdit32, 2, 1);
    page->addWidget(groupBox2);
    page->addStretch(1);

    // Added with an empty title; languageChange sets it, finding the page with indexOf.
    tabWidget2->addTab(tab, QString());
}

void ExcitationDialog::createImpulsePage()
{
    tab_2 = named(new QWidget(tabWidget2), "tab_2");
    auto* page = new QVBoxLayout(tab_2);

    groupBox4 = named(new QGroupBox(tab_2), "groupBox4");
    auto* pulse = new QGridLayout(groupBox4);
    textLabel3 = named(new QLabel(groupBox4), "textLabel3");
    comboImpulse = named(new QComboBox(groupBox4), "comboImpulse");
    // Five empty placeholders. languageChange sets their texts by index 0 to 4, and the chosen
    // index is what readChoice and showChoice exchange with e.impulseForm.
    comboImpulse->addItems(QStringList(5, QString()));
    textLabel4 = named(new QLabel(groupBox4), "textLabel4");
    editLength = named(new QLineEdit(groupBox4), "editLength");
    textLabel6 = named(new QLabel(groupBox4), "textLabel6");
    editAmplitude = named(new QLineEdit(groupBox4), "editAmplitude");
    textLabel5 = named(new QLabel(groupBox4), "textLabel5");
    editDelay = named(new QLineEdit(groupBox4), "editDelay");
    checkEnergy = named(new QCheckBox(groupBox4), "checkEnergy");
    textLabel3->setBuddy(comboImpulse);
    textLabel4->setBuddy(editLength);
    textLabel6->setBuddy(editAmplitude);
    textLabel5->setBuddy(editDelay);
    pulse->addWidget(textLabel3, 0, 0);
    pulse->addWidget(comboImpulse, 0, 1);
    pulse->addWidget(textLabel4, 1, 0);
    pulse->addWidget(editLength, 1, 1);
    pulse->addWidget(textLabel6, 2, 0);
    pulse->addWidget(editAmplitude, 2, 1);
    pulse->addWidget(textLabel5, 3, 0);
    pulse->addWidget(editDelay, 3, 1);
    pulse->addWidget(checkEnergy, 4, 0, 1, 2);
    page->addWidget(groupBox4);

    groupBox5 = named(new QGroupBox(tab_2), "groupBox5");
    auto* train = new QGridLayout(groupBox5);
    textLabel7 = named(new QLabel(groupBox5), "textLabel7");
    editRepeat = named(new QLineEdit(groupBox5), "editRepeat");
    checkBox7 = named(new QCheckBox(groupBox5), "checkBox7");
    textLabel7->setBuddy(editRepeat);
    train->addWidget(textLabel7, 0, 0);
    train->addWidget(editRepeat, 0, 1);
    train->addWidget(checkBox7, 1, 0, 1, 2);
    page->addWidget(groupBox5);
    page->addStretch(1);

    tabWidget2->addTab(tab_2, QString());
}

void ExcitationDialog::createFunctionPage()
{
    TabPage = named(new QWidget(tabWidget2), "TabPage");
    auto* page = new QVBoxLayout(TabPage);

    groupBox20 = named(new QGroupBox(TabPage), "groupBox20");
    auto* settings = new QGridLayout(groupBox20);
    textLabel4_2 = named(new QLabel(groupBox20), "textLabel4_2");
    lineEdit26 = named(new QLineEdit(groupBox20), "lineEdit26");
    lineEdit26->setReadOnly(true);
    settings->addWidget(textLabel4_2, 0, 0);
    settings->addWidget(lineEdit26, 0, 1);
    page->addWidget(groupBox20);

    groupBox10_2 = named(new QGroupBox(TabPage), "groupBox10_2");
    auto* generator = new QGridLayout(groupBox10_2);
    textLabel1_2 = named(new QLabel(groupBox10_2), "textLabel1_2");
    comboFtype = named(new QComboBox(groupBox10_2), "comboFtype");
    // Four placeholders, matching the four function names languageChange writes.
    comboFtype->addItems(QStringList(4, QString()));
    textLabel3_2 = named(new QLabel(groupBox10_2), "textLabel3_2");
    editFamplitude = named(new QLineEdit(groupBox10_2), "editFamplitude");
    textLabel1_3 = named(new QLabel(groupBox10_2), "textLabel1_3");
    editFfrequency = named(new QLineEdit(groupBox10_2), "editFfrequency");
    textLabel2_2 = named(new QLabel(groupBox10_2), "textLabel2_2");
    editFphase = named(new QLineEdit(groupBox10_2), "editFphase");
    textLabedelay = named(new QLabel(groupBox10_2), "textLabedelay");
    editFdelay = named(new QLineEdit(groupBox10_2), "editFdelay");
    textLabel1_2->setBuddy(comboFtype);
    textLabel3_2->setBuddy(editFamplitude);
    textLabel1_3->setBuddy(editFfrequency);
    textLabel2_2->setBuddy(editFphase);
    textLabedelay->setBuddy(editFdelay);
    // Each label goes to column 0 and its field to column 1, rows 0 to 4 in this order.
    const std::pair<QLabel*, QWidget*> rows[] = {{textLabel1_2, comboFtype},
                                                 {textLabel3_2, editFamplitude},
                                                 {textLabel1_3, editFfrequency},
                                                 {textLabel2_2, editFphase},
                                                 {textLabedelay, editFdelay}};
    int row = 0;
    for (const auto& [label, field] : rows) {
        generator->addWidget(label, row, 0);
        generator->addWidget(field, row, 1);
        ++row;
    }
    page->addWidget(groupBox10_2);
    page->addStretch(1);

    tabWidget2->addTab(TabPage, QString());
}

void ExcitationDialog::createWaveFilePage()
{
    TabPage_2 = named(new QWidget(tabWidget2), "TabPage_2");
    auto* page = new QVBoxLayout(TabPage_2);

    groupBox6 = named(new QGroupBox(TabPage_2), "groupBox6");
    auto* file = new QHBoxLayout(groupBox6);
    textLabel8 = named(new QLabel(groupBox6), "textLabel8");
    editFile = named(new QLineEdit(groupBox6), "editFile");
    buttonFile = named(new QPushButton(groupBox6), "buttonFile");
    textLabel8->setBuddy(editFile);
    file->addWidget(textLabel8);
    file->addWidget(editFile, 1);
    file->addWidget(buttonFile);
    page->addWidget(groupBox6);

    groupBox7 = named(new QGroupBox(TabPage_2), "groupBox7");
    auto* properties = new QVBoxLayout(groupBox7);
    auto* channelRow = new QHBoxLayout;
    textLabel9 = named(new QLabel(groupBox7), "textLabel9");
    comboBox3 = named(new QComboBox(groupBox7), "comboBox3");
    // Two channels, 0 and 1, named in languageChange.
    comboBox3->addItems(QStringList(2, QString()));
    textLabel9->setBuddy(comboBox3);
    channelRow->addWidget(textLabel9);
    channelRow->addWidget(comboBox3);
    channelRow->addStretch(1);
    properties->addLayout(channelRow);

    groupBoxT = named(new QGroupBox(groupBox7), "groupBoxT");
    // Parented to the dialog rather than the frame because QButtonGroup is no widget; it makes the
    // three radio buttons exclusive.
    buttonGroupT = named(new QButtonGroup(this), "buttonGroupT");
    auto* intervals = new QGridLayout(groupBoxT);
    radioT1 = named(new QRadioButton(groupBoxT), "radioT1");
    radioT2 = named(new QRadioButton(groupBoxT), "radioT2");
    radioT3 = named(new QRadioButton(groupBoxT), "radioT3");
    editT = named(new QLineEdit(groupBoxT), "editT");
    // Ids 0 to 2 are the values readChoice and showChoice exchange with samplePeriodType; id 2
    // goes with the millisecond field editT.
    buttonGroupT->addButton(radioT1, 0);
    buttonGroupT->addButton(radioT2, 1);
    buttonGroupT->addButton(radioT3, 2);
    intervals->addWidget(radioT1, 0, 0, 1, 2);
    intervals->addWidget(radioT2, 1, 0, 1, 2);
    intervals->addWidget(radioT3, 2, 0);
    intervals->addWidget(editT, 2, 1);
    properties->addWidget(groupBoxT);
    page->addWidget(groupBox7);
    page->addStretch(1);

    tabWidget2->addTab(TabPage_2, QString());
}

// Sets every text of the four pages; the base's own texts follow at the end.
void ExcitationDialog::languageChange()
{
    setWindowTitle(tr("Excitation"));
    groupBox1->setTitle(tr("Excitations"));
    textLabel1->setText(tr("Absolute &Number of Excitations:"));
    textLabel2->setText(tr("Current Setting for &Excitation Number:"));

    tabWidget2->setTabText(tabWidget2->indexOf(tab), tr("General"));
    groupBox3->setTitle(tr("Source"));
    checkBox3->setText(tr("&Initial Hit (via Initial Condition)"));
    checkBox4->setText(tr("Built in Impulse &Generator"));
    checkBox15->setText(tr("Built in &Function Generator"));
    checkBox5->setText(tr("External &Wave-Function"));
    groupBox2->setTitle(tr("Type"));
    checkBox2->setText(tr("Excite complete &Area"));
    checkBox1->setText(tr("Excitation in one sharp &Point"));
    checkCircular->setText(tr("Circular Area with &Radius (m):"));

    tabWidget2->setTabText(tabWidget2->indexOf(tab_2), tr("Impulse"));
    groupBox4->setTitle(tr("Impulse Properties"));
    textLabel3->setText(tr("Impulse &Form:"));
    // Five texts for the five items made in createImpulsePage; the two counts must stay equal.
    const QString impulseForms[] = {tr("Delta - Impulse"), tr("Rectangular"), tr("Triangular"), tr("sin(x)/x"),
                                    tr("sin\u00B2(x)")};
    for (int i = 0; i < 5; ++i)
        comboImpulse->setItemText(i, impulseForms[i]);
    textLabel4->setText(tr("&Length (in Samples):"));
    textLabel6->setText(tr("Amplitude &A:"));
    textLabel5->setText(tr("&Delay (in Samples):"));
    checkEnergy->setText(tr("Normali&ze Energy to A\u00B2T"));
    groupBox5->setTitle(tr("Impulse Train"));
    textLabel7->setText(tr("&Repeat Impulse after (in Samples):"));
    checkBox7->setText(tr("Generate Impulse &Train"));

    tabWidget2->setTabText(tabWidget2->indexOf(TabPage), tr("Function"));
    groupBox20->setTitle(tr("Settings"));
    textLabel4_2->setText(tr("Current graphical Sampling Frequency:"));
    groupBox10_2->setTitle(tr("Function Generator"));
    textLabel1_2->setText(tr("&Type of Function:"));
    const QString functions[] = {tr("Sine"), tr("Cosine"), tr("Rectangular"), tr("Triangular")};
    for (int i = 0; i < 4; ++i)
        comboFtype->setItemText(i, functions[i]);
    textLabel3_2->setText(tr("&Amplitude:"));
    textLabel1_3->setText(tr("&Frequency in Hertz:"));
    textLabel2_2->setText(tr("&Phase in Radians (0.0 - 6.28):"));
    textLabedelay->setText(tr("&Delay of the Function in ms:"));

    tabWidget2->setTabText(tabWidget2->indexOf(TabPage_2), tr("Wave-File"));
    groupBox6->setTitle(tr("Wave-File"));
    textLabel8->setText(tr("&File:"));
    buttonFile->setText(tr(". . ."));
    groupBox7->setTitle(tr("File-Properties"));
    textLabel9->setText(tr("Use Channel N&umber (if it exsists):"));
    comboBox3->setItemText(0, tr("0 (left)"));
    comboBox3->setItemText(1, tr("1 (right)"));
    groupBoxT->setTitle(tr("Sample-Intervall T"));
    radioT1->setText(tr("Equal to the graphical Sample Intervall"));
    radioT2->setText(tr("Sample Intervall from Wave-File"));
    radioT3->setText(tr("manually set Sample Intervall to (in ms):"));

    RecordDialog::languageChange();
}

// Copies the records, derives the count, then shows the loaded record through showLoaded with the
// room shape.
void ExcitationDialog::load(const SimulationModel& model)
{
    // Whatever an earlier load left on screen is dropped before excitations_ is replaced.
    forgetShownRecord();
    // At most excitationCapacity records are copied, a negative capacity counting as 0: 5 records
    // with capacity 3 copy 3, and capacity -1 copies none.
    const size_t records = std::min(model.excitations.size(),
                                    static_cast<size_t>(std::max(model.excitationCapacity, 0)));
    // Copies, so that nothing reaches the model before OK; copying opens no file.
    excitations_.assign(model.excitations.begin(), model.excitations.begin() + static_cast<std::ptrdiff_t>(records));
    // A model read from a file may say 0 excitations; the dialog edits at least one.
    count_ = std::clamp(model.excitationCount, std::min(1, capacity()), capacity());
    showLoaded(model.shape);
    // For display only: the field is read-only and store leaves sampleRate alone.
    lineEdit26->setText(generalNumber(model.sampleRate));
}

// Writes into the model's own records with copyFrom, up to the smaller of the two sizes, so copies
// beyond the model's vector are not written.
void ExcitationDialog::store(SimulationModel& model)
{
    applyTypedCount();
    keepShownRecord();
    const size_t records = std::min(model.excitations.size(), excitations_.size());
    for (size_t i = 0; i < records; ++i)
        model.excitations[i].copyFrom(excitations_[i]);
    model.excitationCount = count_;
}

// After a count change, a shown record still below the new count stays and its combo entry is
// re-selected; otherwise the screen switches to record 0. Example: lowering the count from 3 to 2
// while record 2 is shown drops its on-screen values and shows record 0.
void ExcitationDialog::countChanged()
{
    // No record is shown yet, so there is nothing to adjust.
    if (current_ < 0)
        return;
    if (current_ < count_) {
        comboBox1->setCurrentIndex(current_);
        return;
    }
    // The excitation on screen is no longer in use: its values on screen go.
    forgetShownRecord();
    showRecord(0);
}

// True only when shown_ reports the field edited and its text is a finite number. Otherwise the
// caller keeps the record's value untouched, so it is not re-read from the six-digit text it was
// shown with.
bool ExcitationDialog::editedNumber(const QLineEdit* field, double* value) const
{
    return shown_.edited(field) && readFiniteNumber(field->text(), value);
}

// The same for whole numbers, read with readInteger.
bool ExcitationDialog::editedInteger(const QLineEdit* field, int* value) const
{
    return shown_.edited(field) && readInteger(field->text(), value);
}

// Writes the widgets into the copy of record current_, which must be a valid index into
// excitations_. Check boxes and choices are always taken; a text field is taken only when
// editedNumber or editedInteger accepts it and its range test holds, otherwise the old value
// stays.
void ExcitationDialog::transferOut()
{
    Excitation& e = excitations_[static_cast<size_t>(current_)];
    e.initial = checkBox3->isChecked();
    e.impulse = checkBox4->isChecked();
    e.generator = checkBox15->isChecked();
    e.file = checkBox5->isChecked();
    e.area = checkBox2->isChecked();
    e.point = checkBox1->isChecked();
    e.circ = checkCircular->isChecked();

    double real = 0.0;
    int integer = 0;
    // A radius must be positive: "0" or "-1" leave circRadius as it was.
    if (editedNumber(lineEdit32, &real) && real > 0.0)
        e.circRadius = real;
    readChoice(comboImpulse, &e.impulseForm);
    // A pulse needs at least one sample (a triangle of length 1 has half-length 0).
    if (editedInteger(editLength, &integer) && integer >= 1)
        e.impulseLength = integer;
    if (editedInteger(editDelay, &integer) && integer >= 0)
        e.impulseDelay = integer;
    // Any finite amplitude is taken, zero and negative ones included.
    if (editedNumber(editAmplitude, &real))
        e.impulseAmplitude = real;
    e.normalize = checkEnergy->isChecked();
    e.trainActive = checkBox7->isChecked();
    // A train repeats after at least one sample: "0" leaves trainLength unchanged.
    if (editedInteger(editRepeat, &integer) && integer >= 1)
        e.trainLength = integer;

    readChoice(comboFtype, &e.generatorForm);
    // The generator's four numbers have no range test: any finite value is stored.
    if (editedNumber(editFfrequency, &real))
        e.frequency = real;
    if (editedNumber(editFphase, &real))
        e.generatorPhase = real;
    if (editedNumber(editFdelay, &real))
        e.generatorDelay = real;
    if (editedNumber(editFamplitude, &real))
        e.generatorAmplitude = real;

    // The file name is taken as typed, without a check; an untouched field keeps the stored name.
    if (shown_.edited(editFile))
        e.fileName = editFile->text().toStdString();
    readChoice(comboBox3, &e.channel);
    readChoice(buttonGroupT, &e.samplePeriodType);
    // Shown in ms, kept in s; a period must be positive to step through the file.
    if (editedNumber(editT, &real) && real / 1000.0 > 0.0)
        e.filePeriod = real / 1000.0;

    // The position fields on the point page are read by the picker, not here.
    picker_->readFields();
}

// Fills the widgets from the copy of record current_; each text field goes through shown_.show,
// which is what shown_.edited later reports on.
void ExcitationDialog::transferIn()
{
    Excitation& e = excitations_[static_cast<size_t>(current_)];
    checkBox3->setChecked(e.initial);
    checkBox4->setChecked(e.impulse);
    checkBox15->setChecked(e.generator);
    checkBox5->setChecked(e.file);
    checkBox2->setChecked(e.area);
    checkBox1->setChecked(e.point);
    checkCircular->setChecked(e.circ);
    // Real numbers show with six significant digits, whole numbers in full.
    shown_.show(lineEdit32, generalNumber(e.circRadius));

    showChoice(comboImpulse, e.impulseForm);
    shown_.show(editLength, QString::number(e.impulseLength));
    shown_.show(editDelay, QString::number(e.impulseDelay));
    shown_.show(editAmplitude, generalNumber(e.impulseAmplitude));
    checkEnergy->setChecked(e.normalize);
    checkBox7->setChecked(e.trainActive);
    shown_.show(editRepeat, QString::number(e.trainLength));

    showChoice(comboFtype, e.generatorForm);
    shown_.show(editFfrequency, generalNumber(e.frequency));
    shown_.show(editFphase, generalNumber(e.generatorPhase));
    shown_.show(editFdelay, generalNumber(e.generatorDelay));
    shown_.show(editFamplitude, generalNumber(e.generatorAmplitude));

    shown_.show(editFile, QString::fromStdString(e.fileName));
    showChoice(comboBox3, e.channel);
    showChoice(buttonGroupT, e.samplePeriodType);
    // Kept in seconds, shown in ms: 0.25 s shows as 250.
    shown_.show(editT, generalNumber(e.filePeriod * 1000.0));

    // showPosition fills the point page from the record.
    showPosition(e);
}

// A file chooser opened at the current text; only a chosen file replaces editFile's text, and
// cancelling leaves it as it was.
void ExcitationDialog::slotButtonFile()
{
    QFileDialog chooser(this, tr("Choose Wave-File"), editFile->text(), tr("Wave-Files (*.wav);;All Files (*.*)"));
    chooser.setObjectName(QStringLiteral("Choose Wave-File"));
    // The toolkit's own dialog, the same on every desktop (and drivable in tests).
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // Only an existing file can be chosen, to be opened.
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    editFile->setText(chooser.selectedFiles().constFirst());
}

// Opens the handbook at the excitation section; the window's closing is routed to slotHelpClose.
void ExcitationDialog::slotHelp()
{
    showHelpWindow(helpWindow, tr("docs/en/model.html#ss2"), this, SLOT(slotHelpClose()));
}

void ExcitationDialog::slotHelpClose()
{
    // The shared helper disconnects both ways and clears helpWindow.
    forgetHelpWindow(helpWindow, this);
}
