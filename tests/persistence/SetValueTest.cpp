// One value of a document set by its element path, as the command line does.

#include "Mero3KDoc.h"
#include "SimulationModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

/// A document with one excitation and two outputs in use.
void prepare(Mero3KDoc& doc)
{
    doc.reset();
    doc.model->excitationCount = 1;
    doc.model->outputCount = 2;
}

TEST(SetValueTest, AcceptedValuesLandWhereTheReaderPutsThem)
{
    struct Case {
        const char* assignment;
        std::function<bool(const Mero3KDoc&)> holds;
    };
    const std::vector<Case> cases = {
        {"model/physics/size/x=4", [](const Mero3KDoc& d) { return d.model->sizeX == 4.0; }},
        {"model/boundary/left = 0.7", [](const Mero3KDoc& d) { return d.model->reflectionLeft == 0.7; }},
        {"net/resolution=50", [](const Mero3KDoc& d) { return d.settings.net.resolution == 50; }},
        {"view/marker/output/active=false", [](const Mero3KDoc& d) { return !d.settings.view.marker.output.active; }},
        // Names are compared in lower case, as in a file.
        {"Model/Physics/Size/Y=2.5e0", [](const Mero3KDoc& d) { return d.model->sizeY == 2.5; }},
        // The short forms the reader takes besides the written ones.
        {"model/physics/wave=300", [](const Mero3KDoc& d) { return d.model->wave == 300.0; }},
        {"model/physics/shape=circular", [](const Mero3KDoc& d) { return d.model->shape == 2; }},
        {"model/output/1/point/x=2.5",
         [](const Mero3KDoc& d) { return d.model->outputs[1].x == 2.5 && d.model->outputs[0].x != 2.5; }},
        {"model/excitation/0/type/impulse=1", [](const Mero3KDoc& d) { return d.model->excitations[0].impulse; }},
        {"model/output/0/destination/filename=a b.wav",
         [](const Mero3KDoc& d) { return d.model->outputs[0].fileName == "a b.wav"; }},
        // An empty string element stands for the empty string.
        {"model/output/0/destination/filename=", [](const Mero3KDoc& d) { return d.model->outputs[0].fileName.empty(); }},
        // The value after the first "=" is the value, "=" and all.
        {"movie/filename=a=b", [](const Mero3KDoc& d) { return d.settings.movie.filename == QStringLiteral("a=b"); }},
        // Counts are held to the records, as after a read.
        {"model/output/general/number=100000",
         [](const Mero3KDoc& d) { return d.model->outputCount == static_cast<int>(d.model->outputs.size()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        Mero3KDoc doc;
        prepare(doc);
        doc.model->outputs[0].fileName = "before.wav";
        EXPECT_EQ(doc.setValue(QString::fromUtf8(c.assignment)), QString());
        EXPECT_TRUE(c.holds(doc));
        EXPECT_TRUE(doc.isModified());
    }
}

TEST(SetValueTest, RefusedValuesNameThePathAndChangeNothing)
{
    struct Case {
        const char* assignment;
        const char* named;   // what the message must hold
    };
    const std::vector<Case> cases = {
        {"model/physics/size/z=4", "model/physics/size/z"},            // no such element
        {"model/physics=4", "model/physics"},                          // a container
        {"model/nothing/here=1", "model/nothing/here"},
        {"model/output/0/number=1", "model/output/0/number"},          // selects, holds nothing
        {"model/output/0/general/number=1", "model/output/0/general/number"},
        {"model/output/point/x=1", "model/output/point/x"},            // which output?
        {"model/output/two/point/x=1", "model/output/two/point/x"},
        {"model/output/2/point/x=1", "model/output/2/point/x"},        // two in use: 0 and 1
        {"model/output/-1/point/x=1", "model/output/-1/point/x"},
        {"model/excitation/1/point/x=1", "model/excitation/1/point/x"},
        {"model/physics/size/x=four", "model/physics/size/x"},         // not a real
        {"model/physics/size/x=inf", "model/physics/size/x"},
        {"model/physics/size/x=", "model/physics/size/x"},
        {"model/excitation/0/type/impulse=True", "model/excitation/0/type/impulse"}, // booleans are case-sensitive
        {"model/algorithm/harmonics/maximum=2.5", "model/algorithm/harmonics/maximum"},
        {"net/color/value=-1", "net/color/value"},                     // colours are unsigned
        {"model/physics/shape=Circular", "model/physics/shape"},
        {"model/physics/size/x", "model/physics/size/x"},              // no "="
        {"=4", "=4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        Mero3KDoc doc;
        prepare(doc);
        const QByteArray before = doc.contents();
        const QString why = doc.setValue(QString::fromUtf8(c.assignment));
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.named))) << why.toStdString();
        EXPECT_EQ(doc.contents(), before);
        EXPECT_FALSE(doc.isModified());
    }
}

} // namespace
