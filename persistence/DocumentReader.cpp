/*
 * Reads an XML settings document into a DocumentSettings and a SimulationModel. parse() drives a
 * QXmlStreamReader: it joins adjacent pieces of text and feeds startElement(), characters() and
 * endElement(), which keep a stack of tag ids and the names as written. Each element's text is
 * looked up, by its lowercase path below the root, in a table of leaf rules whose handlers parse
 * it into one field. Unknown elements, unreadable values and stray text become warnings;
 * structural problems and impossible codes refuse the file at a line and column. A block's number
 * element selects the excitation or output record that the block's later leaves write to, and
 * setValue() applies one path outside a document through the same rules.
 */
#include "DocumentReader.h"

#include "DocumentSettings.h"
#include "DocumentValues.h"
#include "SimulationModel.h"

#include <QCoreApplication>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

using namespace DocumentValues;

namespace {

// Tag identifiers are indices into this list; 0 stands for every name the
// reader does not know.
constexpr const char* kTagNames[] = {
    "?", "mero3k", "general", "bufflength", "excitation", "output", "net", "resolution",
    "display", "aspectratio", "color", "gradient", "gradientdepth", "hsv", "smooth", "value",
    "model", "physics", "shape", "wave", "active", "dispersion", "damping1", "damping3",
    "size", "x", "y", "radius", "algorithm", "harmonics", "minimum", "maximum", "choice",
    "samplerate", "cutofffrequency", "downsample", "amplification", "number", "type", "point",
    "circ", "area", "initial", "impulse", "generator", "file", "length", "delay", "normalize",
    "train", "frequency", "amplitude", "phase", "filename", "channel", "sampleperiod",
    "destination", "fileformat", "boundary", "left", "right", "top", "bottom", "adjust",
    "view", "lines", "format", "thickness", "background", "perspective", "flat", "allframes",
    "angle", "z", "magnification", "marker", "height", "pipe", "time", "unit", "toolbar",
    "statusbar", "movie", "quality", "resize", "bpp", "exportfile", "plotting", "comments",
    "printer", "landscape", "triangular", "wallmodel", "absorption", "hypotenuse", "rim", "accuracy",
    "video", "fps", "speed", "audio", "shade", "range", "fixed", "pan",
};
// tagOf() returns tag 0 for any name missing from kTagNames, and pathBelowRoot() prints it as "?",
// a path no rule matches.
constexpr quint8 kUnknownTag = 0;
// The document's outermost element must carry this tag, "mero3k"; otherwise nothing in it is read.
constexpr quint8 kRootTag = 1;

quint8 tagOf(const QString& lowerCaseName)
{
    // The map is built once, on the first call. It starts at index 1, so "?" never maps to tag 0
    // as a name.
    static const QHash<QString, quint8> tags = [] {
        QHash<QString, quint8> map;
        for (quint8 i = 1; i < std::size(kTagNames); ++i)
            map.insert(QString::fromLatin1(kTagNames[i]), i);
        return map;
    }();
    // Callers lowercase the name first, so <General> and <general> both give the same tag.
    return tags.value(lowerCaseName, kUnknownTag);
}

QString tr(const char* text)
{
    return QCoreApplication::translate("DocumentReader", text);
}

using Handler = bool (*)(DocumentReader&, QStringView);

// A handler returns false only to refuse the whole file, after calling refuse().
struct Rule {
    Handler handler = nullptr;
    bool string = false; // an empty element sets the string empty
};

// Text a value parser refuses leaves the destination as it was; the reader
// notes it so that nobody wonders why the setting did not take.
template <typename T, typename Parser>
bool store(DocumentReader& r, Parser parser, QStringView text, T& destination)
{
    // An unreadable value only warns; store() always returns true, so parsing goes on.
    if (!parser(text, destination))
        r.unusable(text);
    return true;
}

template <auto Parser, auto Member>
bool toModel(DocumentReader& r, QStringView text)
{
    return store(r, Parser, text, r.model.*Member);
}

template <auto Parser, auto Member>
bool toExcitation(DocumentReader& r, QStringView text)
{
    // When no excitation record is selected, the value is dropped without a warning.
    if (Excitation* e = r.excitation())
        return store(r, Parser, text, e->*Member);
    return true;
}

template <auto Parser, auto Member>
bool toOutput(DocumentReader& r, QStringView text)
{
    if (OutputPoint* o = r.output())
        return store(r, Parser, text, o->*Member);
    return true;
}

bool readStdString(QStringView text, std::string& destination)
{
    destination = text.toString().toStdString();
    return true;
}

bool readString(QStringView text, QString& destination)
{
    destination = text.toString();
    return true;
}

/// A record index from a block's `number`; one outside the records refuses the file.
bool selectRecord(DocumentReader& r, QStringView text, int& current, int records, const char* what)
{
    // A number that does not parse warns and leaves the selected record as it was.
    int index = current;
    if (!readInt(text, index)) {
        r.unusable(text);
        return true;
    }
    // With 4 records, number 4 refuses with "outside 0 to 3". With no records the range reads "0
    // to -1" and every number refuses.
    if (index < 0 || index >= records)
        return r.refuse(tr("%1 number %2 is outside 0 to %3")
                            .arg(tr(what)).arg(index).arg(records - 1));
    current = index;
    return true;
}

// A two-way code, 0 or 1: another number refuses the file there, since no
// run could say what it means; `refusal` takes the number as %1.
bool readSwitch(DocumentReader& r, QStringView text, int& destination, const QString& refusal)
{
    int code = 0;
    // Unparsable text warns and leaves the destination unchanged, as store() does.
    if (!readInt(text, code))
        r.unusable(text);
    else if (code != 0 && code != 1)
        return r.refuse(refusal.arg(code));
    else
        destination = code;
    return true;
}

// A coefficient outside 0 to 0.95 is no material: the file is refused there.
template <auto Member>
bool toAbsorption(DocumentReader& r, QStringView text)
{
    WallAbsorption read;
    if (!readAbsorption(text, read)) {
        r.unusable(text);
        return true;
    }
    // A banded value has every band checked; otherwise only the first coefficient is checked.
    for (int b = 0; b < (read.banded ? WallAbsorption::kBands : 1); ++b) {
        const double alpha = read.alpha[static_cast<size_t>(b)];
        // Written as !(…) so that a NaN coefficient is refused too.
        if (!(alpha >= 0.0 && alpha <= WallAbsorption::kMaxAlpha))
            return r.refuse(tr("The absorption coefficient %1 is outside 0 to 0.95").arg(alpha));
    }
    // The wall is written only after every coefficient passed, so a refused value leaves it as it
    // was.
    r.model.*Member = read;
    return true;
}

bool readChannelCount(DocumentReader& r, QStringView text)
{
    OutputPoint* o = r.output();
    int count = 0;
    if (!o)
        return true;
    if (readInt(text, count))
        o->channelCount = std::clamp(count, 0, kMaxChannelEntries);
    else
        r.unusable(text);
    return true;
}

const QHash<QString, Rule>& leafRules()
{
    using M = SimulationModel;
    using E = Excitation;
    using O = OutputPoint;
    // Keys are lowercase tag names below the root, joined by '/'. Several short paths, such as
    // "net/color" or "model/physics/wave", lead to the same field as a longer one, so both layouts
    // of an element are read. Rules whose second member is true take strings, and for those an
    // empty element clears the string.
    static const QHash<QString, Rule> rules = {
        {"general/bufflength/excitation", {[](DocumentReader& r, QStringView t) { return store(r, readUInt, t, r.settings.general.bufflength.excitation); }}},
        {"general/bufflength/output", {[](DocumentReader& r, QStringView t) { return store(r, readUInt, t, r.settings.general.bufflength.output); }}},

        {"net/resolution", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.net.resolution); }}},
        {"net/display", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.net.display); }}},
        {"net/aspectratio", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.net.aspectratio); }}},
        {"net/color/gradient", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.net.color.gradient); }}},
        {"net/color/gradientdepth", {[](DocumentReader& r, QStringView t) { return store(r, readDouble, t, r.settings.net.color.gradientdepth); }}},
        {"net/color/hsv", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.net.color.hsv); }}},
        {"net/color/smooth", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.net.color.smooth); }}},
        {"net/color/value", {[](DocumentReader& r, QStringView t) { return store(r, readUInt, t, r.settings.net.color.value); }}},
        {"net/color", {[](DocumentReader& r, QStringView t) { return store(r, readUInt, t, r.settings.net.color.value); }}},
        {"net/color/color", {[](DocumentReader& r, QStringView t) { return store(r, readUInt, t, r.settings.net.color.value); }}},
        {"net/color/shade", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.net.color.shade); }}},
        {"net/color/range/fixed", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.net.color.range.fixed); }}},
        {"net/color/range/value", {[](DocumentReader& r, QStringView t) { return store(r, readDouble, t, r.settings.net.color.range.value); }}},

        {"view/lines/format", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.view.lines.format); }}},
        {"view/lines/thickness", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.view.lines.thickness); }}},
        {"view/background/color", {[](DocumentReader& r, QStringView t) { return store(r, readUInt, t, r.settings.view.background.color); }}},
        {"view/background", {[](DocumentReader& r, QStringView t) { return store(r, readUInt, t, r.settings.view.background.color); }}},
        {"view/perspective", {[](DocumentReader& r, QStringView t) { return store(r, readDouble, t, r.settings.view.perspective); }}},
        {"view/flat", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.view.flat); }}},
        {"view/allframes", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.view.allframes); }}},
        {"view/angle/x", {[](DocumentReader& r, QStringView t) { return store(r, readDouble, t, r.settings.view.angle.x); }}},
        {"view/angle/y", {[](DocumentReader& r, QStringView t) { return store(r, readDouble, t, r.settings.view.angle.y); }}},
        {"view/angle/z", {[](DocumentReader& r, QStringView t) { return store(r, readDouble, t, r.settings.view.angle.z); }}},
        {"view/magnification", {[](DocumentReader& r, QStringView t) { return store(r, readDouble, t, r.settings.view.magnification); }}},
        {"view/pan/x", {[](DocumentReader& r, QStringView t) { return store(r, readDouble, t, r.settings.view.pan.x); }}},
        {"view/pan/y", {[](DocumentReader& r, QStringView t) { return store(r, readDouble, t, r.settings.view.pan.y); }}},
        {"view/marker/excitation/active", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.view.marker.excitation.active); }}},
        {"view/marker/excitation", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.view.marker.excitation.active); }}},
        {"view/marker/excitation/color", {[](DocumentReader& r, QStringView t) { return store(r, readUInt, t, r.settings.view.marker.excitation.color); }}},
        {"view/marker/output/active", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.view.marker.output.active); }}},
        {"view/marker/output", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.view.marker.output.active); }}},
        {"view/marker/output/color", {[](DocumentReader& r, QStringView t) { return store(r, readUInt, t, r.settings.view.marker.output.color); }}},
        {"view/marker/height", {[](DocumentReader& r, QStringView t) { return store(r, readDouble, t, r.settings.view.marker.height); }}},
        {"view/marker/radius", {[](DocumentReader& r, QStringView t) { return store(r, readDouble, t, r.settings.view.marker.radius); }}},
        {"view/marker/pipe", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.view.marker.pipe); }}},
        {"view/time/display", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.view.time.display); }}},
        {"view/time/unit", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.view.time.unit); }}},

        {"movie/filename", {[](DocumentReader& r, QStringView t) { return store(r, readString, t, r.settings.movie.filename); }, true}},
        {"movie/format", {[](DocumentReader& r, QStringView t) { return store(r, readString, t, r.settings.movie.format); }, true}},
        {"movie/quality", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.movie.quality); }}},
        {"movie/size/x", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.movie.size.x); }}},
        {"movie/size/y", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.movie.size.y); }}},
        {"movie/resize", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.movie.resize); }}},
        {"movie/color/active", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.movie.color.active); }}},
        {"movie/color/bpp", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.movie.color.bpp); }}},
        {"movie/video/active", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.movie.video.active); }}},
        {"movie/video/fps", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.movie.video.fps); }}},
        {"movie/video/speed", {[](DocumentReader& r, QStringView t) { return store(r, readDouble, t, r.settings.movie.video.speed); }}},
        {"movie/video/audio", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.movie.video.audio); }}},

        {"exportfile/filename", {[](DocumentReader& r, QStringView t) { return store(r, readString, t, r.settings.exportfile.filename); }, true}},
        {"exportfile/plotting", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.exportfile.plotting); }}},
        {"exportfile/comments", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.exportfile.comments); }}},

        {"printer/resolution", {[](DocumentReader& r, QStringView t) { return store(r, readInt, t, r.settings.printer.resolution); }}},
        {"printer/landscape", {[](DocumentReader& r, QStringView t) { return store(r, readBool, t, r.settings.printer.landscape); }}},

        {"model/physics/shape", {toModel<readRoomForm, &M::shape>}},
        {"model/physics/wave/active", {toModel<readBool, &M::waveActive>}},
        {"model/physics/wave/value", {toModel<readDouble, &M::wave>}},
        {"model/physics/wave", {toModel<readDouble, &M::wave>}},
        {"model/physics/dispersion/active", {toModel<readBool, &M::dispersionActive>}},
        {"model/physics/dispersion/value", {toModel<readDouble, &M::dispersion>}},
        {"model/physics/dispersion", {toModel<readDouble, &M::dispersion>}},
        {"model/physics/damping1/active", {toModel<readBool, &M::damping1Active>}},
        {"model/physics/damping1/value", {toModel<readDouble, &M::damping1>}},
        {"model/physics/damping1", {toModel<readDouble, &M::damping1>}},
        {"model/physics/damping3/active", {toModel<readBool, &M::damping3Active>}},
        {"model/physics/damping3/value", {toModel<readDouble, &M::damping3>}},
        {"model/physics/damping3", {toModel<readDouble, &M::damping3>}},
        {"model/physics/size/x", {toModel<readDouble, &M::sizeX>}},
        {"model/physics/size/y", {toModel<readDouble, &M::sizeY>}},
        {"model/physics/size/radius", {toModel<readDouble, &M::radius>}},
        {"model/algorithm/harmonics/x/minimum", {toModel<readInt, &M::minOrderX>}},
        {"model/algorithm/harmonics/x/maximum", {toModel<readInt, &M::maxOrderX>}},
        {"model/algorithm/harmonics/x", {toModel<readInt, &M::maxOrderX>}},
        {"model/algorithm/harmonics/y/minimum", {toModel<readInt, &M::minOrderY>}},
        {"model/algorithm/harmonics/y/maximum", {toModel<readInt, &M::maxOrderY>}},
        {"model/algorithm/harmonics/y", {toModel<readInt, &M::maxOrderY>}},
        {"model/algorithm/harmonics/maximum", {toModel<readInt, &M::maxHarmonics>}},
        {"model/algorithm/harmonics/choice", {toModel<readInt, &M::harmonicsChoice>}},
        {"model/algorithm/samplerate", {toModel<readDouble, &M::sampleRate>}},
        {"model/algorithm/cutofffrequency", {toModel<readDouble, &M::cutoffFrequency>}},
        {"model/algorithm/downsample", {toModel<readInt, &M::downsample>}},
        {"model/algorithm/amplification", {toModel<readDouble, &M::amplification>}},
        {"model/excitation/general/maximum", {toModel<readInt, &M::excitationCapacity>}},
        {"model/excitation/general/number", {toModel<readInt, &M::excitationCount>}},
        {"model/output/general/maximum", {toModel<readInt, &M::outputCapacity>}},
        {"model/output/general/number", {toModel<readInt, &M::outputCount>}},
        {"model/boundary/left", {toModel<readDouble, &M::reflectionLeft>}},
        {"model/boundary/right", {toModel<readDouble, &M::reflectionRight>}},
        {"model/boundary/top", {toModel<readDouble, &M::reflectionTop>}},
        {"model/boundary/bottom", {toModel<readDouble, &M::reflectionBottom>}},
        {"model/boundary/adjust", {toModel<readDouble, &M::adjust>}},
        {"model/boundary/wallmodel", {[](DocumentReader& r, QStringView t) {
             // The code must be 0 or 1; any other number refuses the file with the number in the
             // message.
             return readSwitch(r, t, r.model.wallModel,
                               tr("The wall model %1 is neither 0 (reflection factors) nor 1 (absorption coefficients)"));
         }}},
        {"model/boundary/accuracy", {[](DocumentReader& r, QStringView t) {
             return readSwitch(r, t, r.model.absorptionAccuracy,
                               tr("The accuracy %1 of absorbing walls is neither 0 (first order) nor 1 (exact)"));
         }}},
        {"model/boundary/absorption/left", {toAbsorption<&M::absorptionLeft>}},
        {"model/boundary/absorption/right", {toAbsorption<&M::absorptionRight>}},
        {"model/boundary/absorption/top", {toAbsorption<&M::absorptionTop>}},
        {"model/boundary/absorption/bottom", {toAbsorption<&M::absorptionBottom>}},
        {"model/boundary/absorption/hypotenuse", {toAbsorption<&M::absorptionHypotenuse>}},
        {"model/boundary/absorption/rim", {toAbsorption<&M::absorptionRim>}},

        {"model/excitation/number", {[](DocumentReader& r, QStringView t) {
             // QT_TRANSLATE_NOOP only marks the word for translation; selectRecord() translates it
             // with tr().
             return selectRecord(r, t, r.currentExcitation, static_cast<int>(r.model.excitations.size()),
                                 QT_TRANSLATE_NOOP("DocumentReader", "Excitation"));
         }}},
        {"model/excitation/type/point", {toExcitation<readBool, &E::point>}},
        {"model/excitation/type/circ", {toExcitation<readBool, &E::circ>}},
        {"model/excitation/type/area", {toExcitation<readBool, &E::area>}},
        {"model/excitation/type/initial", {toExcitation<readBool, &E::initial>}},
        {"model/excitation/type/impulse", {toExcitation<readBool, &E::impulse>}},
        {"model/excitation/type/generator", {toExcitation<readBool, &E::generator>}},
        {"model/excitation/type/file", {toExcitation<readBool, &E::file>}},
        {"model/excitation/type/radius/value", {toExcitation<readDouble, &E::circRadius>}},
        {"model/excitation/type/radius", {toExcitation<readDouble, &E::circRadius>}},
        {"model/excitation/type/radius/type", {toExcitation<readInt, &E::circType>}},
        {"model/excitation/impulse/type", {toExcitation<readInt, &E::impulseForm>}},
        {"model/excitation/impulse/length", {toExcitation<readInt, &E::impulseLength>}},
        {"model/excitation/impulse/delay", {toExcitation<readInt, &E::impulseDelay>}},
        {"model/excitation/impulse/amplification", {toExcitation<readDouble, &E::impulseAmplitude>}},
        {"model/excitation/impulse/normalize", {toExcitation<readBool, &E::normalize>}},
        {"model/excitation/impulse/train/active", {toExcitation<readBool, &E::trainActive>}},
        {"model/excitation/impulse/train/length", {toExcitation<readInt, &E::trainLength>}},
        {"model/excitation/impulse/train", {toExcitation<readInt, &E::trainLength>}},
        {"model/excitation/generator/type", {toExcitation<readInt, &E::generatorForm>}},
        {"model/excitation/generator/frequency", {toExcitation<readDouble, &E::frequency>}},
        {"model/excitation/generator/amplitude", {toExcitation<readDouble, &E::generatorAmplitude>}},
        {"model/excitation/generator/phase", {toExcitation<readDouble, &E::generatorPhase>}},
        {"model/excitation/generator/delay", {toExcitation<readDouble, &E::generatorDelay>}},
        {"model/excitation/file/filename", {toExcitation<readStdString, &E::fileName>, true}},
        {"model/excitation/file/channel", {toExcitation<readInt, &E::channel>}},
        {"model/excitation/file/sampleperiod/type", {toExcitation<readInt, &E::samplePeriodType>}},
        {"model/excitation/file/sampleperiod/value", {toExcitation<readDouble, &E::filePeriod>}},
        {"model/excitation/file/sampleperiod", {toExcitation<readDouble, &E::filePeriod>}},
        {"model/excitation/file/amplification", {toExcitation<readDouble, &E::fileAmplification>}},
        {"model/excitation/point/x", {toExcitation<readDouble, &E::x>}},
        {"model/excitation/point/y", {toExcitation<readDouble, &E::y>}},
        {"model/excitation/point/radius", {toExcitation<readDouble, &E::radius>}},
        {"model/excitation/point/phase", {toExcitation<readDouble, &E::phase>}},

        {"model/output/number", {[](DocumentReader& r, QStringView t) {
             // A number outside the output records refuses the file; a valid one directs the
             // following output leaves to that record.
             return selectRecord(r, t, r.currentOutput, static_cast<int>(r.model.outputs.size()),
                                 QT_TRANSLATE_NOOP("DocumentReader", "Output"));
         }}},
        {"model/output/type/normalize", {toOutput<readInt, &O::normalize>}},
        {"model/output/type/physics", {toOutput<readInt, &O::physics>}},
        {"model/output/type/destination", {toOutput<readInt, &O::destination>}},
        {"model/output/point/x", {toOutput<readDouble, &O::x>}},
        {"model/output/point/y", {toOutput<readDouble, &O::y>}},
        {"model/output/point/radius", {toOutput<readDouble, &O::radius>}},
        {"model/output/point/phase", {toOutput<readDouble, &O::phase>}},
        {"model/output/destination/filename", {toOutput<readStdString, &O::fileName>, true}},
        {"model/output/destination/fileformat", {toOutput<readInt, &O::format>}},
        {"model/output/destination/output", {toOutput<readInt, &O::output>}},
        {"model/output/destination/channel/number", {readChannelCount}},
        {"model/output/destination/channel/value", {[](DocumentReader& r, QStringView t) {
             // The list goes straight into the selected output; with none selected it is dropped.
             if (OutputPoint* o = r.output())
                 readChannelList(t, *o);
             return true;
         }}},
    };
    return rules;
}

// Elements that hold only elements: text directly inside one is a broken file.
bool isContainer(const QString& path)
{
    // These are the paths checked after the leaf rules. Text in one of them refuses the file,
    // while text in other unmatched paths only warns.
    static const QSet<QString> containers = {
        "general", "net", "model", "view", "movie", "exportfile", "printer",
        "general/bufflength",
        "model/physics", "model/physics/size", "model/algorithm", "model/algorithm/harmonics",
        "model/boundary", "model/boundary/absorption",
        "model/excitation", "model/excitation/general", "model/excitation/type",
        "model/excitation/impulse", "model/excitation/generator", "model/excitation/file",
        "model/excitation/point",
        "model/output", "model/output/general", "model/output/type", "model/output/point",
        "model/output/destination", "model/output/destination/channel",
        "view/angle", "view/marker", "view/time", "view/lines",
        "movie/size", "movie/color", "movie/video", "net/color/range", "view/pan",
    };
    return containers.contains(path);
}

// Text nested inside the harmonic counts, or more than one level inside the
// order bounds, cannot belong to anything.
bool isInsideHarmonicLeaf(const QString& path)
{
    // The counts take no nested element, so any text below them is refused.
    static const QString counts[] = {"model/algorithm/harmonics/maximum/", "model/algorithm/harmonics/choice/"};
    static const QString orders[] = {"model/algorithm/harmonics/x/", "model/algorithm/harmonics/y/"};
    for (const QString& prefix : counts)
        if (path.startsWith(prefix))
            return true;
    // An order bound may hold one level, for example "…/x/minimum", but text deeper than that,
    // such as "…/x/minimum/extra", is refused. A single unknown level such as "…/x/foo" does not
    // match here and only warns.
    for (const QString& prefix : orders)
        if (path.startsWith(prefix) && path.indexOf(u'/', prefix.size()) >= 0)
            return true;
    return false;
}

// Paths the writer puts out that carry nothing, and the name that is known
// but never held anything: their text is passed over without a word.
bool isSilentlyIgnored(const QString& path)
{
    static const QSet<QString> written = {"model/excitation/mero3k", "view/toolbar/active", "view/statusbar/active"};
    // "triangular" is passed over both as the whole path and as the last part of any path.
    return written.contains(path) || path == u"triangular" || path.endsWith(u"/triangular");
}

// Enough of a refused value to recognise it in a message.
QString shortened(QStringView text)
{
    constexpr qsizetype kShown = 40;
    // Values over 40 characters are cut to 40, followed by "...".
    return text.size() <= kShown ? text.toString() : text.left(kShown).toString() + QStringLiteral("...");
}

} // namespace

// The reader keeps references, so both targets must outlive it.
DocumentReader::DocumentReader(DocumentSettings& target, SimulationModel& targetModel)
    : settings(target), model(targetModel)
{
}

Excitation* DocumentReader::excitation()
{
    const auto index = static_cast<size_t>(currentExcitation);
    // The sign is checked before the converted index is compared, so a negative selection gives
    // null.
    return currentExcitation >= 0 && index < model.excitations.size() ? &model.excitations[index] : nullptr;
}

OutputPoint* DocumentReader::output()
{
    const auto index = static_cast<size_t>(currentOutput);
    return currentOutput >= 0 && index < model.outputs.size() ? &model.outputs[index] : nullptr;
}

bool DocumentReader::refuse(const QString& reason)
{
    // refuse() returns false so that a handler can end with "return r.refuse(…)", which stops the
    // parse.
    error_ = reason;
    return false;
}

void DocumentReader::unusable(QStringView text)
{
    // The warning points at the current text's position and names the path as the document wrote
    // it.
    warnings_.append({textLine_, textColumn_, writtenPath(),
                      tr("\"%1\" is not a value this element takes; the setting keeps its previous value.")
                          .arg(shortened(text))});
}

QString DocumentReader::writtenPath() const
{
    QString path;
    // The loop starts at 1, so the root is left out: <MERO3K><Net><Color> gives "Net/Color".
    for (int i = 1; i < depth_; ++i) {
        if (i > 1)
            path += u'/';
        path += names_[static_cast<size_t>(i)];
    }
    return path;
}

QString DocumentReader::pathBelowRoot() const
{
    QString path;
    for (int i = 1; i < depth_; ++i) {
        if (i > 1)
            path += u'/';
        // Canonical lowercase names come from the tag ids; an unknown element reads "?", which
        // keeps the path out of every rule.
        path += QLatin1String(kTagNames[path_[static_cast<size_t>(i)]]);
    }
    return path;
}

bool DocumentReader::startDocument()
{
    depth_ = 0;
    path_.fill(kUnknownTag);
    textSeen_.fill(false);
    // Records start selected at 0, so block values written before any number element go to the
    // first record.
    currentExcitation = 0;
    currentOutput = 0;
    unknownDepth_ = 0;
    return true;
}

bool DocumentReader::startElement(QStringView, QStringView, QStringView qualifiedName,
                                  const QXmlStreamAttributes&)
{
    // At kMaxDepth the file is refused instead of overrunning the fixed-size stacks.
    if (depth_ >= kMaxDepth)
        return refuse(tr("Elements are nested deeper than %1 levels").arg(kMaxDepth));
    const auto slot = static_cast<size_t>(depth_);
    path_[slot] = tagOf(qualifiedName.toString().toLower());
    names_[slot] = qualifiedName.toString();
    textSeen_[slot] = false;
    ++depth_;
    // Only the outermost unknown element is reported; what it holds goes with it.
    if (unknownDepth_ > 0) {
        ++unknownDepth_;
    } else if (depth_ == 1 && path_[0] != kRootTag) {
        warnings_.append({textLine_, textColumn_, QString(),
                          tr("The outermost element is <%1>, not <mero3k>; nothing in it is read.")
                              .arg(names_[0])});
        // Elements inside are then ignored, but any text still refuses the file in characters(),
        // since path_[0] is not the root tag.
        unknownDepth_ = 1;
    } else if (path_[slot] == kUnknownTag) {
        warnings_.append({textLine_, textColumn_, writtenPath(),
                          tr("Unknown element <%1>; it is ignored with everything inside it.").arg(names_[slot])});
        // Counting from 1 lets endElement() bring the count back to 0 exactly when this element
        // closes.
        unknownDepth_ = 1;
    }
    return true;
}

bool DocumentReader::endElement(QStringView, QStringView, QStringView)
{
    // A closing tag with nothing open is passed over.
    if (depth_ <= 0)
        return true;
    // An empty string element stands for the empty string.
    if (!textSeen_[static_cast<size_t>(depth_ - 1)] && depth_ > 1 && path_[0] == kRootTag) {
        const auto rule = leafRules().constFind(pathBelowRoot());
        if (rule != leafRules().constEnd() && rule->string)
            rule->handler(*this, QStringView());
    }
    if (unknownDepth_ > 0)
        --unknownDepth_;
    --depth_;
    return true;
}

bool DocumentReader::characters(const QString& text)
{
    // Text that is only blanks, such as the indentation between tags, is ignored.
    const QString value = text.trimmed();
    if (value.isEmpty())
        return true;
    if (depth_ == 0 || path_[0] != kRootTag)
        return refuse(tr("Text outside the element <mero3k>"));
    // Marking the text seen stops endElement() from clearing a string that has just been set.
    textSeen_[static_cast<size_t>(depth_ - 1)] = true;

    const QString path = pathBelowRoot();
    const auto rule = leafRules().constFind(path);
    // A leaf rule wins over every other check; a refusal from its handler ends the parse.
    if (rule != leafRules().constEnd())
        return rule->handler(*this, value);
    if (isContainer(path))
        return refuse(tr("Text directly inside <%1>").arg(path));
    if (isInsideHarmonicLeaf(path))
        return refuse(tr("Text nested inside <%1>").arg(path.section(u'/', 0, 3)));
    // Inside an unknown element no warning is given, since that element was already reported.
    if (unknownDepth_ == 0 && !isSilentlyIgnored(path))
        warnings_.append({textLine_, textColumn_, writtenPath(),
                          tr("This element holds no setting here; its text \"%1\" is ignored.").arg(shortened(value))});
    return true;
}

QString DocumentReader::setValue(const QString& path, const QString& text)
{
    // The path is lowercased to match the rule keys, for example "model/output/2/point/x".
    QStringList parts = path.toLower().split(u'/');
    // Outside the general block, the third part of an excitation or output path must be the record
    // number.
    const bool block = parts.size() > 2 && parts[0] == u"model" && (parts[1] == u"excitation" || parts[1] == u"output")
        && parts[2] != u"general";
    if (block) {
        const bool isExcitation = parts[1] == u"excitation";
        // Only records that are both counted and present can be set: an outputCount of 5 with 3
        // records gives 3.
        const int inUse = isExcitation ? std::clamp(model.excitationCount, 0, static_cast<int>(model.excitations.size()))
                                       : std::clamp(model.outputCount, 0, static_cast<int>(model.outputs.size()));
        bool isIndex = false;
        const int index = parts[2].toInt(&isIndex);
        const QString what = isExcitation ? tr("excitation") : tr("output");
        if (!isIndex)
            return tr("%1: a value of an %2 needs its number after \"%3/\", counted from 0")
                .arg(path, what, path.section(u'/', 0, 1));
        // With 3 in use, index 3 returns "there is no output 3 in use (3 in use)".
        if (index < 0 || index >= inUse)
            return tr("%1: there is no %2 %3 in use (%4 in use)").arg(path, what).arg(index).arg(inUse);
        (isExcitation ? currentExcitation : currentOutput) = index;
        // Without the index the path is a rule key again: "model/output/2/point/x" becomes
        // "model/output/point/x".
        parts.removeAt(2);
    }
    const QString key = parts.join(u'/');
    // The number of a block is where a value goes, not a value of its own;
    // the general block belongs to no record.
    const auto rule = leafRules().constFind(key);
    // "model/output/1/general/number" becomes a known key once the index is removed, yet it is
    // still refused by the last test.
    if (rule == leafRules().constEnd() || key == u"model/excitation/number" || key == u"model/output/number"
        || (block && parts[2] == u"general"))
        return tr("%1: no setting has this path").arg(path);

    const QString value = text.trimmed();
    // A warning from the handler is detected by the growth of the list; it is then removed and
    // returned as this call's message instead.
    const qsizetype warningsBefore = warnings_.size();
    // Cleared so that a refusal message comes only from this handler.
    error_.clear();
    const bool went = rule->handler(*this, value);
    if (!went)
        return tr("%1: %2").arg(path, error_);
    if (warnings_.size() > warningsBefore) {
        warnings_.resize(warningsBefore);
        return tr("%1: \"%2\" is not a value this element takes").arg(path, shortened(value));
    }
    // Called after each accepted value, as parse() does at the end of a document.
    holdCountsToRecords(model);
    return {};
}

bool DocumentReader::parse(QIODevice& device)
{
    QXmlStreamReader xml(&device);
    return parse(xml);
}

bool DocumentReader::parse(const QString& text)
{
    QXmlStreamReader xml(text);
    return parse(xml);
}

bool DocumentReader::parse(QXmlStreamReader& xml)
{
    // Each parse starts with no warnings and a reset reader state, so one reader can read several
    // documents.
    warnings_.clear();
    // Element names are taken as written; a prefix must not need a declaration.
    xml.setNamespaceProcessing(false);
    error_.clear();
    errorLine_ = errorColumn_ = 0;
    startDocument();

    // Adjacent runs of text (split by entities, CDATA or comments) reach
    // characters() as one piece, before the next tag.
    QString text;
    bool textPending = false;
    // textLine and textColumn mark where the pending text began; line and column mark where the
    // previous token ended.
    qint64 textLine = 1, textColumn = 0;
    qint64 line = 1, column = 0;

    const auto deliverText = [&]() {
        if (!textPending)
            return true;
        textPending = false;
        // Errors and warnings point at the first character that is not blank.
        textLine_ = textLine;
        textColumn_ = textColumn;
        for (const QChar c : text) {
            if (!c.isSpace())
                break;
            if (c == u'\n') {
                ++textLine_;
                textColumn_ = 0;
            } else {
                ++textColumn_;
            }
        }
        ++textColumn_;
        // If characters() refuses, the error is placed at the text's first non-blank character.
        if (characters(text))
            return true;
        errorLine_ = textLine_;
        errorColumn_ = textColumn_;
        return false;
    };
    const auto failHere = [&]() {
        // This is the reader's current position, used for tag handler refusals and XML errors.
        errorLine_ = xml.lineNumber();
        errorColumn_ = std::max<qint64>(xml.columnNumber(), 1); // the token's last character
        return false;
    };

    while (!xml.atEnd()) {
        // Sampled before readNext(), because deliverText() clears the flag while this token is
        // handled.
        const bool textPendingBefore = textPending;
        // True when the previous token was the start of the document.
        const bool afterStart = xml.tokenType() == QXmlStreamReader::StartDocument;
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // Text is delivered before the new element is pushed, so text in front of a child
            // belongs to its parent.
            if (!deliverText())
                return false;
            // The tag starts where the previous token ended, at its "<";
            // text ends only once the parser has taken that "<". The start
            // of the document ends somewhere inside the first tag, which is
            // then placed at its last character.
            textLine_ = afterStart ? xml.lineNumber() : line;
            // With no text pending, the previous token ended on its '>': a tag ending at column 8
            // puts the next '<' at column 9.
            textColumn_ = afterStart ? xml.columnNumber() : textPendingBefore ? column : column + 1;
            if (!startElement(xml.namespaceUri(), xml.name(), xml.qualifiedName(), xml.attributes()))
                return failHere();
            break;
        case QXmlStreamReader::EndElement:
            // Text is delivered while the closing element is still on the stack, so the text's
            // path is that element's path.
            if (!deliverText())
                return false;
            if (!endElement(xml.namespaceUri(), xml.name(), xml.qualifiedName()))
                return failHere();
            break;
        case QXmlStreamReader::Characters:
            // The first piece of a run records where it starts; later pieces only append to it.
            if (!textPending) {
                text.clear();
                textLine = line;
                textColumn = column;
                textPending = true;
            }
            text += xml.text();
            break;
        default:
            // Other tokens, such as comments and processing instructions, neither deliver nor
            // clear pending text, so the text on either side joins into one piece.
            break;
        }
        // Recorded after every token, so that the next tag's position is known.
        line = xml.lineNumber();
        column = xml.columnNumber();
    }
    // Errors found by the XML parser itself are reported at its current position.
    if (xml.hasError()) {
        error_ = xml.errorString();
        return failHere();
    }
    // This is reached only when the whole document was read; a refused document returns earlier.
    holdCountsToRecords(model);
    return true;
}
