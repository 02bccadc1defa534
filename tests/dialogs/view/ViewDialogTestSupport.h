#pragma once

// What the tests of the view dialogs share: running a dialog the way the
// view's commands do, the saved document as bytes, the texts of the form,
// the context help and a look at the layout.

#include "DocumentSettings.h"
#include "DocumentWriter.h"
#include "HelpWindow.h"
#include "ModalDriver.h"
#include "SimulationModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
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

/// The button row every dialog ends with.
inline void addButtonRows()
{
    QTest::newRow("buttonHelp") << "buttonHelp" << "&Help" << "F1" << "";
    QTest::newRow("buttonOk") << "buttonOk" << "&OK" << "" << "";
    QTest::newRow("buttonCancel") << "buttonCancel" << "&Cancel" << "" << "";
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
