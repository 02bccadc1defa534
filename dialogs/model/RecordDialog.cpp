/*
 * Builds and drives the shared part of the excitation and output dialogs. It provides a count
 * field, an editable combo that chooses the record on screen, a tab widget whose last page holds
 * the room picture and four coordinate fields, and the buttons. The subclass supplies its pages
 * and moves one record between its copies and the widgets through pure virtual functions; this
 * code decides when they run. Choosing a record through slotSetPoint writes the shown record out
 * before current_ changes and transferIn runs. The point page belongs to a PointPicker: the dialog
 * routes presses, system changes and field edits to it, and aims its target at the record's
 * position through showPosition.
 */
#include "RecordDialog.h"

#include "FieldSupport.h"
#include "OwnLabel.h"
#include "PointPicker.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// No widgets are built here. The subclass calls createWidgets itself, so the pure virtual
// createPages runs on a fully built subclass.
RecordDialog::RecordDialog(QWidget* parent, const QString& name, Count count) : QDialog(parent), least_(count)
{
    setObjectName(name);
    setSizeGripEnabled(true);
}

RecordDialog::~RecordDialog()
{
    // The fields lose the focus while the widgets are torn down, after the
    // subclass's members are gone: their editing must not reach it any more.
    disconnect(editNumber, nullptr, this, nullptr);
    // The same holds for the combo's line edit, which is connected to chooseTypedRecord.
    disconnect(recordCombo_->lineEdit(), nullptr, this, nullptr);
}

void RecordDialog::createWidgets(const Names& names)
{
    auto* layout = new QVBoxLayout(this);

    groupBox1 = named(new QGroupBox(this), "groupBox1");
    auto* numbers = new QGridLayout(groupBox1);
    textLabel1 = named(new QLabel(groupBox1), "textLabel1");
    editNumber = named(new QLineEdit(groupBox1), "editNumber");
    textLabel2 = named(new QLabel(groupBox1), "textLabel2");
    recordCombo_ = named(new QComboBox(groupBox1), names.recordCombo);
    // The combo is editable so that a record number can be typed.
    recordCombo_->setEditable(true);
    // Typed text chooses an entry; it never becomes one.
    recordCombo_->setInsertPolicy(QComboBox::NoInsert);
    textLabel1->setBuddy(editNumber);
    textLabel2->setBuddy(recordCombo_);
    numbers->addWidget(textLabel1, 0, 0);
    numbers->addWidget(editNumber, 0, 1);
    numbers->addWidget(textLabel2, 1, 0);
    numbers->addWidget(recordCombo_, 1, 1);
    numbers->setColumnStretch(0, 1);
    layout->addWidget(groupBox1);

    tabWidget2 = named(new QTabWidget(this), "tabWidget2");
    // createPages runs before createPointPage, so the point page is always the last tab.
    createPages();
    createPointPage(names);
    layout->addWidget(tabWidget2, 1);

    buttons_ = createDialogButtons(this);
    buttonHelp = buttons_.buttonHelp;
    buttonOk = buttons_.buttonOk;
    buttonCancel = buttons_.buttonCancel;
    layout->addLayout(buttons_.layout);

    // systemCombo_ only exists after createPointPage, which is why these connections come here.
    connect(systemCombo_, &QComboBox::activated, this, &RecordDialog::slotChangeCoordinateSystem);
    // activated fires only on the user's choice, not on setCurrentIndex; that is why showRecord
    // calls slotSetPoint itself.
    connect(recordCombo_, &QComboBox::activated, this, &RecordDialog::slotSetPoint);
    // The count and the typed record number take effect when editing ends,
    // not with every keystroke (typing 12 would pass through 1).
    connect(editNumber, &QLineEdit::editingFinished, this, &RecordDialog::applyTypedCount);
    connect(recordCombo_->lineEdit(), &QLineEdit::editingFinished, this, &RecordDialog::chooseTypedRecord);
    // The filters catch Enter in these two fields; see eventFilter.
    editNumber->installEventFilter(this);
    recordCombo_->lineEdit()->installEventFilter(this);
    connect(pixmapSystem, &OwnLabel::signalClicked, this, &RecordDialog::slotSetExcitationPoint);
    // qOverload<> selects the slot without arguments, which reads the changed fields and moves the
    // marker. The program's own texts arrive with signals blocked and are not seen here.
    for (QLineEdit* field : {lineEdit8, yField_, radiusField_, phaseField_})
        connect(field, &QLineEdit::textChanged, this, qOverload<>(&RecordDialog::slotShowExcitationPoint));
}

void RecordDialog::createPointPage(const Names& names)
{
    pointPage_ = named(new QWidget(tabWidget2), names.pointPage);
    auto* page = new QVBoxLayout(pointPage_);

    groupBox10 = named(new QGroupBox(pointPage_), "groupBox10");
    auto* point = new QVBoxLayout(groupBox10);
    auto* systemRow = new QHBoxLayout;
    textLabel14 = named(new QLabel(groupBox10), "textLabel14");
    systemCombo_ = named(new QComboBox(groupBox10), names.systemCombo);
    // The three entries start empty; languageChange names them. An entry's index is the system
    // number minus one.
    systemCombo_->addItems(QStringList(3, QString()));
    systemRow->addWidget(textLabel14);
    systemRow->addWidget(systemCombo_);
    systemRow->addStretch(1);
    point->addLayout(systemRow);
    pixmapSystem = new OwnLabel(groupBox10, QStringLiteral("pixmapSystem"));
    // The marker is a child of the picture label, so its position is in picture pixels.
    pixmapPointer = named(new QLabel(pixmapSystem), "pixmapPointer");
    point->addWidget(pixmapSystem, 0, Qt::AlignHCenter);
    page->addWidget(groupBox10);

    groupBox9 = named(new QGroupBox(pointPage_), "groupBox9");
    auto* coordinates = new QGridLayout(groupBox9);
    textLabel10 = named(new QLabel(groupBox9), "textLabel10");
    lineEdit8 = named(new QLineEdit(groupBox9), "lineEdit8");
    textLabel11 = named(new QLabel(groupBox9), "textLabel11");
    yField_ = named(new QLineEdit(groupBox9), names.yField);
    textLabel12 = named(new QLabel(groupBox9), "textLabel12");
    radiusField_ = named(new QLineEdit(groupBox9), names.radiusField);
    textLabel13 = named(new QLabel(groupBox9), "textLabel13");
    phaseField_ = named(new QLineEdit(groupBox9), names.phaseField);
    coordinates->addWidget(textLabel10, 0, 0);
    coordinates->addWidget(lineEdit8, 0, 1);
    coordinates->addWidget(textLabel11, 1, 0);
    coordinates->addWidget(yField_, 1, 1);
    coordinates->addWidget(textLabel12, 0, 2);
    coordinates->addWidget(radiusField_, 0, 3);
    coordinates->addWidget(textLabel13, 1, 2);
    coordinates->addWidget(phaseField_, 1, 3);
    page->addWidget(groupBox9);
    page->addStretch(1);

    // The picker is a child of the dialog and is deleted with it.
    picker_ = new PointPicker(pixmapSystem, pixmapPointer, lineEdit8, yField_, radiusField_, phaseField_, this);
    // The tab has no title yet; languageChange finds it by page with indexOf.
    tabWidget2->addTab(pointPage_, QString());
}

void RecordDialog::languageChange()
{
    // In the subclass's context, as its own texts and the buttons' are.
    const char* context = metaObject()->className();
    const auto text = [context](const char* source) { return QCoreApplication::translate(context, source); };
    tabWidget2->setTabText(tabWidget2->indexOf(pointPage_), text("Point"));
    groupBox10->setTitle(text("Edit Point"));
    textLabel14->setText(text("Coordinate System"));
    systemCombo_->setItemText(0, text("cartesian"));
    systemCombo_->setItemText(1, text("polar"));
    systemCombo_->setItemText(2, text("triangular"));
    groupBox9->setTitle(text("Coordinates"));
    textLabel10->setText(text("x-coordinate (0-10):"));
    textLabel11->setText(text("y-coordinate (0-10):"));
    textLabel12->setText(text("radius r (0-10):"));
    textLabel13->setText(text("angle phi (0-6.28):"));

    setDialogButtonTexts(this, buttons_);
}

int RecordDialog::coordinateSystem() const
{
    return picker_->system();
}

void RecordDialog::showLoaded(int shape)
{
    // The count goes in through shown_, so the count field counts as unedited.
    shown_.show(editNumber, QString::number(count_));
    fillRecordCombo();
    showRecord(0);
    // setSystem turns an unknown shape into cartesian; the combo then follows the picker's system,
    // not shape itself.
    picker_->setSystem(shape);
    systemCombo_->setCurrentIndex(picker_->system() - 1);
    // This is called directly because setCurrentIndex emits no activated. It also writes changed
    // coordinate fields and places the marker in the new system.
    slotChangeCoordinateSystem(picker_->system() - 1);
}

void RecordDialog::accept()
{
    applyTypedCount();
    if (mayClose())
        QDialog::accept();
}

int RecordDialog::showableRecords() const
{
    // With AtLeastOne and count 3, records 0 … 2 can be shown; with MayBeZero, every record up to
    // capacity can be shown, whatever the count.
    return least_ == Count::AtLeastOne ? count_ : capacity();
}

void RecordDialog::fillRecordCombo()
{
    // Signals are blocked, so clearing and refilling the combo reports no index changes.
    const QSignalBlocker blocker(recordCombo_);
    recordCombo_->clear();
    // With MayBeZero and count 0, entry 1 is still listed; with count 4, entries 1 … 4 are listed.
    const int entries = least_ == Count::AtLeastOne ? count_ : std::max(count_, 1);
    for (int i = 1; i <= entries; ++i)
        recordCombo_->addItem(QString::number(i));
}

void RecordDialog::applyTypedCount()
{
    // slotSetNerr ignores text that is no integer or that equals the present count.
    slotSetNerr(editNumber->text());
    // What was typed may have been held to the limits, or was no number.
    shown_.show(editNumber, QString::number(count_));
}

void RecordDialog::chooseTypedRecord()
{
    const QString typed = recordCombo_->currentText().trimmed();
    const int index = recordCombo_->findText(typed);
    if (index < 0) {
        // Text matching no entry is replaced by the current entry's text: typing 9 with four
        // entries brings the old number back.
        recordCombo_->setEditText(recordCombo_->itemText(recordCombo_->currentIndex()));
        return;
    }
    // If the typed entry is already the one shown, leaving the field neither writes nor reloads
    // that record.
    if (index == recordCombo_->currentIndex() && index == current_)
        return;
    showRecord(index);
}

void RecordDialog::showRecord(int n)
{
    recordCombo_->setCurrentIndex(n);
    slotSetPoint(n);
}

bool RecordDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the count or record field applies it; the dialog stays open
    // so that the new records can be edited.
    if (isEnterKey(event)) {
        if (watched == editNumber) {
            applyTypedCount();
            // Returning true consumes the key, so neither the field nor the dialog's default
            // button receives it.
            return true;
        }
        if (watched == recordCombo_->lineEdit()) {
            chooseTypedRecord();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RecordDialog::slotSetNerr(const QString& s)
{
    const int fewest = least_ == Count::AtLeastOne ? 1 : 0;
    int typed = 0;
    // If capacity is below the fewest allowed, for example 0 with AtLeastOne, the typed count is
    // dropped.
    if (!readInteger(s, &typed) || typed == count_ || capacity() < fewest)
        return;
    // Examples: typing 50 with capacity 8 gives 8, and typing −2 gives 0 with MayBeZero or 1 with
    // AtLeastOne.
    count_ = std::clamp(typed, fewest, capacity());
    fillRecordCombo();
    // countChanged runs only after the combo holds the new entries.
    countChanged();
}

void RecordDialog::slotSetPoint(int n)
{
    // The record on screen is written out first, even when n is then refused.
    keepShownRecord();
    // A refused n leaves current_, and the record on screen, as they were.
    if (n < 0 || n >= showableRecords())
        return;
    current_ = n;
    transferIn();
}

void RecordDialog::keepShownRecord()
{
    // Once the count has shrunk below it, a current_ beyond the records in use is no longer
    // written.
    if (current_ >= 0 && current_ < showableRecords())
        transferOut();
}

void RecordDialog::forgetShownRecord()
{
    current_ = -1;
    // An empty target hides the marker on the next placement and keeps field reads and picks from
    // writing anywhere.
    picker_->setTarget({});
}

void RecordDialog::showPosition(double* x, double* y, double* radius, double* phase)
{
    picker_->setTarget({x, y, radius, phase});
    picker_->showTarget();
}

void RecordDialog::slotChangeCoordinateSystem(int n)
{
    // Combo entry n is system n + 1.
    picker_->setSystem(n + 1);
    // Passing true writes changed fields into the record before the marker is placed in the new
    // system.
    slotShowExcitationPoint(true);
}

void RecordDialog::slotShowExcitationPoint()
{
    slotShowExcitationPoint(true);
}

void RecordDialog::slotShowExcitationPoint(bool getValues)
{
    if (getValues)
        picker_->readFields();
    picker_->placeMarker();
}

void RecordDialog::slotSetExcitationPoint(int x, int y)
{
    picker_->pickAt(x, y);
}
