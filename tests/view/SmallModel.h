#pragma once

// The model the run tests share: small enough to prepare in a moment
// (resolution 8, 200 harmonics) with one output point writing `outputFile`.

#include "DocumentSettings.h"
#include "Mero3KDoc.h"
#include "SimulationModel.h"

#include <QString>

/// Makes the document's model the small one and says it was replaced.
inline void makeSmallModel(Mero3KDoc& doc, const QString& outputFile)
{
    doc.settings.net.resolution = 8;
    SimulationModel& model = *doc.model;
    model.maxHarmonics = 200;
    model.outputCount = 1;
    model.outputs[0].fileName = outputFile.toStdString();
    model.outputs[0].x = 3.0;
    model.outputs[0].y = 4.0;
    doc.modelReplaced();
}
