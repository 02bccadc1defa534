#pragma once

// What the excitation and output dialog tests share: the document bytes a
// model gives, reading a document file, a dialog opened and accepted as the
// view's command does, typing and choosing the way a user does, the wave-file
// chooser and the context help.

#include "DocumentReader.h"
#include "DocumentSettings.h"
#include "DocumentWriter.h"
#include "HelpWindow.h"
#include "ModalDriver.h"
#include "SimulationModel.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextStream>

#include <array>

/// The bytes a save of the model (with default settings) writes.
inline QByteArray documentBytes(const SimulationModel& model)
{
    QByteArray bytes;
    {
        QTextStream out(&bytes, QIODevice::WriteOnly);
        writeDocument(out, DocumentSettings{}, model);
    }
    return bytes;
}

/// Reads document bytes into `model` as opening a file does.
inline bool readDocumentBytes(const QByteArray& bytes, SimulationModel& model)
{
    DocumentSettings settings;
    DocumentReader reader(settings, model);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return reader.parse(buffer);
}

inline QString examplePath(const QString& name)
{
    return QStringLiteral(MERO3K_SOURCE_DIR "/examples/") + name;
}

inline bool readExample(const QString& name, SimulationModel& model)
{
    QFile file(examplePath(name));
    return file.open(QIODevice::ReadOnly) && readDocumentBytes(file.readAll(), model);
}

/// The rows of a test over documents: the default model (an empty name) and
/// examples of every room form.
inline void addExampleRows()
{
    QTest::addColumn<QString>("example");
    QTest::newRow("default model") << QString();
    for (const char* name : {"rectangle-stereo.m3k", "circular-membrane.m3k", "triangle.m3k", "wave-file.m3k"})
        QTest::newRow(name) << QString(name);
}

/// A dialog loaded from `model` and shown, as the view's command runs it.
template <typename Dialog>
struct OpenRecordDialog {
    explicit OpenRecordDialog(const SimulationModel& model)
    {
        dialog.load(model);
        dialog.show();
    }
    /// Presses OK and stores into `model`; false when the dialog did not close.
    bool ok(SimulationModel& model)
    {
        dialog.buttonOk->click();
        if (dialog.result() != QDialog::Accepted || dialog.isVisible())
            return false;
        dialog.store(model);
        return true;
    }
    /// The line edit named `field` shows `shown`; `typed` replaces its text
    /// (a null text leaves it alone); then OK stores into `model`.
    void editAndAccept(const QString& field, const QString& shown, const QString& typed, SimulationModel& model)
    {
        auto* edit = dialog.template findChild<QLineEdit*>(field);
        QVERIFY(edit);
        QCOMPARE(edit->text(), shown);
        if (!typed.isNull())
            typeInto(edit, typed);
        QVERIFY(ok(model));
    }
    Dialog dialog;
};

/// After each test: the handbook windows it opened are closed, and every
/// modal window it waited for has come.
inline void closeHelpWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<HelpWindow*>(widget))
            widget->close();
    }
    QVERIFY(allModalsHandled());
}

/// Gives a record the position x, y, radius, phase.
template <typename Record>
void placeRecord(Record& record, double x, double y, double radius, double phase)
{
    record.x = x;
    record.y = y;
    record.radius = radius;
    record.phase = phase;
}

/// A record's position: x, y, radius, phase.
template <typename Record>
QList<double> positionOf(const Record& record)
{
    return {record.x, record.y, record.radius, record.phase};
}

/// Replaces the field's text by typing, key by key.
inline void typeInto(QLineEdit* field, const QString& text)
{
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

/// Types `text` into the field and presses `key`, Return or Enter.
inline void typeAndEnter(QLineEdit* field, const QString& text, Qt::Key key = Qt::Key_Return)
{
    typeInto(field, text);
    QTest::keyClick(field, key);
}

/// Types into each coordinate field (x, y, radius, phase) its text in
/// `typed`; an empty text leaves the field alone.
inline void typeCoordinates(const std::array<QLineEdit*, 4>& fields, const QStringList& typed)
{
    for (int i = 0; i < 4; ++i) {
        if (!typed[i].isEmpty())
            typeInto(fields[static_cast<size_t>(i)], typed[i]);
    }
}

/// Chooses an entry the way the popup list does: it becomes current and is reported as activated.
inline void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

/// Chooses the entry with this text.
inline bool chooseText(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    if (index < 0)
        return false;
    choose(box, index);
    return true;
}

inline QStringList entries(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

/// Clicks `button`, which opens the wave-file chooser: `file` is chosen in
/// it, or with an empty `file` the chooser is cancelled.
inline void useWaveFileChooser(QPushButton* button, const QString& file)
{
    QString caption;
    QString objectName;
    QStringList filters;
    onNextModal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        if (!chooser) {
            modal->close();
            return;
        }
        caption = chooser->windowTitle();
        objectName = chooser->objectName();
        filters = chooser->nameFilters();
        if (file.isEmpty()) {
            chooser->reject();
            return;
        }
        chooser->selectFile(file);
        static_cast<QDialog*>(chooser)->accept();
    });
    button->click();
    QVERIFY(allModalsHandled());
    QCOMPARE(caption, QString("Choose Wave-File"));
    QCOMPARE(objectName, QString("Choose Wave-File"));
    QCOMPARE(filters, (QStringList{"Wave-Files (*.wav)", "All Files (*.*)"}));
}

/// The help button opens the handbook's model page at `anchor` in a window
/// of its own, which `window` holds; a second press shows the same window;
/// once the user closes it the dialog forgets it and the next press opens a
/// new one.
inline void checkModelHelp(QPushButton* help, const QPointer<HelpWindow>& window, const QString& anchor)
{
    // The page in the working directory (each test program has its own).
    QVERIFY(QDir().mkpath(QStringLiteral("docs/en")));
    QFile page(QStringLiteral("docs/en/model.html"));
    QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
    page.write("<html><body><h2><a name=\"ss1\">1.</a></h2><p>page</p></body></html>\n");
    page.close();
    QVERIFY(!window);
    help->click();
    QVERIFY(window);
    QCOMPARE(window->browser()->source().fragment(), anchor);
    QVERIFY(window->browser()->source().path().endsWith("docs/en/model.html"));
    QCOMPARE(window->objectName(), QString("help viewer"));
    QVERIFY(!window->parent());

    HelpWindow* first = window;
    help->click();
    QCOMPARE(window.data(), first);

    first->close();
    QVERIFY(!window);
    help->click();
    QVERIFY(window);
    QCOMPARE(window->browser()->source().fragment(), anchor);
}
