// The Matlab script of the current field: exact layout, and what Octave
// makes of it.

#include "MatlabExport.h"
#include "SimulationModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A model holding a hand-made 3 x 2 field, as a prepared rectangle would.
SimulationModel smallRectangle(const std::vector<double>& field)
{
    // Sets the sizes, a mesh and field grid of 3 columns by 2 rows, and copies the field values in
    // row order into fieldOut.
    SimulationModel model;
    model.sizeX = 6.0;
    model.sizeY = 4.0;
    model.meshColumns = model.fieldColumns = 3;
    model.meshRows = model.fieldRows = 2;
    model.meshVertexCount = 6;
    model.fieldOut.allocate(field.size());
    for (size_t i = 0; i < field.size(); ++i)
        model.fieldOut[i] = field[i];
    return model;
}

TEST(MatlabExport, BareMatrixLayout)
{
    const SimulationModel model = smallRectangle({2.0, 0.0001, 0.00001, -1.5, 123456789.0, 0.0});
    // Worked layout: x runs from 0 to 6 m as (0:2)*6/2, and y from 0 to 4 m as (0:1)*4/1. y_wf
    // holds the negated field, three values per row, with rows joined by a semicolon, newline and
    // tab. Values have six significant digits, so 123456789 prints as -1.23457e+08 and 0.00001 as
    // -1e-05, and the zero entry prints as 0.
    EXPECT_EQ(matlabScript(model, false, false),
              "[x1_wf,x2_wf] = meshgrid( (0:2), (0:1));\n"
              "x1_wf = x1_wf*6/2;\n"
              "x2_wf = x2_wf*4/1;\n"
              "y_wf = [ -2 -0.0001 -1e-05;\n"
              "\t 1.5 -1.23457e+08 0];\n");
}

TEST(MatlabExport, HeaderAndPlottingFrameTheMatrix)
{
    SimulationModel model = smallRectangle({1, 2, 3, 4, 5, 6});
    model.sampleRate = 22050;
    model.harmonicCount = 17;
    model.highestFrequency = 1234.5678;
    const std::string text = matlabScript(model, true, true);
    const std::string rule(72, '%');
    // The header gives the size, rate, harmonic count, highest frequency to six significant digits
    // (1234.5678 becomes 1234.57) and the net resolution as columns by rows, between two rules of
    // 72 percent signs.
    const std::string header = rule + "\n%\n%\t2-dimensional wave-field simulation of a rectangular room.\n%\n"
        "%\tsize: 6m x 4m\n%\tsamplerate: 22050 Hz\n%\tspeed of sound: 355.772 m/s\n\n"
        "%\tharmonics: 17\n%\tmaximum frequency: 1234.57 Hz\n%\tnet-resolution: 3 x 2\n%\n" + rule + "\n\n";
    EXPECT_EQ(text.substr(0, header.size()), header);
    EXPECT_NE(text.find("\n[x1_wf,x2_wf] = meshgrid("), std::string::npos);
    // The plotting commands end the script, straight after the matrix closes.
    const std::string tail = "];\n\nmesh( x1_wf, x2_wf, y_wf);\nxlabel( 'x_1 in m');\nylabel( 'x_2 in m');\n"
        "zlabel( 'normalized pressure');\nset( gca, 'FontSize', 16);\nset( gca, 'LineWidth', 2);\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(MatlabExport, ScriptCutShortIsNotLeftBehind)
{
    const SimulationModel model = smallRectangle({1, 2, 3, 4, 5, 6});
    TemporaryDirectory dir;
    const std::string path = dir.file("field.m");
    {
        // The limit lasts only for this block, so the writes after it are not limited; a write cut
        // short must report failure and leave no partial file.
        FileSizeLimit disk(100); // less than the header
        EXPECT_FALSE(writeMatlabScript(model, path, true, true));
    }
    EXPECT_FALSE(std::ifstream(path).good());
    // A missing directory is also a failure, and a plain write afterwards gives exactly the text
    // that matlabScript builds.
    EXPECT_FALSE(writeMatlabScript(model, dir.file("no/such/dir/field.m"), true, true));
    ASSERT_TRUE(writeMatlabScript(model, path, true, true));
    std::ifstream written(path);
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_EQ(text.str(), matlabScript(model, true, true));
}

TEST(MatlabExport, UnpreparedCircleWritesEmptyVectors)
{
    SimulationModel model;
    model.shape = 2;
    const std::string text = matlabScript(model, false, true);
    EXPECT_EQ(text, "x1_wf = [];\nx2_wf = [];\ny_wf = [];\n");
}

bool haveOctave()
{
    // std::system returns the shell's status, which is zero only when command -v finds octave-cli.
    return std::system("command -v octave-cli >/dev/null 2>&1") == 0;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the script in Octave and returns what it printed.
std::string runInOctave(const TemporaryDirectory& dir, const std::string& script, const std::string& commands)
{
    const std::string result = dir.file("result.txt");
    // The shell changes into the directory first, so source finds the script by its bare name;
    // stdout and stderr both go to the result file, which is shown if Octave fails.
    const std::string command = "cd '" + dir.path().string() + "' && octave-cli --no-gui --quiet --norc --eval \""
        "source('" + script + "'); " + commands + "\" > '" + result + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(result);
    return readFile(result);
}

class MatlabExportOctave : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without Octave every test of this fixture is skipped rather than failed.
        if (!haveOctave())
            GTEST_SKIP() << "GNU Octave (octave-cli) is not installed; the script is not run";
    }
    CapturedDiagnostics quiet;
    TemporaryDirectory dir;
};

TEST_F(MatlabExportOctave, RectangleMatrixMatchesTheField)
{
    SimulationModel model;
    model.sizeX = 2.0;
    model.sizeY = 1.5;
    model.cutoffFrequency = 1500;
    model.excitations[0].x = 3.0;
    model.excitations[0].y = 7.0;
    model.setMeshGrid(MeshGrid::create(9, 7, 1));
    ASSERT_EQ(model.prepare(), 0);
    std::vector<double> inputs(1);
    // Three hundred steps, each fed the next excitation sample, leave a field that is not flat
    // when it is synthesised.
    for (int i = 0; i < 300; ++i) {
        inputs[0] = model.excitations[0].nextSample();
        model.step(inputs.data());
    }
    model.synthesize();
    ASSERT_TRUE(writeMatlabScript(model, dir.file("field.m"), true, false));

    const std::string printed = runInOctave(dir, "field.m",
        "printf('%d %d\\n', size(y_wf)); printf('%.17g\\n', x1_wf(1, end), x2_wf(end, 1)); "
        "printf('%.17g\\n', y_wf')");
    std::istringstream in(printed);
    int rows = 0, columns = 0;
    double x1End = 0, x2End = 0;
    in >> rows >> columns >> x1End >> x2End;
    ASSERT_EQ(rows, 7) << printed;
    ASSERT_EQ(columns, 9);
    EXPECT_DOUBLE_EQ(x1End, 2.0);
    EXPECT_DOUBLE_EQ(x2End, 1.5);
    double peak = 0;
    for (int i = 0; i < 63; ++i)
        peak = std::max(peak, std::fabs(model.fieldOut[i]));
    ASSERT_GT(peak, 0.0) << "the field should not be flat after an impulse";
    for (int i = 0; i < 63; ++i) {
        double value = 0;
        ASSERT_TRUE(in >> value) << i;
        // The script holds the negated field to six significant digits, so the tolerance allows a
        // share of the peak plus a share of the value itself.
        EXPECT_NEAR(value, -model.fieldOut[i], 1e-5 * peak + 5e-6 * std::fabs(value)) << i;
    }
}

TEST_F(MatlabExportOctave, CircleVectorsHoldEveryVertex)
{
    SimulationModel model;
    model.shape = 2;
    model.cutoffFrequency = 3000;
    model.excitations[0].radius = 4.0;
    model.setMeshGrid(MeshGrid::create(3, 3, 2));
    ASSERT_EQ(model.prepare(), 0);
    model.synthesize();
    ASSERT_TRUE(writeMatlabScript(model, dir.file("circle.m"), false, false));

    const std::string printed = runInOctave(dir, "circle.m",
        "printf('%d %g\\n', numel(y_wf), max(hypot(x1_wf, x2_wf)))");
    std::istringstream in(printed);
    int count = 0;
    double outer = 0;
    in >> count >> outer;
    // For the circle the vectors hold one entry per mesh vertex, and the outermost vertex lies on
    // the model's radius.
    EXPECT_EQ(count, model.meshGrid->vertexCount) << printed;
    EXPECT_NEAR(outer, model.radius, 1e-5);
}

} // namespace
