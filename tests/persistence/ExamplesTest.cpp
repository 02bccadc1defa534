/*
 * Checks the example documents kept in the source tree. Each one must load, pass a check of a few
 * facts about its model, and be byte for byte what the writer produces when it is saved again.
 * kExamples pairs a path relative to the source tree with the check for that file. Both tests walk
 * the same table, so an example added there is covered by both. The well-formedness test needs
 * xmllint and is skipped when it is not installed.
 */
#include "Mero3KDoc.h"
#include "ModelCodes.h"
#include "PersistenceTestSupport.h"
#include "TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Example {
    const char* file;
    // Runs only after a successful load, so it can dereference the model.
    std::function<void(const Mero3KDoc&)> check;
};

const Example kExamples[] = {
    {"examples/rectangle-stereo.m3k", [](const Mero3KDoc& d) {
         const SimulationModel& m = *d.model;
         EXPECT_EQ(m.shape, 1);
         // At least one wall reflects less than fully.
         EXPECT_LT(std::min({m.reflectionLeft, m.reflectionRight, m.reflectionTop, m.reflectionBottom}), 1.0);
         ASSERT_EQ(m.outputCount, 2);
         // The first output point feeds two channels; the second writes to destination 0 and
         // output 0.
         const OutputPoint& owner = m.outputs[0];
         EXPECT_EQ(owner.destination, 1);
         EXPECT_EQ(owner.channelCount, 2);
         EXPECT_EQ(owner.channels[0], -1);
         EXPECT_EQ(owner.channels[1], 1);
         EXPECT_EQ(m.outputs[1].destination, 0);
         EXPECT_EQ(m.outputs[1].output, 0);
     }},
    {"examples/absorbing-room.m3k", [](const Mero3KDoc& d) {
         const SimulationModel& m = *d.model;
         EXPECT_EQ(m.wallModel, WallModel::kAbsorption);
         for (const WallAbsorption* wall : {&m.absorptionLeft, &m.absorptionRight, &m.absorptionTop, &m.absorptionBottom})
             EXPECT_TRUE(wall->banded && !wall->rigid());
         EXPECT_GE(m.outputCount, 1);
     }},
    {"examples/first-room.m3k", [](const Mero3KDoc& d) {
         // What the handbook's first-room page builds: 4 m by 3 m, one
         // source and one listening point apart, its own file.
         const SimulationModel& m = *d.model;
         EXPECT_EQ(m.shape, 1);
         EXPECT_EQ(m.sizeX, 4.0);
         EXPECT_EQ(m.sizeY, 3.0);
         ASSERT_EQ(m.excitationCount, 1);
         ASSERT_EQ(m.outputCount, 1);
         const Excitation& source = m.excitations[0];
         const OutputPoint& listener = m.outputs[0];
         EXPECT_EQ(source.x, 2.5);
         EXPECT_EQ(listener.x, 7.5);
         // The source and the listening point share a y coordinate and differ only in x.
         EXPECT_EQ(source.y, listener.y);
         EXPECT_EQ(listener.fileName, "first-room.wav");
     }},
    {"examples/circular-membrane.m3k", [](const Mero3KDoc& d) {
         EXPECT_EQ(d.model->shape, 2);
         EXPECT_GE(d.model->outputCount, 1);
     }},
    {"examples/triangle.m3k", [](const Mero3KDoc& d) {
         EXPECT_EQ(d.model->shape, 3);
         EXPECT_GE(d.model->outputCount, 1);
     }},
    {"examples/wave-file.m3k", [](const Mero3KDoc& d) {
         const Excitation& e = d.model->excitations[0];
         EXPECT_TRUE(e.file);
         // The wave file lies next to the document, where a run finds it
         // from any working directory.
         const QFileInfo wave(sourcePath("examples/") + QString::fromStdString(e.fileName));
         EXPECT_TRUE(wave.isFile()) << e.fileName;
         // The wave file is kept under 50 KiB.
         EXPECT_LT(wave.size(), 50 * 1024);
         EXPECT_GE(d.model->outputCount, 1);
     }},
};

} // namespace

TEST(Examples, EachLoadsAndIsWhatTheWriterWrites)
{
    TemporaryDirectory dir;
    for (const Example& example : kExamples) {
        SCOPED_TRACE(example.file);
        const QString file = sourcePath(example.file);
        Mero3KDoc doc;
        doc.reset();
        ASSERT_TRUE(doc.load(file)) << doc.lastError().text().toStdString();
        example.check(doc);

        // The examples are kept in the form the program writes, and a second
        // round gives the same bytes.
        ASSERT_TRUE(doc.saveAs(QString::fromStdString(dir.file("again.m3k"))));
        EXPECT_EQ(fileBytes(QString::fromStdString(dir.file("again.m3k"))), fileBytes(file));
        Mero3KDoc again;
        again.reset();
        ASSERT_TRUE(again.load(QString::fromStdString(dir.file("again.m3k"))));
        // A second round, reading the saved copy and serialising it again, must also give the
        // example's bytes.
        EXPECT_EQ(documentBytes(again.settings, *again.model), fileBytes(file));
    }
}

TEST(Examples, AreWellFormedXml)
{
    if (!xmllintAvailable())
        GTEST_SKIP() << "xmllint is not installed; well-formedness not checked";
    for (const Example& example : kExamples)
        EXPECT_EQ(xmllintComplaint(sourcePath(example.file).toStdString()), "") << example.file;
}
