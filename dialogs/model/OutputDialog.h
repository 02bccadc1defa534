#pragma once

#include "OutputPoint.h"
#include "RecordDialog.h"

#include <QPointer>
#include <QStringList>

#include <vector>

class HelpWindow;
class QButtonGroup;
class QRadioButton;
class SimulationModel;

/// The dialog that sets how many output points the model records and edits
/// them one at a time: normalisation, recorded variable, sound file and
/// sample format, how outputs share one file as its channels, and the
/// position, typed in or picked on a picture of the room. It edits copies
/// of the model's records (channel lists included); only store() writes
/// them back.
///
/// File sharing is kept consistent after every change: an output below the
/// count is joined (destination 0) only to another output below the count
/// that writes its own file and lists it exactly once; every other output
/// writes its own file; every list holds the output's own signal (-1) and
/// exactly the outputs joined to it.
class OutputDialog : public RecordDialog {
    Q_OBJECT

public:
    explicit OutputDialog(QWidget* parent = nullptr, const QString& name = {});

    /// Copies the model's output records and count (held to 0 … the records
    /// there are), makes their file sharing consistent, takes the room form
    /// as coordinate system and shows output 1.
    void load(const SimulationModel& model);
    /// Takes over a count still being typed and the values on screen, makes
    /// the file sharing consistent, then writes every record copy into the
    /// model and the count into outputCount.
    void store(SimulationModel& model);

    /// The dialog's copies of the records, as far as they are transferred.
    const std::vector<OutputPoint>& records() const { return outputs_; }

    /// The libsndfile format code (WAV) of each comboBits entry; "8" keeps
    /// the signed code older files use, the sound file is written unsigned.
    static const std::vector<int>& formatCodes();
    /// Entry texts of a channel combo box for a file of n channels.
    static QStringList channelTexts(int n);

    QComboBox* comboCurrent;          // the record combo

    QWidget* tab;
    QGroupBox* groupBoxNormalisation; // frames buttonNormalisation
    QButtonGroup* buttonNormalisation;
    QRadioButton* radioN0;
    QRadioButton* radioN1;
    QRadioButton* radioN2;
    QGroupBox* groupBoxVariable;      // frames buttonVariable
    QButtonGroup* buttonVariable;
    QRadioButton* radioV0;
    QRadioButton* radioV1;
    QRadioButton* radioV2;

    QWidget* TabPage;
    QGroupBox* groupBox6;
    QLabel* textLabel8;
    QLineEdit* editFile;
    QPushButton* buttonFile;
    QLabel* textLabel3;
    QComboBox* comboBits;
    QLabel* textLabel4;
    QComboBox* comboOwnChannel;
    QGroupBox* groupBoxCombine;       // frames buttonCombine; disabled with it
    QButtonGroup* buttonCombine;
    QRadioButton* radioC0;
    QComboBox* comboJoinNumber;
    QLabel* textLabel2_2;
    QComboBox* comboChannel;
    QRadioButton* radioC1;

    // The point page, whose other widgets RecordDialog names.
    QWidget* TabPage_2;
    QComboBox* comboCSystem;
    QLineEdit* editX2;
    QLineEdit* editR;
    QLineEdit* editPhi;

    /// The handbook window this dialog opened, until the user closes it.
    QPointer<HelpWindow> helpWindow;

public slots:
    void languageChange() override;
    /// Joins the output on screen to the file of join-list entry `number`.
    void slotJoinNumber(int number);
    /// 1: the output on screen writes its own file; 0: it joins a file.
    void slotSetCombine(int button);
    /// Moves the output on screen to channel `number` of its owner's file.
    void slotSetChannel(int number);
    /// Moves the own signal of the output on screen to channel `number` of its file.
    void slotSetOwnChannel(int number);

protected slots:
    void slotButtonFile();
    void slotHelp();
    void slotHelpClose();

protected:
    void createPages() override;
    int recordCapacity() const override { return static_cast<int>(outputs_.size()); }
    void transferOut() override;
    void transferIn() override;
    void countChanged() override;
    /// OK: two outputs writing one file name are refused with a warning and
    /// the dialog stays open.
    bool mayClose() override;

private:
    void createGeneralPage();
    void createDestinationPage();
    void rebuildJoinList();
    void refreshChannelLists();
    void enableByDestination();
    bool currentInUse() const;
    int ownerOf(int index) const;
    void writeOwnFile(int index);
    void joinFile(int owner);
    void holdSharingRule();
    bool refuseSharedFileName();

    std::vector<OutputPoint> outputs_;
    std::vector<int> joinList_;     // for each entry of comboJoinNumber the output it stands for
};
