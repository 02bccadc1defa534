// PLACEHOLDER: replaced by the real implementation.
#include "MeshGrid.h"
void GlObject::computeGradient(uint32_t, int, int, double) {}
MeshGrid::MeshGrid(int c, int r, int f) : form(f), columns(c), rows(r) {}
std::unique_ptr<MeshGrid> MeshGrid::create(int c, int r, int f) { return std::make_unique<MeshGrid>(c, r, f); }
int MeshGrid::rowLengths(const int** table) const { if (table) *table = rowLengthTable.data(); return rowLengthTable.empty() ? 0 : rowLengthTable.back(); }
