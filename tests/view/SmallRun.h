#pragma once

// What the view's run tests share: a view in a window of its own on a small
// model that prepares in a moment (resolution 8, 200 harmonics, one output
// point writing out.wav), in a temporary directory that is also the working
// directory while the run lives.

#include "ModalDriver.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "SimulationModel.h"
#include "SmallModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>

#include <memory>

struct SmallRun {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QWidget> top;
    std::unique_ptr<Mero3KDoc> doc;
    Mero3KView* view = nullptr;

    QString outputFile() const { return dir->filePath(QStringLiteral("out.wav")); }

    /// Builds the window and the model and shows them; false when the
    /// window never appeared.
    bool open()
    {
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            return false;
        QDir::setCurrent(dir->path());
        doc = std::make_unique<Mero3KDoc>();
        top = std::make_unique<QWidget>();
        top->resize(320, 240);
        view = new Mero3KView(top.get(), doc.get());
        view->resize(320, 240);
        doc->reset();
        makeSmallModel(*doc, outputFile());
        top->show();
        clearModalLog();
        return QTest::qWaitForWindowExposed(top.get());
    }

    void close()
    {
        top.reset();
        view = nullptr;
        doc.reset();
        QDir::setCurrent(QStringLiteral("/"));
        dir.reset();
    }

    /// Delivers `count` ticks of the simulation timer.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            QTimerEvent event(view->runner->timerId);
            QCoreApplication::sendEvent(view->runner.get(), &event);
        }
    }
};
