/*
 * Turns a SimulationModel's current field into the text of a Matlab script and optionally writes
 * it to a file. The script may start with a comment header and always defines `x1_wf`, `x2_wf` and
 * `y_wf`. For rectangles and triangles these are a meshgrid matrix of the field; for a circle they
 * are column vectors of ring vertices; with no usable mesh they are empty. Plotting commands
 * follow only when there is data to plot. Field values are written negated, matching the height
 * sign used for crests.
 */
#include "MatlabExport.h"

#include "SimulationModel.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// %g: six significant digits, fixed or exponent form, no trailing zeros.
std::string number(double value)
{
    // Thirty-two characters are enough for any `%g` output of a double.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The value as the script shows it: negated, and never "-0".
std::string negated(double value)
{
    const double shown = -value;
    // `-0.0 == 0.0` holds, so a zero value becomes `+0.0` and prints as "0" rather than "-0".
    return number(shown == 0.0 ? 0.0 : shown);
}

void appendHeader(std::string& out, const SimulationModel& model, const char* room)
{
    const std::string rule(72, '%');
    out += rule + "\n%\n";
    out += std::string("%\t2-dimensional wave-field simulation of a ") + room + ".\n%\n";
    if (model.shape == RoomShape::kCircle)
        out += "%\tradius: " + number(model.radius) + "m\n";
    else
        out += "%\tsize: " + number(model.sizeX) + "m x " + number(model.sizeY) + "m\n";
    out += "%\tsamplerate: " + number(model.sampleRate) + " Hz\n";
    // `model.wave` is treated as the squared speed, and its root is reported.
    out += "%\tspeed of sound: " + number(std::sqrt(model.wave)) + " m/s\n\n";
    out += "%\tharmonics: " + std::to_string(model.harmonicCount) + "\n";
    out += "%\tmaximum frequency: " + number(model.highestFrequency) + " Hz\n";
    out += "%\tnet-resolution: " + std::to_string(model.fieldColumns) + " x "
        + std::to_string(model.fieldRows) + "\n";
    out += "%\n" + rule + "\n\n";
}

void appendPlotting(std::string& out, const char* plot)
{
    out += "\n";
    out += plot;
    out += "xlabel( 'x_1 in m');\n";
    out += "ylabel( 'x_2 in m');\n";
    out += "zlabel( 'normalized pressure');\n";
    out += "set( gca, 'FontSize', 16);\n";
    out += "set( gca, 'LineWidth', 2);\n";
}

// Rectangle and triangle: the transform output is the full C x R grid in
// vertex order of the rectangle; the triangle keeps only c <= r.
void appendGridMatrix(std::string& out, const SimulationModel& model)
{
    const int columns = model.meshColumns;
    const int rows = model.meshRows;
    // Grid indices are scaled to metres. For example, 11 columns over a `sizeX` of 2 give steps of
    // 2/10 = 0.2 m.
    out += "[x1_wf,x2_wf] = meshgrid( (0:" + std::to_string(columns - 1) + "), (0:"
        + std::to_string(rows - 1) + "));\n";
    out += "x1_wf = x1_wf*" + number(model.sizeX) + "/" + std::to_string(columns - 1) + ";\n";
    out += "x2_wf = x2_wf*" + number(model.sizeY) + "/" + std::to_string(rows - 1) + ";\n";

    const bool triangle = model.shape == RoomShape::kTriangle;
    const double* field = model.fieldOut.data();
    const size_t available = model.fieldOut.size();
    for (int r = 0; r < rows; ++r) {
        out += r == 0 ? "y_wf = [" : "\t";
        for (int c = 0; c < columns; ++c) {
            // The field is read row-major, and indices beyond `fieldOut`'s size become NaN.
            const size_t i = static_cast<size_t>(r) * columns + c;
            out += ' ';
            // In a triangle, cells with `c > r` lie outside the room. They become NaN, which
            // Matlab's `mesh` leaves out.
            if ((triangle && c > r) || i >= available)
                out += "NaN";
            else
                out += negated(field[i]);
        }
        out += r + 1 < rows ? ";\n" : "];\n";
    }
}

// Circle: the field lives on rings, so the script gets vectors of vertex
// positions (metres) and values, plotted as points.
void appendRingVectors(std::string& out, const SimulationModel& model)
{
    const MeshGrid& grid = *model.meshGrid;
    // Vertex x and y are multiplied by `radius/10`; a radius of 5 m gives a factor of 0.5.
    const double scale = model.radius / 10.0;
    const auto vector = [&](const char* name, int component, double factor, bool negate) {
        out += name;
        out += " = [";
        for (int i = 0; i < grid.vertexCount; ++i) {
            const double v = grid.vertices[3 * static_cast<size_t>(i) + component] * factor;
            out += ' ';
            out += negate ? negated(v) : number(v);
            // After every 16 values the line is continued with Matlab's "...", but never after the
            // last value.
            if ((i + 1) % 16 == 0 && i + 1 < grid.vertexCount)
                out += " ...\n\t";
        }
        // The trailing `'` transposes the row into a column vector.
        out += "]';\n";
    };
    vector("x1_wf", 0, scale, false);
    vector("x2_wf", 1, scale, false);
    vector("y_wf", 2, 1.0, true);
}

} // namespace

std::string matlabScript(const SimulationModel& model, bool comments, bool plotting)
{
    std::string out;
    const bool circle = model.shape == RoomShape::kCircle;
    // At least two columns and two rows are required, because the script divides by `columns - 1`
    // and `rows - 1`.
    const bool grid = (model.shape == RoomShape::kRectangle || model.shape == RoomShape::kTriangle) && model.meshColumns > 1 && model.meshRows > 1;
    const bool rings = circle && model.meshGrid && model.meshGrid->vertexCount > 0;

    if (comments)
        appendHeader(out, model, circle ? "circular room" : model.shape == RoomShape::kTriangle ? "triangular room" : "rectangular room");
    if (grid)
        appendGridMatrix(out, model);
    else if (rings)
        appendRingVectors(out, model);
    else
        out += "x1_wf = [];\nx2_wf = [];\ny_wf = [];\n";

    if (plotting && grid)
        appendPlotting(out, "mesh( x1_wf, x2_wf, y_wf);\n");
    else if (plotting && rings)
        appendPlotting(out, "plot3( x1_wf, x2_wf, y_wf, '.');\n");
    return out;
}

bool writeMatlabScript(const SimulationModel& model, const std::string& path, bool comments, bool plotting)
{
    const std::string text = matlabScript(model, comments, plotting);
    // Binary mode keeps the line ends as plain "\n" on every platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // Closing flushes the stream, so the fail check also catches write errors that surface only
    // then.
    if (!file.fail())
        return true;
    // A script cut short (a full disk) must not pass for the field.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored))
        std::filesystem::remove(path, ignored);
    return false;
}
