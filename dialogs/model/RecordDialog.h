#pragma once

#include "DialogSupport.h"
#include "ShownTexts.h"

#include <QDialog>

class OwnLabel;
class PointPicker;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

/// What the excitation and output dialogs share. Above the pages: the
/// number of records in use, taken when its editing ends, and a combo that
/// brings one record on screen. The pages: the subclass's, and last the
/// point page, where the record's position is typed in or picked on a
/// picture of the room. Below: Help, OK and Cancel. The subclass keeps the
/// copies of the model's records and moves the values of the record on
/// screen between its copy and the widgets.
class RecordDialog : public QDialog {
    Q_OBJECT

public:
    ~RecordDialog() override;

    int count() const { return count_; }
    int capacity() const { return recordCapacity(); }
    /// Index of the record on screen, -1 for none.
    int current() const { return current_; }
    /// 1 cartesian, 2 polar, 3 triangular.
    int coordinateSystem() const;

    QGroupBox* groupBox1;
    QLabel* textLabel1;
    QLineEdit* editNumber;
    QLabel* textLabel2;
    QTabWidget* tabWidget2;

    QGroupBox* groupBox10;
    QLabel* textLabel14;
    OwnLabel* pixmapSystem;
    QLabel* pixmapPointer;
    QGroupBox* groupBox9;
    QLabel* textLabel10;
    QLineEdit* lineEdit8;
    QLabel* textLabel11;
    QLabel* textLabel12;
    QLabel* textLabel13;

    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    /// The texts of the point page and of the buttons, in the context of the
    /// dialog's class; the subclass sets its own and calls this.
    virtual void languageChange();
    /// Shows the picture of system n + 1 and places the marker from the fields.
    void slotChangeCoordinateSystem(int n);
    /// Writes the record on screen into its copy and shows record n (index);
    /// an n the dialog cannot show shows nothing new.
    void slotSetPoint(int n);
    /// Takes a typed number of records in use (held to the fewest the dialog
    /// allows … capacity); anything but a base-10 integer is ignored.
    void slotSetNerr(const QString& s);
    void slotShowExcitationPoint();
    /// Places the marker; with `getValues` first writes the coordinate
    /// fields the user changed into the record.
    void slotShowExcitationPoint(bool getValues);
    /// OK: a count still being typed takes effect before the dialog closes,
    /// if the subclass lets it close.
    void accept() override;

protected slots:
    void slotSetExcitationPoint(int x, int y);

protected:
    /// Whether the count may be 0. An output dialog with no output in use
    /// still lists and shows output 1, and any record can be shown; an
    /// excitation dialog holds at least one excitation and shows only those
    /// in use.
    enum class Count { AtLeastOne, MayBeZero };

    /// Object names of the widgets each dialog names its own way.
    struct Names {
        const char* recordCombo;
        const char* pointPage;
        const char* systemCombo;
        const char* yField;
        const char* radiusField;
        const char* phaseField;
    };

    RecordDialog(QWidget* parent, const QString& name, Count count);

    /// Builds the form: the count and record row, the tab widget with the
    /// subclass's pages (createPages()) and the point page, and the buttons;
    /// connects the count, the record combo and the point page.
    void createWidgets(const Names& names);
    /// Adds the subclass's pages to tabWidget2, in their order.
    virtual void createPages() = 0;

    /// How many records the dialog holds copies of.
    virtual int recordCapacity() const = 0;
    /// Writes the values the user changed into the copy of record current_.
    virtual void transferOut() = 0;
    /// Shows the copy of record current_.
    virtual void transferIn() = 0;
    /// After the count changed and the combo was refilled: what is on screen next.
    virtual void countChanged() = 0;
    /// Whether OK may close the dialog, after a typed count took effect.
    virtual bool mayClose() { return true; }

    /// The position of `record` is edited on the point page from now on,
    /// and shown there.
    template <typename Record>
    void showPosition(Record& record)
    {
        showPosition(&record.x, &record.y, &record.radius, &record.phase);
    }
    /// Nothing on screen any more: no record, no position.
    void forgetShownRecord();
    /// Writes the record on screen, if any, into its copy.
    void keepShownRecord();
    /// Makes entry n of the record combo current and shows record n.
    void showRecord(int n);
    /// After load() copied the records and took the count: shows it and
    /// record 1 in the room's coordinate system.
    void showLoaded(int shape);
    /// Takes over the count in the count field.
    void applyTypedCount();

    bool eventFilter(QObject* watched, QEvent* event) override;

    QComboBox* recordCombo_ = nullptr;
    QWidget* pointPage_ = nullptr;
    QComboBox* systemCombo_ = nullptr;
    QLineEdit* yField_ = nullptr;
    QLineEdit* radiusField_ = nullptr;
    QLineEdit* phaseField_ = nullptr;

    PointPicker* picker_ = nullptr;
    ShownTexts shown_;
    int count_ = 0;
    int current_ = -1;

private:
    void createPointPage(const Names& names);
    void showPosition(double* x, double* y, double* radius, double* phase);
    void fillRecordCombo();
    void chooseTypedRecord();
    /// How many records can be shown: those in use, or all with Count::MayBeZero.
    int showableRecords() const;

    DialogButtons buttons_;
    const Count least_;
};
