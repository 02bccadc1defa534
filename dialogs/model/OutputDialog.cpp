/*
 * Runs the output-point dialog on top of RecordDialog. load copies the model's output records into
 * outputs_, the record machinery calls transferIn and transferOut to move the record on screen
 * (current_) between its copy and the widgets, and store writes the copies back. The destination
 * tab lets an output write its own sound file or join another output's file as one of its
 * channels. The sharing slots change destination, owner and channel lists together, then call
 * holdSharingRule before transferIn redraws the record. They ignore calls while no record in use
 * is on screen, and mayClose refuses two outputs that write one file name.
 */
#include "OutputDialog.h"

#include "ContextHelp.h"
#include "FieldSupport.h"
#include "HelpWindow.h"
#include "PointPicker.h"
#include "SimulationModel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The entries of a channel list, as far as channelCount says.
int listLength(const OutputPoint& output)
{
    // Example: channelCount 5 with three stored entries gives 3, and a negative count gives 0, so
    // indexing channels below this length stays inside the vector.
    return std::clamp(output.channelCount, 0, static_cast<int>(output.channels.size()));
}

// Where a file name leads, so that "out.wav" and "./out.wav" count as one file.
QString comparableFileName(const std::string& name)
{
    // Relative names are resolved against the process's current directory and cleaned of . and ..
    // parts before they are compared.
    return QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(name)));
}

} // namespace

OutputDialog::OutputDialog(QWidget* parent, const QString& name)
    : RecordDialog(parent, name.isEmpty() ? QStringLiteral("OutputDialog") : name, Count::MayBeZero)
{
    // The lines below copy the base class's widgets into this dialog's public fields, so both
    // names reach the same widgets.
    createWidgets({"comboCurrent", "TabPage_2", "comboCSystem", "editX2", "editR", "editPhi"});
    comboCurrent = recordCombo_;
    TabPage_2 = pointPage_;
    comboCSystem = systemCombo_;
    editX2 = yField_;
    editR = radiusField_;
    editPhi = phaseField_;
    // Only clicks and activated are connected, and activated comes from user choices alone, so the
    // index changes made while lists are refilled never call back into the sharing slots.
    connect(buttonFile, &QPushButton::clicked, this, &OutputDialog::slotButtonFile);
    connect(comboJoinNumber, &QComboBox::activated, this, &OutputDialog::slotJoinNumber);
    connect(buttonCombine, &QButtonGroup::idClicked, this, &OutputDialog::slotSetCombine);
    connect(comboChannel, &QComboBox::activated, this, &OutputDialog::slotSetChannel);
    connect(comboOwnChannel, &QComboBox::activated, this, &OutputDialog::slotSetOwnChannel);
    connect(buttonHelp, &QPushButton::clicked, this, &OutputDialog::slotHelp);
    // Texts are set once every widget exists; languageChange also reaches RecordDialog's own
    // widgets.
    languageChange();
    resize(QSize(511, 548).expandedTo(minimumSizeHint()));
}

const std::vector<int>& OutputDialog::formatCodes()
{
    // Entry i of comboBits stands for codes[i]; the bits texts in languageChange follow the same
    // order, and transferIn looks a record's format up here to find its entry.
    static const std::vector<int> codes = {0x10001, 0x10002, 0x10003, 0x10004, 0x10006, 0x10007};
    return codes;
}

// Example: n = 2 gives "0 (left)" and "1 (right)", n = 4 gives "0" to "3"; zero or less gives the
// single placeholder "---", so the combo box is never empty.
QStringList OutputDialog::channelTexts(int n)
{
    if (n <= 0)
        return {tr("---")};
    if (n == 1)
        return {tr("0 (mono)")};
    if (n == 2)
        return {tr("0 (left)"), tr("1 (right)")};
    QStringList texts;
    for (int i = 0; i < n; ++i)
        texts.append(QString::number(i));
    return texts;
}

void OutputDialog::createPages()
{
    createGeneralPage();
    createDestinationPage();
}

void OutputDialog::createGeneralPage()
{
    tab = named(new QWidget(tabWidget2), "tab");
    auto* page = new QVBoxLayout(tab);

    groupBoxNormalisation = named(new QGroupBox(tab), "groupBoxNormalisation");
    buttonNormalisation = named(new QButtonGroup(this), "buttonNormalisation");
    auto* normalisation = new QVBoxLayout(groupBoxNormalisation);
    radioN0 = named(new QRadioButton(groupBoxNormalisation), "radioN0");
    radioN1 = named(new QRadioButton(groupBoxNormalisation), "radioN1");
    radioN2 = named(new QRadioButton(groupBoxNormalisation), "radioN2");
    // Button ids 0, 1 and 2 are the values transferOut stores in normalize; the variable buttons
    // below do the same for physics.
    int id = 0;
    for (QRadioButton* radio : {radioN0, radioN1, radioN2}) {
        buttonNormalisation->addButton(radio, id++);
        normalisation->addWidget(radio);
    }
    page->addWidget(groupBoxNormalisation);

    groupBoxVariable = named(new QGroupBox(tab), "groupBoxVariable");
    buttonVariable = named(new QButtonGroup(this), "buttonVariable");
    auto* variable = new QVBoxLayout(groupBoxVariable);
    radioV0 = named(new QRadioButton(groupBoxVariable), "radioV0");
    radioV1 = named(new QRadioButton(groupBoxVariable), "radioV1");
    radioV2 = named(new QRadioButton(groupBoxVariable), "radioV2");
    id = 0;
    for (QRadioButton* radio : {radioV0, radioV1, radioV2}) {
        buttonVariable->addButton(radio, id++);
        variable->addWidget(radio);
    }
    page->addWidget(groupBoxVariable);
    page->addStretch(1);

    tabWidget2->addTab(tab, QString());
}

void OutputDialog::createDestinationPage()
{
    TabPage = named(new QWidget(tabWidget2), "TabPage");
    auto* page = new QVBoxLayout(TabPage);

    groupBox6 = named(new QGroupBox(TabPage), "groupBox6");
    auto* file = new QGridLayout(groupBox6);
    textLabel8 = named(new QLabel(groupBox6), "textLabel8");
    editFile = named(new QLineEdit(groupBox6), "editFile");
    buttonFile = named(new QPushButton(groupBox6), "buttonFile");
    textLabel3 = named(new QLabel(groupBox6), "textLabel3");
    comboBits = named(new QComboBox(groupBox6), "comboBits");
    // One blank entry per format code; languageChange fills in the texts.
    comboBits->addItems(QStringList(static_cast<int>(formatCodes().size()), QString()));
    textLabel4 = named(new QLabel(groupBox6), "textLabel4");
    comboOwnChannel = named(new QComboBox(groupBox6), "comboOwnChannel");
    textLabel8->setBuddy(editFile);
    textLabel3->setBuddy(comboBits);
    textLabel4->setBuddy(comboOwnChannel);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(editFile, 1);
    nameRow->addWidget(buttonFile);
    file->addWidget(textLabel8, 0, 0);
    file->addLayout(nameRow, 0, 1);
    file->addWidget(textLabel3, 1, 0);
    file->addWidget(comboBits, 1, 1, Qt::AlignLeft);
    file->addWidget(textLabel4, 2, 0);
    file->addWidget(comboOwnChannel, 2, 1, Qt::AlignLeft);
    file->setColumnStretch(1, 1);
    page->addWidget(groupBox6);

    groupBoxCombine = named(new QGroupBox(TabPage), "groupBoxCombine");
    buttonCombine = named(new QButtonGroup(this), "buttonCombine");
    auto* combine = new QGridLayout(groupBoxCombine);
    radioC0 = named(new QRadioButton(groupBoxCombine), "radioC0");
    comboJoinNumber = named(new QComboBox(groupBoxCombine), "comboJoinNumber");
    textLabel2_2 = named(new QLabel(groupBoxCombine), "textLabel2_2");
    comboChannel = named(new QComboBox(groupBoxCombine), "comboChannel");
    radioC1 = named(new QRadioButton(groupBoxCombine), "radioC1");
    textLabel2_2->setBuddy(comboChannel);
    // Their entries change with the output shown; the width stays.
    for (QComboBox* box : {comboBits, comboOwnChannel, comboJoinNumber, comboChannel}) {
        box->setMinimumContentsLength(9);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    // Id 0 means joining another output's file and id 1 writing an own file, matching destination
    // 0 and 1 in transferIn.
    buttonCombine->addButton(radioC0, 0);
    buttonCombine->addButton(radioC1, 1);
    combine->addWidget(radioC0, 0, 0);
    combine->addWidget(comboJoinNumber, 0, 1, Qt::AlignLeft);
    combine->addWidget(textLabel2_2, 1, 0, Qt::AlignRight);
    combine->addWidget(comboChannel, 1, 1, Qt::AlignLeft);
    combine->addWidget(radioC1, 2, 0, 1, 2);
    combine->setColumnStretch(1, 1);
    page->addWidget(groupBoxCombine);
    page->addStretch(1);

    tabWidget2->addTab(TabPage, QString());
}

void OutputDialog::languageChange()
{
    setWindowTitle(tr("Output"));
    groupBox1->setTitle(tr("Outputs"));
    textLabel1->setText(tr("Absolute &Number of Output Points:"));
    textLabel2->setText(tr("Current Setting for Output Nu&mber:"));

    tabWidget2->setTabText(tabWidget2->indexOf(tab), tr("General"));
    groupBoxNormalisation->setTitle(tr("Normalisation"));
    radioN0->setText(tr("no Normalisation"));
    radioN1->setText(tr("Normalisation for this Output only"));
    radioN2->setText(tr("global Normalisation for all Outputs"));
    groupBoxVariable->setTitle(tr("Physical Variable"));
    radioV0->setText(tr("acoustic pressure"));
    radioV1->setText(tr("sound particle velocity in x1"));
    radioV2->setText(tr("sound particle velocity in x2"));

    tabWidget2->setTabText(tabWidget2->indexOf(TabPage), tr("Destination"));
    groupBox6->setTitle(tr("Wave-File"));
    textLabel8->setText(tr("&File:"));
    buttonFile->setText(tr(". . ."));
    textLabel3->setText(tr("Number of &Bits Per Point"));
    // Six texts for the six entries; the loop runs over comboBits->count(), which
    // createDestinationPage set from formatCodes.
    const QString bits[] = {tr("8"), tr("16"), tr("24"), tr("32"), tr("32 FP"), tr("64 FP")};
    for (int i = 0; i < comboBits->count(); ++i)
        comboBits->setItemText(i, bits[i]);
    textLabel4->setText(tr("U&se Channel Number"));
    groupBoxCombine->setTitle(tr("Combine Output"));
    radioC0->setText(tr("&Join Wave-File from Output Number"));
    textLabel2_2->setText(tr("Add this Output as Channe&l"));
    radioC1->setText(tr("Use Own &Wave-File"));

    RecordDialog::languageChange();
    // The channel and join entries carry texts too.
    if (current_ >= 0) {
        rebuildJoinList();
        refreshChannelLists();
    }
}

void OutputDialog::load(const SimulationModel& model)
{
    // Whatever is on screen is discarded rather than read back into the copies that are about to
    // be replaced.
    forgetShownRecord();
    // At most outputCapacity records are copied, and never more than the model holds; a negative
    // capacity copies none. Example: 8 records with capacity 5 copy 5.
    const size_t records = std::min(model.outputs.size(), static_cast<size_t>(std::max(model.outputCapacity, 0)));
    // Copies, so that nothing reaches the model before OK; copying opens no file.
    outputs_.assign(model.outputs.begin(), model.outputs.begin() + static_cast<std::ptrdiff_t>(records));
    // The count is held to 0 … capacity(); a negative count from a file becomes 0.
    count_ = std::clamp(model.outputCount, 0, capacity());
    // Owner indices and channel lists from a file are checked before use.
    holdSharingRule();
    showLoaded(model.shape);
}

void OutputDialog::store(SimulationModel& model)
{
    // Order matters: a count still being typed is applied, then the record on screen is read into
    // its copy, and only then is the sharing repaired, so store writes what the user last saw.
    applyTypedCount();
    keepShownRecord();
    holdSharingRule();
    const size_t records = std::min(model.outputs.size(), outputs_.size());
    // Writes back only as many records as both vectors hold.
    for (size_t i = 0; i < records; ++i)
        model.outputs[i].copyFrom(outputs_[i]);
    model.outputCount = count_;
}

bool OutputDialog::mayClose()
{
    // The screen is read back and the sharing repaired first, so the file-name check sees the
    // values on screen.
    keepShownRecord();
    holdSharingRule();
    return !refuseSharedFileName();
}

bool OutputDialog::refuseSharedFileName()
{
    // Two writers of one file would leave a file that is neither recording.
    for (int i = 0; i < count_; ++i) {
        const OutputPoint& first = outputs_[static_cast<size_t>(i)];
        // Only pairs i < j are compared, each once; a joined output (destination 0) writes no file
        // of its own, and an empty name is skipped.
        if (first.destination == 0 || first.fileName.empty())
            continue;
        const QString name = comparableFileName(first.fileName);
        for (int j = i + 1; j < count_; ++j) {
            const OutputPoint& second = outputs_[static_cast<size_t>(j)];
            if (second.destination == 0 || comparableFileName(second.fileName) != name)
                continue;
            // Only the first clash found is reported; after the user confirms, output j is shown
            // on the destination tab.
            QMessageBox box(QMessageBox::Warning, tr("Warning !"),
                            tr("Outputs %1 and %2 both write the sound file \"%3\".\n"
                               "Give one of them another file name, or join it to the other's file.")
                                .arg(i + 1)
                                .arg(j + 1)
                                .arg(QString::fromStdString(second.fileName)),
                            QMessageBox::NoButton, this);
            box.addButton(tr("OK"), QMessageBox::AcceptRole);
            box.exec();
            // Where the name can be changed.
            showRecord(j);
            tabWidget2->setCurrentWidget(TabPage);
            // true keeps the dialog open, since mayClose returns its negation.
            return true;
        }
    }
    return false;
}

void OutputDialog::countChanged()
{
    // With no record on screen there is nothing to read back or redisplay; only the sharing is
    // repaired for the new count.
    if (current_ < 0) {
        holdSharingRule();
        return;
    }
    // A record still below the new count is read back before it is redisplayed; one that fell out
    // of use is discarded instead.
    if (current_ < count_) {
        transferOut();
    } else {
        // The output on screen is no longer in use: its values on screen go.
        forgetShownRecord();
    }
    // Repaired before redisplay: outputs joined to one that is now beyond the count get files of
    // their own.
    holdSharingRule();
    const int shown = std::max(current_, 0);
    current_ = -1;
    showRecord(shown);
}

void OutputDialog::transferOut()
{
    OutputPoint& o = outputs_[static_cast<size_t>(current_)];
    // readChoice leaves the field unchanged when no button is checked, as for a stored value that
    // has no button.
    readChoice(buttonNormalisation, &o.normalize);
    readChoice(buttonVariable, &o.physics);
    // The destination is not read from its buttons: the sharing commands
    // change it together with the channel lists.
    if (o.destination != 0) {
        // The file name is taken only when shown_ reports the field edited, so an untouched name
        // keeps its stored text exactly.
        if (shown_.edited(editFile))
            o.fileName = editFile->text().toStdString();
        int format = 0;
        // A format with no entry leaves comboBits blank; readChoice then fails and the stored code
        // stays.
        if (readChoice(comboBits, &format))
            o.format = formatCodes()[static_cast<size_t>(format)];
    }
    picker_->readFields();
}

void OutputDialog::transferIn()
{
    OutputPoint& o = outputs_[static_cast<size_t>(current_)];
    showChoice(buttonNormalisation, o.normalize);
    showChoice(buttonVariable, o.physics);
    // Destination 0 checks the join button, 1 the own-file button, and any other value checks
    // neither.
    showChoice(buttonCombine, o.destination == 0 ? 0 : o.destination == 1 ? 1 : -1);

    showPosition(o);

    // A joined output shows the file it is a channel of.
    const int owner = ownerOf(current_);
    // Example: output 3 joined to output 1 shows output 1's file name and format; an output
    // without an owner shows its own.
    const OutputPoint& file = owner >= 0 ? outputs_[static_cast<size_t>(owner)] : o;
    shown_.show(editFile, QString::fromStdString(file.fileName));
    const auto& codes = formatCodes();
    const auto code = std::find(codes.begin(), codes.end(), file.format);
    // A code not in formatCodes shows no entry, which transferOut then leaves untouched.
    showChoice(comboBits, code == codes.end() ? -1 : static_cast<int>(code - codes.begin()));

    rebuildJoinList();
    refreshChannelLists();
    enableByDestination();
}

bool OutputDialog::currentInUse() const
{
    return current_ >= 0 && current_ < count_;
}

int OutputDialog::ownerOf(int index) const
{
    const OutputPoint& o = outputs_[static_cast<size_t>(index)];
    // Example: output 2 with destination 0 and output 4 gets owner 4 only if 4 is a valid index
    // other than 2 and writes its own file (destination not 0); otherwise the result is -1.
    if (o.destination != 0 || o.output < 0 || o.output >= capacity() || o.output == index
        || outputs_[static_cast<size_t>(o.output)].destination == 0)
        return -1;
    return o.output;
}

void OutputDialog::rebuildJoinList()
{
    // clear and addItem move the current index; the blocker keeps those moves from reaching
    // listeners.
    const QSignalBlocker blocker(comboJoinNumber);
    comboJoinNumber->clear();
    joinList_.clear();
    const int owner = ownerOf(current_);
    // Example: count 4, output 1 on screen, outputs 0 and 3 writing their own files: entries "1"
    // and "4", joinList_ {0, 3}, and the owner's entry is made current.
    for (int b = 0; b < count_; ++b) {
        if (b == current_ || outputs_[static_cast<size_t>(b)].destination == 0)
            continue;
        joinList_.push_back(b);
        comboJoinNumber->addItem(QString::number(b + 1));
        if (b == owner)
            comboJoinNumber->setCurrentIndex(comboJoinNumber->count() - 1);
    }
    // The placeholder has no slot in joinList_, so choosing it fails slotJoinNumber's range check.
    if (joinList_.empty())
        comboJoinNumber->addItem(tr("---"));
    // With nothing to join, the whole combine group is disabled, the own-file button included.
    groupBoxCombine->setEnabled(count_ > 0 && !joinList_.empty());
}

void OutputDialog::refreshChannelLists()
{
    const OutputPoint& o = outputs_[static_cast<size_t>(current_)];
    const int owner = ownerOf(current_);
    {
        const QSignalBlocker blocker(comboChannel);
        comboChannel->clear();
        if (owner >= 0) {
            const OutputPoint& file = outputs_[static_cast<size_t>(owner)];
            const int channels = listLength(file);
            comboChannel->addItems(channelTexts(channels));
            // The row is the output's place in the owner's list; a negative result shows no
            // current entry.
            comboChannel->setCurrentIndex(file.findChannel(current_));
            comboChannel->setEnabled(channels > 0);
        } else {
            comboChannel->addItem(tr("---"));
            comboChannel->setEnabled(false);
        }
    }
    const QSignalBlocker blocker(comboOwnChannel);
    comboOwnChannel->clear();
    comboOwnChannel->addItems(channelTexts(listLength(o)));
    // -1 stands for the output's own signal in its list, so this entry is the channel its own
    // signal takes.
    comboOwnChannel->setCurrentIndex(o.findChannel(-1));
    // enableByDestination, called right after by transferIn, sets this again from the destination.
    comboOwnChannel->setEnabled(owner < 0);
}

void OutputDialog::enableByDestination()
{
    const bool own = outputs_[static_cast<size_t>(current_)].destination != 0;
    comboJoinNumber->setEnabled(!own);
    textLabel2_2->setEnabled(!own);
    // comboChannel stays disabled if refreshChannelLists disabled it for lack of an owner or of
    // channels.
    comboChannel->setEnabled(!own && comboChannel->isEnabled());
    editFile->setEnabled(own);
    buttonFile->setEnabled(own);
    comboBits->setEnabled(own);
    comboOwnChannel->setEnabled(own);
}

void OutputDialog::writeOwnFile(int index)
{
    OutputPoint& o = outputs_[static_cast<size_t>(index)];
    // Leaving a joined state removes the output from its owner's list before it writes its own
    // file; an output already writing its own keeps its list.
    if (o.destination == 0) {
        const int owner = ownerOf(index);
        if (owner >= 0)
            outputs_[static_cast<size_t>(owner)].removeChannel(index);
        o.output = -1;
    }
    o.destination = 1;
}

void OutputDialog::joinFile(int owner)
{
    OutputPoint& o = outputs_[static_cast<size_t>(current_)];
    // Choosing the file the output is already joined to changes nothing.
    const int former = ownerOf(current_);
    if (former == owner)
        return;
    OutputPoint& file = outputs_[static_cast<size_t>(owner)];
    // Refused cases: joining itself, joining a file that is itself joined, or joining a file whose
    // list already holds this output.
    if (owner == current_ || file.destination == 0 || file.findChannel(current_) >= 0) {
        // A refused join leaves the output with a file of its own.
        writeOwnFile(current_);
        return;
    }
    // Moving from one owner to another: the old owner's list drops the output.
    if (former >= 0) {
        outputs_[static_cast<size_t>(former)].removeChannel(current_);
    } else {
        // Its own file is not written any more: the outputs joined to it go
        // back to files of their own when the sharing rule is held next.
        o.channels.assign(1, -1);
        o.channelCount = 1;
    }
    // The output is added to the new owner's list and only then marked as joined to it.
    file.addChannel(current_, -1);
    o.destination = 0;
    o.output = owner;
}

void OutputDialog::slotSetCombine(int button)
{
    if (!currentInUse())
        return;
    transferOut();
    // Button 0 does nothing for an output that is already joined; otherwise it joins the first
    // candidate, or falls back to an own file when there is none.
    if (button == 1) {
        writeOwnFile(current_);
    } else if (button == 0 && ownerOf(current_) < 0) {
        if (joinList_.empty())
            writeOwnFile(current_);
        else
            joinFile(joinList_.front());
    }
    // After every change the sharing is repaired and the screen rebuilt from the records.
    holdSharingRule();
    transferIn();
}

void OutputDialog::slotJoinNumber(int number)
{
    // number is a comboJoinNumber index; the "---" placeholder and out-of-range values are
    // ignored.
    if (!currentInUse() || number < 0 || number >= static_cast<int>(joinList_.size()))
        return;
    transferOut();
    joinFile(joinList_[static_cast<size_t>(number)]);
    holdSharingRule();
    transferIn();
}

void OutputDialog::slotSetChannel(int number)
{
    if (!currentInUse())
        return;
    const int owner = ownerOf(current_);
    // number is the place in the owner's list, as channelTexts numbers the entries.
    if (owner >= 0)
        outputs_[static_cast<size_t>(owner)].moveChannel(current_, number);
}

void OutputDialog::slotSetOwnChannel(int number)
{
    if (!currentInUse())
        return;
    OutputPoint& o = outputs_[static_cast<size_t>(current_)];
    // A joined output's own list is not edited here, nor an empty one.
    if (o.destination != 0 && listLength(o) > 0)
        o.moveChannel(-1, number);
}

void OutputDialog::holdSharingRule()
{
    // n is the number of records in use; later indices are neither checked nor changed.
    const int n = std::min(count_, capacity());
    auto record = [this](int i) -> OutputPoint& { return outputs_[static_cast<size_t>(i)]; };
    auto ownFile = [&record](int i) {
        OutputPoint& o = record(i);
        o.destination = 1;
        o.output = -1;
    };

    // A joined output needs another output in use that writes its own file.
    // Judged on the destinations as they were, so that the outcome does not
    // depend on the order (an output joined to a joined one writes its own).
    std::vector<char> joined(static_cast<size_t>(n));
    // Example: 0 joined to 1, 1 joined to 2, 2 writing its own file: 1 keeps its join, but 0 gets
    // its own file because 1 was joined, whatever the loop order.
    for (int i = 0; i < n; ++i)
        joined[static_cast<size_t>(i)] = record(i).destination == 0;
    for (int i = 0; i < n; ++i) {
        const int owner = record(i).output;
        if (joined[static_cast<size_t>(i)]
            && !(owner >= 0 && owner < n && owner != i && !joined[static_cast<size_t>(owner)]))
            ownFile(i);
    }
    // ... and that file must have a channel for it.
    for (int i = 0; i < n; ++i) {
        // After the loop above, every output still joined has an owner below n that writes its own
        // file, so this index is valid.
        if (record(i).destination == 0 && record(record(i).output).findChannel(i) < 0)
            ownFile(i);
    }
    // Every list: the own signal once, and each output joined to it once, in
    // their order; nothing else.
    for (int i = 0; i < n; ++i) {
        // Example: output 2 with {3, -1, 3, 7}, where 3 is joined to 2 and 7 is not, ends with {3,
        // -1}; an empty list becomes {-1}.
        OutputPoint& o = record(i);
        std::vector<int> list;
        bool ownSignal = false;
        for (int c = 0; c < listLength(o); ++c) {
            const int entry = o.channels[static_cast<size_t>(c)];
            if (entry == -1 && !ownSignal) {
                ownSignal = true;
                list.push_back(entry);
            } else if (entry >= 0 && entry < n && entry != i && record(entry).destination == 0
                       && record(entry).output == i && std::find(list.begin(), list.end(), entry) == list.end()) {
                list.push_back(entry);
            }
        }
        // When the list lacked the own signal, it is put first.
        if (!ownSignal)
            list.insert(list.begin(), -1);
        o.channels = std::move(list);
        o.channelCount = static_cast<int>(o.channels.size());
    }
}

void OutputDialog::slotButtonFile()
{
    // The chooser starts from the name in the field.
    QFileDialog chooser(this, tr("Choose Wave-File"), editFile->text(), tr("Wave-Files (*.wav);;All Files (*.*)"));
    chooser.setObjectName(QStringLiteral("Choose Wave-File"));
    // The toolkit's own dialog, the same on every desktop (and drivable in tests).
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // The file is to be written: a new name must be possible. It is
    // replaced only when a run starts, so there is nothing to confirm here.
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setOption(QFileDialog::DontConfirmOverwrite);
    // Cancel, or no selection, leaves the field as it was.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    // The chosen name goes only into the field; the record takes it when transferOut reads the
    // screen.
    editFile->setText(chooser.selectedFiles().constFirst());
}

void OutputDialog::slotHelp()
{
    showHelpWindow(helpWindow, tr("docs/en/model.html#ss3"), this, SLOT(slotHelpClose()));
}

void OutputDialog::slotHelpClose()
{
    forgetHelpWindow(helpWindow, this);
}
