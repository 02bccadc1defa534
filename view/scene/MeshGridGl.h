#pragma once

class GlObject;

// The OpenGL side of a mesh grid: its gradient as the bound 1-D texture and
// its line and triangle lists, drawn from vertex arrays (one call each).
// All need a current context with the view's state set up.

/// Loads the gradient table into the bound 1-D texture, sets the plane that
/// makes the texture coordinate depth × height, and switches texturing on
/// or off with the object's gradient switch. A 1.5 KB upload: cheap enough
/// to do every frame, so a colour change never waits for a context.
void loadGradient(const GlObject& object);

/// Every segment of the line list, as one GL_LINES draw.
void drawLines(const GlObject& object);

/// Every triangle of the triangle list, as one GL_TRIANGLES draw.
void drawTriangles(const GlObject& object);
