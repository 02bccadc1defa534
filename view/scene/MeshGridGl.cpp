/*
 * Feeds a GlObject's gradient table and index lists to fixed-function OpenGL. loadGradient sets
 * texture state that later draws inherit. Both drawing functions share one helper that enables the
 * vertex array only for the length of one draw.
 */
#include "MeshGridGl.h"

#include "MeshGrid.h"

#include <GL/gl.h>

void loadGradient(const GlObject& object)
{
    // The upload is 512 RGB texels of one byte per channel, so the table must hold at least 512 ×
    // 3 bytes.
    glTexImage1D(GL_TEXTURE_1D, 0, 3, 512, 0, GL_RGB, GL_UNSIGNED_BYTE, object.gradientTable.data());
    // The plane (0, 0, depth, 0) makes s = depth × z in object coordinates, so the colour follows
    // height.
    const GLdouble plane[4] = {0.0, 0.0, object.gradientDepth, 0.0};
    glTexGendv(GL_S, GL_OBJECT_PLANE, plane);
    if (object.gradientOn != 0) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_1D);
    } else {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_1D);
    }
}

namespace {

void drawElements(const GlObject& object, GLenum mode, const std::vector<int>& indices)
{
    // An empty grid or list draws nothing and leaves client state untouched.
    if (object.vertexCount <= 0 || indices.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, object.vertices.data());
    glDrawElements(mode, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace

void drawLines(const GlObject& object)
{
    drawElements(object, GL_LINES, object.lines);
}

void drawTriangles(const GlObject& object)
{
    drawElements(object, GL_TRIANGLES, object.triangles);
}
