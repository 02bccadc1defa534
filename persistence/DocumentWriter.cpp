/*
 * Serialises DocumentSettings and a SimulationModel as the tab-indented element text of the
 * document file. writeDocument emits the settings sections and calls writeModel in the middle.
 * writeModel opens the enclosing blocks itself and calls writeExcitation and writeOutput inside
 * them. Every function builds its own Lines over the same QTextStream; since Lines holds nothing
 * but the stream reference, their output interleaves in call order. Several optional blocks are
 * written only when they differ from default-constructed values, so files that never set them come
 * out unchanged.
 */
#include "DocumentWriter.h"

#include "DocumentSettings.h"
#include "DocumentValues.h"
#include "SimulationModel.h"

#include <QTextStream>

#include <algorithm>

using DocumentValues::formatReal;

namespace {

/// Writes the lines of the file; depth is the number of leading tabs.
class Lines {
public:
    // Only a reference to the stream is kept, so the stream must outlive the Lines object.
    explicit Lines(QTextStream& out) : out_(out) {}

    void empty() { out_ << '\n'; }
    // open and close each write a whole line. Nesting exists only in the depths the caller passes,
    // so keeping each open and its close at the same depth is up to the caller.
    void open(int depth, const char* tag) { indent(depth); out_ << '<' << tag << ">\n"; }
    void close(int depth, const char* tag) { indent(depth); out_ << "</" << tag << ">\n"; }

    // leaf writes its text unescaped. Callers pass either text from string(), which escapes, or
    // output of the DocumentValues formatters, which holds no character that needs escaping.
    void leaf(int depth, const char* tag, const QString& text)
    {
        indent(depth);
        out_ << '<' << tag << '>' << text << "</" << tag << ">\n";
    }
    void integer(int depth, const char* tag, int value) { leaf(depth, tag, QString::number(value)); }
    void unsignedInt(int depth, const char* tag, quint32 value) { leaf(depth, tag, QString::number(value)); }
    // Booleans are written as "1" and "0", two of the forms readBool accepts.
    void boolean(int depth, const char* tag, bool value) { leaf(depth, tag, value ? QStringLiteral("1") : QStringLiteral("0")); }
    void real(int depth, const char* tag, double value) { leaf(depth, tag, formatReal(value)); }
    void string(int depth, const char* tag, const QString& value) { leaf(depth, tag, DocumentValues::escapeText(value)); }
    // fromStdString takes the bytes as UTF-8; the text is then escaped like the QString overload.
    void string(int depth, const char* tag, const std::string& value) { string(depth, tag, QString::fromStdString(value)); }

    /// A container with an `active` flag and a `value`, as the physical effects are written.
    void effect(int depth, const char* tag, bool active, double value)
    {
        // Example: effect(2, "wave", true, 0.5) writes <wave>, then <active>1</active> and
        // <value>0.5</value> one tab deeper, then </wave>.
        open(depth, tag);
        boolean(depth + 1, "active", active);
        real(depth + 1, "value", value);
        close(depth, tag);
    }

private:
    void indent(int depth)
    {
        // A depth of zero or below writes no tab.
        for (int i = 0; i < depth; ++i)
            out_ << '\t';
    }

    QTextStream& out_;
};

} // namespace

// Writes one excitation's fields at depth 2 and deeper. The caller has already opened the depth-1
// block and written its number, and closes the block afterwards. Each group opens and closes at
// depth 2, with its leaves at 3 and its sub-groups at 4.
void writeExcitation(QTextStream& out, const Excitation& e)
{
    Lines w(out);
    w.integer(2, "mero3k", e.tag);
    w.open(2, "type");
    w.boolean(3, "point", e.point);
    w.boolean(3, "circ", e.circ);
    w.boolean(3, "area", e.area);
    w.boolean(3, "initial", e.initial);
    w.boolean(3, "impulse", e.impulse);
    w.boolean(3, "generator", e.generator);
    w.boolean(3, "file", e.file);
    w.open(3, "radius");
    w.real(4, "value", e.circRadius);
    w.integer(4, "type", e.circType);
    w.close(3, "radius");
    w.close(2, "type");
    w.open(2, "impulse");
    w.integer(3, "type", e.impulseForm);
    w.integer(3, "length", e.impulseLength);
    w.integer(3, "delay", e.impulseDelay);
    w.real(3, "amplification", e.impulseAmplitude);
    w.boolean(3, "normalize", e.normalize);
    w.open(3, "train");
    w.boolean(4, "active", e.trainActive);
    w.integer(4, "length", e.trainLength);
    w.close(3, "train");
    w.close(2, "impulse");
    w.open(2, "generator");
    w.integer(3, "type", e.generatorForm);
    w.real(3, "frequency", e.frequency);
    w.real(3, "amplitude", e.generatorAmplitude);
    w.real(3, "phase", e.generatorPhase);
    w.real(3, "delay", e.generatorDelay);
    w.close(2, "generator");
    w.open(2, "file");
    // The file name passes through escapeText, so reserved characters become references and
    // control characters are dropped.
    w.string(3, "filename", e.fileName);
    w.integer(3, "channel", e.channel);
    w.open(3, "sampleperiod");
    w.integer(4, "type", e.samplePeriodType);
    w.real(4, "value", e.filePeriod);
    w.close(3, "sampleperiod");
    w.real(3, "amplification", e.fileAmplification);
    w.close(2, "file");
    w.open(2, "point");
    w.real(3, "x", e.x);
    w.real(3, "y", e.y);
    w.real(3, "radius", e.radius);
    w.real(3, "phase", e.phase);
    w.close(2, "point");
}

// Same contract as writeExcitation: fields at depth 2 and deeper, with the enclosing tags and the
// number left to the caller.
void writeOutput(QTextStream& out, const OutputPoint& o)
{
    Lines w(out);
    w.open(2, "type");
    w.integer(3, "normalize", o.normalize);
    w.integer(3, "physics", o.physics);
    w.integer(3, "destination", o.destination);
    w.close(2, "type");
    w.open(2, "point");
    w.real(3, "x", o.x);
    w.real(3, "y", o.y);
    w.real(3, "radius", o.radius);
    w.real(3, "phase", o.phase);
    w.close(2, "point");
    w.open(2, "destination");
    w.string(3, "filename", o.fileName);
    w.integer(3, "fileformat", o.format);
    w.integer(3, "output", o.output);
    w.open(3, "channel");
    w.integer(4, "number", o.channelCount);
    // With a count of 0 the list still holds one entry, and entries missing from channels appear
    // as 0. The number leaf above carries the count itself.
    w.leaf(4, "value", DocumentValues::formatChannelList(o));
    w.close(3, "channel");
    w.close(2, "destination");
}

void writeModel(QTextStream& out, const SimulationModel& m)
{
    Lines w(out);
    // The model element sits at depth 0 like the settings sections.
    w.open(0, "model");

    w.open(1, "physics");
    w.integer(2, "shape", m.shape);
    w.effect(2, "wave", m.waveActive, m.wave);
    w.effect(2, "dispersion", m.dispersionActive, m.dispersion);
    w.effect(2, "damping1", m.damping1Active, m.damping1);
    w.effect(2, "damping3", m.damping3Active, m.damping3);
    w.open(2, "size");
    w.real(3, "x", m.sizeX);
    w.real(3, "y", m.sizeY);
    w.real(3, "radius", m.radius);
    w.close(2, "size");
    w.close(1, "physics");

    w.open(1, "algorithm");
    w.open(2, "harmonics");
    w.open(3, "x");
    w.integer(4, "minimum", m.minOrderX);
    w.integer(4, "maximum", m.maxOrderX);
    w.close(3, "x");
    w.open(3, "y");
    w.integer(4, "minimum", m.minOrderY);
    w.integer(4, "maximum", m.maxOrderY);
    w.close(3, "y");
    w.integer(3, "maximum", m.maxHarmonics);
    w.integer(3, "choice", m.harmonicsChoice);
    w.close(2, "harmonics");
    w.real(2, "samplerate", m.sampleRate);
    w.real(2, "cutofffrequency", m.cutoffFrequency);
    w.integer(2, "downsample", m.downsample);
    w.real(2, "amplification", m.amplification);
    w.close(1, "algorithm");

    // Capacity and count go in an excitation block of their own, with a general child, ahead of
    // the per-record blocks that reuse the excitation tag.
    w.open(1, "excitation");
    w.open(2, "general");
    w.integer(3, "maximum", m.excitationCapacity);
    w.integer(3, "number", m.excitationCount);
    w.close(2, "general");
    w.close(1, "excitation");
    // Only records that exist are written, whatever the counts say.
    const int excitations = std::clamp(m.excitationCount, 0, static_cast<int>(m.excitations.size()));
    // Example: a count of 5 with 3 records writes three blocks numbered 0 to 2, while the general
    // block above still says 5.
    for (int i = 0; i < excitations; ++i) {
        w.open(1, "excitation");
        w.integer(2, "number", i);
        // number is the zero-based position and comes before the record's own fields.
        writeExcitation(out, m.excitations[static_cast<size_t>(i)]);
        w.close(1, "excitation");
    }

    w.open(1, "output");
    w.open(2, "general");
    w.integer(3, "maximum", m.outputCapacity);
    w.integer(3, "number", m.outputCount);
    w.close(2, "general");
    w.close(1, "output");
    // Outputs follow the same scheme: clamped to the records that exist and numbered from 0.
    const int outputs = std::clamp(m.outputCount, 0, static_cast<int>(m.outputs.size()));
    for (int j = 0; j < outputs; ++j) {
        w.open(1, "output");
        w.integer(2, "number", j);
        writeOutput(out, m.outputs[static_cast<size_t>(j)]);
        w.close(1, "output");
    }

    w.open(1, "boundary");
    w.real(2, "left", m.reflectionLeft);
    w.real(2, "right", m.reflectionRight);
    w.real(2, "top", m.reflectionTop);
    w.real(2, "bottom", m.reflectionBottom);
    w.real(2, "adjust", m.adjust);
    // Documents of reflecting walls stay as they always were.
    const WallAbsorption* absorbing[] = {&m.absorptionLeft, &m.absorptionRight, &m.absorptionTop,
                                         &m.absorptionBottom, &m.absorptionHypotenuse, &m.absorptionRim};
    // A wall counts as absorbing when rigid() is false for it. All six walls, hypotenuse and rim
    // included, are checked.
    const bool anyAbsorption = std::any_of(std::begin(absorbing), std::end(absorbing),
                                           [](const WallAbsorption* wall) { return !wall->rigid(); });
    // The wall model, the accuracy and the absorption block are written together, and only when
    // something differs from the reflecting case. With kReflection, kFirstOrder and every wall
    // rigid, the boundary holds only the four reflections and adjust.
    if (m.wallModel != WallModel::kReflection || anyAbsorption
        || m.absorptionAccuracy != AbsorptionAccuracy::kFirstOrder) {
        w.integer(2, "wallmodel", m.wallModel);
        w.integer(2, "accuracy", m.absorptionAccuracy);
        w.open(2, "absorption");
        // Each wall is one leaf holding either a single value or the space-separated band list
        // from formatAbsorption.
        w.leaf(3, "left", DocumentValues::formatAbsorption(m.absorptionLeft));
        w.leaf(3, "right", DocumentValues::formatAbsorption(m.absorptionRight));
        w.leaf(3, "top", DocumentValues::formatAbsorption(m.absorptionTop));
        w.leaf(3, "bottom", DocumentValues::formatAbsorption(m.absorptionBottom));
        w.leaf(3, "hypotenuse", DocumentValues::formatAbsorption(m.absorptionHypotenuse));
        w.leaf(3, "rim", DocumentValues::formatAbsorption(m.absorptionRim));
        w.close(2, "absorption");
    }
    w.close(1, "boundary");

    w.close(0, "model");
    // The trailing empty line separates the model from the view section that writeDocument writes
    // next.
    w.empty();
}

void writeDocument(QTextStream& out, const DocumentSettings& s, const SimulationModel& model)
{
    Lines w(out);
    // The file starts with an empty line before the root element, and no XML declaration is
    // written.
    w.empty();
    w.open(0, "mero3k");
    w.empty();

    w.open(0, "general");
    w.open(1, "bufflength");
    // Buffer lengths are quint32 and go through unsignedInt, as the colours do below.
    w.unsignedInt(2, "excitation", s.general.bufflength.excitation);
    w.unsignedInt(2, "output", s.general.bufflength.output);
    w.close(1, "bufflength");
    w.close(0, "general");
    w.empty();

    w.open(0, "net");
    w.integer(1, "resolution", s.net.resolution);
    w.integer(1, "display", s.net.display);
    w.integer(1, "aspectratio", s.net.aspectratio);
    w.open(1, "color");
    w.integer(2, "gradient", s.net.color.gradient);
    w.real(2, "gradientdepth", s.net.color.gradientdepth);
    w.integer(2, "hsv", s.net.color.hsv);
    w.integer(2, "smooth", s.net.color.smooth);
    w.unsignedInt(2, "value", s.net.color.value);
    // Written only when set, so documents from before them keep their bytes.
    if (s.net.color.shade != DocumentSettings::Net::Color().shade)
        w.integer(2, "shade", s.net.color.shade);
    // The range block is written with both children whenever either field differs from a default
    // Range.
    if (s.net.color.range != DocumentSettings::Net::Color::Range()) {
        w.open(2, "range");
        w.boolean(3, "fixed", s.net.color.range.fixed);
        w.real(3, "value", s.net.color.range.value);
        w.close(2, "range");
    }
    w.close(1, "color");
    w.close(0, "net");
    w.empty();

    // The model section lands between net and view. writeModel writes its own closing empty line,
    // so no empty() follows the call.
    writeModel(out, model);

    const DocumentSettings::View& v = s.view;
    w.open(0, "view");
    w.open(1, "lines");
    w.integer(2, "format", v.lines.format);
    w.integer(2, "thickness", v.lines.thickness);
    w.close(1, "lines");
    w.open(1, "background");
    w.unsignedInt(2, "color", v.background.color);
    w.close(1, "background");
    w.real(1, "perspective", v.perspective);
    w.boolean(1, "flat", v.flat);
    w.boolean(1, "allframes", v.allframes);
    w.open(1, "angle");
    w.real(2, "x", v.angle.x);
    w.real(2, "y", v.angle.y);
    w.real(2, "z", v.angle.z);
    w.close(1, "angle");
    w.real(1, "magnification", v.magnification);
    // The pan block appears only when the pan differs from the default-constructed one.
    if (v.pan != DocumentSettings::View::Pan()) {
        w.open(1, "pan");
        w.real(2, "x", v.pan.x);
        w.real(2, "y", v.pan.y);
        w.close(1, "pan");
    }
    w.open(1, "marker");
    w.open(2, "excitation");
    w.boolean(3, "active", v.marker.excitation.active);
    w.unsignedInt(3, "color", v.marker.excitation.color);
    w.close(2, "excitation");
    w.open(2, "output");
    w.boolean(3, "active", v.marker.output.active);
    w.unsignedInt(3, "color", v.marker.output.color);
    w.close(2, "output");
    w.real(2, "height", v.marker.height);
    w.real(2, "radius", v.marker.radius);
    w.boolean(2, "pipe", v.marker.pipe);
    w.close(1, "marker");
    w.open(1, "time");
    w.integer(2, "display", v.time.display);
    w.integer(2, "unit", v.time.unit);
    w.close(1, "time");
    // The toolbar and status bar blocks carry nothing but are part of the format.
    w.open(1, "toolbar");
    // Empty text gives <active></active> on a single line.
    w.leaf(2, "active", QString());
    w.close(1, "toolbar");
    w.open(1, "statusbar");
    w.leaf(2, "active", QString());
    w.close(1, "statusbar");
    w.close(0, "view");
    w.empty();

    w.open(0, "movie");
    // File name and format go through the escaping string overloads.
    w.string(1, "filename", s.movie.filename);
    w.string(1, "format", s.movie.format);
    w.integer(1, "quality", s.movie.quality);
    w.open(1, "size");
    w.integer(2, "x", s.movie.size.x);
    w.integer(2, "y", s.movie.size.y);
    w.close(1, "size");
    w.boolean(1, "resize", s.movie.resize);
    w.open(1, "color");
    w.boolean(2, "active", s.movie.color.active);
    w.integer(2, "bpp", s.movie.color.bpp);
    w.close(1, "color");
    // Documents that never asked for an MP4 keep their bytes.
    if (s.movie.video != DocumentSettings::Movie::Video{}) {
        // fps, speed and audio are written together with active, so a change to any of the four
        // brings out the whole block.
        w.open(1, "video");
        w.boolean(2, "active", s.movie.video.active);
        w.integer(2, "fps", s.movie.video.fps);
        w.real(2, "speed", s.movie.video.speed);
        w.integer(2, "audio", s.movie.video.audio);
        w.close(1, "video");
    }
    w.close(0, "movie");
    w.empty();

    w.open(0, "exportfile");
    w.string(1, "filename", s.exportfile.filename);
    w.boolean(1, "plotting", s.exportfile.plotting);
    w.boolean(1, "comments", s.exportfile.comments);
    w.close(0, "exportfile");
    w.empty();

    w.open(0, "printer");
    w.integer(1, "resolution", s.printer.resolution);
    w.boolean(1, "landscape", s.printer.landscape);
    w.close(0, "printer");
    w.empty();

    // The root closes at depth 0, with no empty line after it.
    w.close(0, "mero3k");
}
