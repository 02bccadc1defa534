#pragma once

// What the tests of the view dialogs share: running a dialog the way the
// view's commands do, the saved document as bytes, the texts and names of
// the form, the colour and file choosers, the context help and a look at
// the layout.

#include "DocumentSettings.h"
#include "DocumentWriter.h"
#include "HelpWindow.h"
#include "ModalDriver.h"
#include "SimulationModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextStream>

#include <functional>

/// The bytes a save of these settings and this model would write.
inline QByteArray savedDocument(const DocumentSettings& settings, const SimulationModel& model)
{
    QByteArray bytes;
    {
        QTextStream out(&bytes, QIODevice::WriteOnly);
        writeDocument(out, settings, model);
    }
    return bytes;
}

/// Runs `dialog` with exec() while `drive` acts on it once it is shown (it
/// ends the dialog, usually by clicking buttonOk or buttonCancel). Returns
/// exec()'s result; the caller stores only when it is Accepted, as the
/// view's commands do.
inline int execDriven(QDialog& dialog, std::function<void(QDialog*)> drive)
{
    onNextModal([drive](QWidget* modal) { drive(qobject_cast<QDialog*>(modal)); });
    return dialog.exec();
}

/// Runs `dialog` with exec() and presses OK at once; returns exec()'s result.
inline int execPressingOk(QDialog& dialog)
{
    return execDriven(dialog, [](QDialog* d) { d->findChild<QPushButton*>("buttonOk")->click(); });
}

/// Stores `dialog` as the view's command does: into `settings`, and into
/// `model` as well for a dialog that edits it (the mesh grid's amplification).
template <typename Dialog>
void storeDialog(Dialog& dialog, DocumentSettings& settings, SimulationModel& model)
{
    if constexpr (requires { dialog.store(settings, model); })
        dialog.store(settings, model);
    else
        dialog.store(settings);
}

/// Runs `dialog`, loaded from `settings` and `model`, as the view's command
/// does while `edit` changes it and Cancel ends it: it is rejected, and the
/// document saved afterwards is the one saved before.
template <typename Dialog>
void checkCancelKeepsDocument(Dialog& dialog, DocumentSettings& settings, SimulationModel& model,
                              std::function<void(Dialog&)> edit)
{
    const QByteArray before = savedDocument(settings, model);
    const int result = execDriven(dialog, [edit](QDialog* d) {
        auto* edited = static_cast<Dialog*>(d);
        edit(*edited);
        edited->buttonCancel->click();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    if (result == QDialog::Accepted)
        storeDialog(dialog, settings, model);
    QCOMPARE(savedDocument(settings, model), before);
}

/// The same for a dialog that edits only the settings.
template <typename Dialog>
void checkCancelKeepsDocument(Dialog& dialog, DocumentSettings& settings, std::function<void(Dialog&)> edit)
{
    SimulationModel model;
    checkCancelKeepsDocument(dialog, settings, model, edit);
}

/// A `Dialog` loaded from `settings` and accepted without an edit stores
/// them so that the saved document stays byte for byte.
template <typename Dialog>
void checkOkKeepsDocument(DocumentSettings& settings)
{
    SimulationModel model;
    const QByteArray before = savedDocument(settings, model);
    Dialog dialog;
    dialog.load(settings);
    QCOMPARE(execPressingOk(dialog), int(QDialog::Accepted));
    dialog.store(settings);
    QCOMPARE(savedDocument(settings, model), before);
}

/// A `Dialog` made without a name is named `defaultName`, one made with
/// `given` is named so; OK is the default button.
template <typename Dialog>
void checkObjectNames(const Dialog& unnamed, const QString& defaultName, const QString& given)
{
    QCOMPARE(unnamed.objectName(), defaultName);
    const Dialog named(nullptr, given);
    QCOMPARE(named.objectName(), given);
    QVERIFY(unnamed.buttonOk->isDefault());
}

/// The text a form shows for a child: a label's or button's text, a group
/// box's title.
inline QString shownText(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title();
    return QStringLiteral("<no text>");
}

/// The columns of a texts table: child object name, text, accelerator
/// (empty for none), buddy object name (empty for none).
inline void addTextColumns()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("accelerator");
    QTest::addColumn<QString>("buddy");
}

/// Checks one row of a texts table against `dialog`.
inline void checkTextRow(const QDialog& dialog)
{
    QFETCH(QString, object);
    QFETCH(QString, text);
    QFETCH(QString, accelerator);
    QFETCH(QString, buddy);
    auto* widget = dialog.findChild<QWidget*>(object);
    QVERIFY2(widget, qPrintable(object));
    QCOMPARE(shownText(widget), text);
    if (!accelerator.isEmpty()) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        QVERIFY(button);
        QCOMPARE(button->shortcut(), QKeySequence(accelerator));
    }
    if (!buddy.isEmpty()) {
        auto* label = qobject_cast<QLabel*>(widget);
        QVERIFY(label);
        QVERIFY(label->buddy());
        QCOMPARE(label->buddy()->objectName(), buddy);
    }
}

/// Checks one row of a texts table against a new `Dialog`, whose caption is `title`.
template <typename Dialog>
void checkTextRowOf(const QString& title)
{
    const Dialog dialog;
    QCOMPARE(dialog.windowTitle(), title);
    checkTextRow(dialog);
}

/// The button row every dialog ends with.
inline void addButtonRows()
{
    QTest::newRow("buttonHelp") << "buttonHelp" << "&Help" << "F1" << "";
    QTest::newRow("buttonOk") << "buttonOk" << "&OK" << "" << "";
    QTest::newRow("buttonCancel") << "buttonCancel" << "&Cancel" << "" << "";
}

/// The colour a swatch label shows.
inline QColor swatchColour(const QLabel* swatch)
{
    return swatch->palette().color(QPalette::Window);
}

/// The columns of a colour table, a row per colour: its Change button, the
/// chooser's name, the swatch, and `which` (whether it is the first of the
/// dialog's two colours).
inline void addColourColumns(const char* which)
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("chooser");
    QTest::addColumn<QString>("swatch");
    QTest::addColumn<bool>(which);
}

/// What a colour chooser showed when it opened.
struct ColourChooserSeen {
    QString name;
    QColor preset;
    bool nonNative = false;
    QWidget* parent = nullptr;
};

/// Clicks `button`; the colour chooser it opens is noted, set to `chosen`
/// and accepted.
inline ColourChooserSeen chooseColour(QPushButton* button, const QColor& chosen)
{
    ColourChooserSeen seen;
    onNextModal([&seen, chosen](QWidget* modal) {
        auto* colours = qobject_cast<QColorDialog*>(modal);
        QVERIFY(colours);
        seen.name = colours->objectName();
        seen.preset = colours->currentColor();
        seen.nonNative = colours->testOption(QColorDialog::DontUseNativeDialog);
        seen.parent = colours->parentWidget();
        colours->setCurrentColor(chosen);
        colours->accept();
    });
    button->click();
    return seen;
}

/// Checks one row of a colour table against `dialog`: the row's Change
/// button opens the toolkit's own colour chooser on the dialog, named as
/// the row says and set to the colour `colour` reads; `chosen` there is then
/// what `colour` reads and the row's swatch shows.
inline void checkColourRowChosen(QDialog& dialog, const std::function<QColor()>& colour, const QColor& chosen)
{
    QFETCH(QString, button);
    QFETCH(QString, chooser);
    QFETCH(QString, swatch);
    const QColor before = colour();
    const ColourChooserSeen seen = chooseColour(dialog.findChild<QPushButton*>(button), chosen);
    QVERIFY(allModalsHandled());
    QCOMPARE(seen.name, chooser);
    QCOMPARE(seen.preset, before);
    QVERIFY(seen.nonNative);
    QCOMPARE(seen.parent, &dialog);
    QCOMPARE(colour(), chosen);
    QCOMPARE(swatchColour(dialog.findChild<QLabel*>(swatch)), chosen);
}

/// Checks one row of a colour table against `dialog`: another colour set in
/// the chooser of the row's Change button and then cancelled leaves the
/// colour `colour` reads and the row's swatch as they were.
inline void checkColourRowCancelled(QDialog& dialog, const std::function<QColor()>& colour)
{
    QFETCH(QString, button);
    QFETCH(QString, swatch);
    const QColor before = colour();
    onNextModal([](QWidget* modal) {
        auto* colours = qobject_cast<QColorDialog*>(modal);
        QVERIFY(colours);
        colours->setCurrentColor(Qt::yellow);
        colours->reject();
    });
    dialog.findChild<QPushButton*>(button)->click();
    QVERIFY(allModalsHandled());
    QCOMPARE(colour(), before);
    QCOMPARE(swatchColour(dialog.findChild<QLabel*>(swatch)), before);
}

/// What a file chooser showed when it opened.
struct FileChooserSeen {
    QString name;
    QString caption;
    QString start;
    QFileDialog::FileMode mode = QFileDialog::ExistingFiles; // no dialog asks for several files
    QStringList filters;
    bool nonNative = false;
    bool sameFont = false;
};

/// Clicks `button` of `dialog`; the file chooser it opens is noted, `chosen`
/// is selected in it and Open pressed.
inline FileChooserSeen pickInFileChooser(const QWidget& dialog, QPushButton* button, const QString& chosen)
{
    FileChooserSeen seen;
    onNextModal([&seen, &dialog, chosen](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        QVERIFY(files);
        seen.name = files->objectName();
        seen.caption = files->windowTitle();
        seen.start = files->directory().absolutePath();
        seen.mode = files->fileMode();
        seen.filters = files->nameFilters();
        seen.nonNative = files->testOption(QFileDialog::DontUseNativeDialog);
        seen.sameFont = files->font() == dialog.font();
        files->selectFile(chosen);
        files->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    });
    button->click();
    return seen;
}

/// The file chooser was the toolkit's own in the dialog's font, named and
/// captioned `title`, in `mode` with `filters`, and opened at `start`.
inline void checkFileChooser(const FileChooserSeen& seen, const QString& title, QFileDialog::FileMode mode,
                             const QStringList& filters, const QString& start)
{
    QCOMPARE(seen.name, title);
    QCOMPARE(seen.caption, title);
    QCOMPARE(seen.mode, mode);
    QCOMPARE(seen.filters, filters);
    QVERIFY(seen.nonNative);
    QVERIFY(seen.sameFont);
    QCOMPARE(QDir(seen.start), QDir(start));
}

/// Clicks `button`; in the file chooser it opens `selected` is selected,
/// then the chooser is cancelled.
inline void cancelFileChooser(QPushButton* button, const QString& selected)
{
    onNextModal([selected](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        QVERIFY(files);
        files->selectFile(selected);
        files->reject();
    });
    button->click();
}

/// The handbook pages the dialogs point to, written into the working
/// directory (each test program has its own) so the help window can load them.
inline void writeHandbookPages()
{
    QDir().mkpath(QStringLiteral("docs/en"));
    for (const char* name : {"model", "view", "simulation"}) {
        QFile page(QStringLiteral("docs/en/%1.html").arg(QLatin1String(name)));
        QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        page.write("<html><body><h2><a name=\"ss1\">1.</a></h2><p>page</p></body></html>\n");
    }
}

/// Clicks the Help button of `dialog`, whose help window pointer is
/// `helpWindow`: a top-level handbook window opens at `page` (path and
/// anchor); a second click shows the same window; once the window is
/// closed the dialog forgets it and the next click opens a new one.
inline void checkContextHelp(QDialog& dialog, const QPointer<HelpWindow>& helpWindow, const QString& page)
{
    writeHandbookPages();
    if (QTest::currentTestFailed())
        return;
    auto* help = dialog.findChild<QPushButton*>(QStringLiteral("buttonHelp"));
    QVERIFY(help);
    QVERIFY(!helpWindow);
    help->click();
    QVERIFY(helpWindow);
    QPointer<HelpWindow> first = helpWindow;
    QVERIFY(first->isWindow());
    QVERIFY(!first->parentWidget());
    QCOMPARE(first->objectName(), QStringLiteral("help viewer"));
    auto* browser = first->findChild<QTextBrowser*>();
    QVERIFY(browser);
    const QString file = page.section(u'#', 0, 0);
    const QString anchor = page.section(u'#', 1);
    QCOMPARE(browser->source().fragment(), anchor);
    QCOMPARE(QDir::cleanPath(browser->source().toLocalFile()), QDir::current().absoluteFilePath(file));

    help->click();
    QCOMPARE(helpWindow.data(), first.data());

    first->close();
    QVERIFY(!helpWindow);
    QTRY_VERIFY(!first); // it deletes itself
    help->click();
    QVERIFY(helpWindow);
    helpWindow->close();
    QVERIFY(!helpWindow);
}

/// Shows `dialog` at its opening size and checks that it opens at least at
/// `size`, and that every named child that should be seen lies within it
/// with room for its text. When MERO3K_SCREENSHOTS names a directory the
/// picture is saved there as <object name>.png.
inline void checkOpening(QDialog& dialog, const QSize& size)
{
    QVERIFY(dialog.isSizeGripEnabled());
    QVERIFY(dialog.width() >= size.width());
    QVERIFY(dialog.height() >= size.height());
    QCOMPARE(dialog.size(), size.expandedTo(dialog.minimumSizeHint()));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect inside = dialog.rect();
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        if (child->objectName().isEmpty() || !child->isVisibleTo(&dialog) || child->isWindow())
            continue;
        const QRect area(child->mapTo(&dialog, QPoint(0, 0)), child->size());
        QVERIFY2(inside.contains(area), qPrintable(child->objectName()));
        QVERIFY2(child->width() >= child->minimumSizeHint().width(), qPrintable(child->objectName()));
    }
    const QString directory = qEnvironmentVariable("MERO3K_SCREENSHOTS");
    if (!directory.isEmpty())
        QVERIFY(dialog.grab().save(QDir(directory).absoluteFilePath(dialog.objectName() + QStringLiteral(".png"))));
    dialog.hide();
}
