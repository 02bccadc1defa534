/*
 * Copies the document's mesh resolution and aspect ratio, excitation and output buffer lengths,
 * Matlab comment and plotting flags and its path onto `base`, keeping every other field as passed
 * in.
 */
#include "DocumentRender.h"

#include "Mero3KDoc.h"

RenderSettings documentRenderSettings(const Mero3KDoc& document, const std::string& documentPath,
                                      RenderSettings base)
{
    const DocumentSettings& settings = document.settings;
    base.resolution = settings.net.resolution;
    base.aspectRatio = settings.net.aspectratio;
    base.excitationBufferLength = settings.general.bufflength.excitation;
    base.outputBufferLength = settings.general.bufflength.output;
    base.matlabComments = settings.exportfile.comments;
    base.matlabPlotting = settings.exportfile.plotting;
    base.documentPath = documentPath;
    return base;
}
