#pragma once

// What the physics and algorithm dialog tests share: the document text a
// model gives, a row of the captions table, a dialog shown and active, and
// the handbook windows on screen.

#include "DocumentSettings.h"
#include "DocumentWriter.h"
#include "HelpWindow.h"
#include "SimulationModel.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QTest>
#include <QTextStream>

/// The document text a save of these settings and this model writes.
inline QString serialised(const DocumentSettings& settings, const SimulationModel& model)
{
    QString text;
    QTextStream out(&text);
    writeDocument(out, settings, model);
    out.flush();
    return text;
}

/// The same with default settings.
inline QString serialised(const SimulationModel& model)
{
    return serialised(DocumentSettings(), model);
}

/// Checks one row of a captions table (columns "object" and "text")
/// against a new `Dialog`: a group box's title, any other widget's text.
template <typename Dialog>
void checkCaptionRow()
{
    QFETCH(QString, object);
    QFETCH(QString, text);
    Dialog dialog;
    QObject* widget = dialog.template findChild<QObject*>(object);
    QVERIFY2(widget, qPrintable(object));
    const char* property = qobject_cast<QGroupBox*>(widget) ? "title" : "text";
    QCOMPARE(widget->property(property).toString(), text);
}

/// Shows `dialog` and waits until it is the active window.
inline void showActive(QDialog& dialog)
{
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

/// A visible handbook window (the last one found; none: nullptr), and into
/// `count`, when given, how many there are.
inline HelpWindow* visibleHelpWindow(int* count = nullptr)
{
    HelpWindow* found = nullptr;
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<HelpWindow*>(w); help && help->isVisible()) {
            found = help;
            ++n;
        }
    if (count)
        *count = n;
    return found;
}

/// How many handbook windows are visible.
inline int visibleHelpWindows()
{
    int count = 0;
    visibleHelpWindow(&count);
    return count;
}
