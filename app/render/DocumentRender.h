#pragma once

#include "Renderer.h"

class Mero3KDoc;

/// `base` with what a run takes from the document besides its model: the
/// mesh, buffer and Matlab export settings and the document's own path.
RenderSettings documentRenderSettings(const Mero3KDoc& document, const std::string& documentPath,
                                      RenderSettings base);
