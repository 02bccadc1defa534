/*
 * Expands a sweep description into one derived document per combination of values and records what
 * each run produced. parse() reads lines naming a document path and its values. A zip line joins
 * the group of the line before it, and the Plan's points are the product of the groups, with a
 * group's lines stepping together. derive() reloads the document for every point and applies that
 * point's values. It strips output file names to bare names, makes relative excitation files
 * absolute and keys the point by a hash of the result. Per-point results travel as one JSON line
 * each, measureOutputs gets level and T30 figures from the written sound files, and summaryCsv
 * lines points up with their results.
 */
#include "Sweep.h"

#include "DocumentValues.h"
#include "Mero3KDoc.h"
#include "SimulationModel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <filesystem>

namespace Sweep {

namespace {

QString located(const QString& name, int line, const QString& why)
{
    return QStringLiteral("%1:%2: %3").arg(name).arg(line).arg(why);
}

// `start:stop:count` with two reals: false when the text is not of that
// form (it is then a list of one value); true with the values, or with
// `why` set when the count is not a positive whole number.
bool readRange(const QString& text, QStringList& values, QString& why)
{
    // Three fields split by colons, none holding a colon or comma. An empty count still matches
    // and then fails below as not a whole number.
    static const QRegularExpression form(QStringLiteral("^([^:,]+):([^:,]+):([^:,]*)$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    double start = 0, stop = 0;
    // Ends that are not reals mean the text is not a range; the caller then reads it as a list,
    // here of one value because commas cannot appear.
    if (!DocumentValues::readDouble(match.captured(1).trimmed(), start)
        || !DocumentValues::readDouble(match.captured(2).trimmed(), stop))
        return false;
    bool whole = false;
    const QString countText = match.captured(3).trimmed();
    const long long count = countText.toLongLong(&whole);
    if (!whole || count < 0) {
        why = QStringLiteral("the count of the range \"%1\" is not a whole number").arg(text);
        return true;
    }
    if (count == 0) {
        why = QStringLiteral("the range \"%1\" has a zero count").arg(text);
        return true;
    }
    if (count > 100000) {
        why = QStringLiteral("the range \"%1\" has more than 100000 values").arg(text);
        return true;
    }
    // A single value is allowed only with equal ends, as in 2:2:1.
    if (count == 1 && start != stop) {
        why = QStringLiteral("the range \"%1\" has one value but two ends").arg(text);
        return true;
    }
    for (long long i = 0; i < count; ++i) {
        // Values are spaced evenly with both ends included: 0:1:5 gives 0, 0.25, 0.5, 0.75, 1. The
        // last is set to `stop` exactly so rounding cannot move it.
        const double value = count == 1 ? start : start + (stop - start) * static_cast<double>(i) / static_cast<double>(count - 1);
        values << DocumentValues::formatReal(i == count - 1 ? stop : value);
    }
    return true;
}

} // namespace

size_t Plan::pointCount() const
{
    // The product of each group's value count, where a group's lines share its first line's count:
    // groups of 3 and 4 values give 12 points, and no groups give 0.
    size_t count = groups.empty() ? 0 : 1;
    for (const std::vector<int>& group : groups)
        count *= static_cast<size_t>(lines[static_cast<size_t>(group.front())].values.size());
    return count;
}

QStringList Plan::valuesOf(size_t index) const
{
    QStringList values;
    for (size_t i = 0; i < lines.size(); ++i)
        values << QString();
    // Decodes `index` in mixed radix with the last group varying fastest. With groups of 3 and 4
    // values, index 5 picks value 1 of the last group (5 % 4) and value 1 of the first (1 % 3).
    for (size_t g = groups.size(); g-- > 0;) {
        const std::vector<int>& group = groups[g];
        const auto size = static_cast<size_t>(lines[static_cast<size_t>(group.front())].values.size());
        const size_t pick = index % size;
        index /= size;
        for (const int line : group)
            values[line] = lines[static_cast<size_t>(line)].values[static_cast<qsizetype>(pick)];
    }
    return values;
}

bool parse(const QString& text, const QString& name, Plan& plan, QString& error)
{
    // The plan is emptied first, so a failed parse leaves only the lines read before the error.
    plan = {};
    QSet<QString> paths;
    const QStringList rows = text.split(u'\n');
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const int number = static_cast<int>(r + 1);
        QString row = rows[r];
        // Anything after '#' is a comment, so '#' cannot be part of a path or value.
        const qsizetype hash = row.indexOf(u'#');
        if (hash >= 0)
            row.truncate(hash);
        row = row.trimmed();
        if (row.isEmpty())
            continue;
        Line line;
        line.number = number;
        // "zip" followed by whitespace marks a line that varies with the one before. A path that
        // merely begins with "zip" is read as a path.
        if (row.startsWith(QStringLiteral("zip")) && row.size() > 3 && row[3].isSpace()) {
            line.zip = true;
            row = row.mid(4).trimmed();
        }
        const qsizetype equals = row.indexOf(u'=');
        // An '=' at position 0 means an empty path and fails like a missing '='.
        if (equals <= 0) {
            error = located(name, number, QStringLiteral("not of the form PATH = v1, v2, ... or PATH = start:stop:count"));
            return false;
        }
        line.path = row.left(equals).trimmed();
        const QString valueText = row.mid(equals + 1).trimmed();
        // Paths are compared in lower case, so the same path written in another case counts as
        // swept twice.
        if (paths.contains(line.path.toLower())) {
            error = located(name, number, QStringLiteral("%1 is swept twice").arg(line.path));
            return false;
        }
        paths.insert(line.path.toLower());
        if (valueText.isEmpty()) {
            error = located(name, number, QStringLiteral("%1 has an empty range: no values").arg(line.path));
            return false;
        }
        QString why;
        // Text not in range form is split on commas, and every item must be non-empty once
        // trimmed, so "1,,2" and a trailing comma fail.
        if (!readRange(valueText, line.values, why)) {
            for (const QString& value : valueText.split(u',')) {
                if (value.trimmed().isEmpty()) {
                    error = located(name, number, QStringLiteral("%1 has an empty value in its list").arg(line.path));
                    return false;
                }
                line.values << value.trimmed();
            }
        }
        // `why` is set only when the text had range form but a bad count; then the line fails even
        // though values were not read.
        if (!why.isEmpty()) {
            error = located(name, number, QStringLiteral("%1: %2").arg(line.path, why));
            return false;
        }
        if (line.zip) {
            if (plan.lines.empty()) {
                error = located(name, number, QStringLiteral("a zip line needs a line before it to vary with"));
                return false;
            }
            const Line& with = plan.lines.back();
            // A zip line must have as many values as the line just before it, which may itself be
            // a zip line of the same group.
            if (with.values.size() != line.values.size()) {
                error = located(name, number, QStringLiteral("%1 has %2 values but varies with line %3, which has %4")
                                                  .arg(line.path).arg(line.values.size()).arg(with.number)
                                                  .arg(with.values.size()));
                return false;
            }
            // Zip lines join the last group, and every other line starts a new one, so each group
            // holds line indices in file order with its first line first.
            plan.groups.back().push_back(static_cast<int>(plan.lines.size()));
        } else {
            plan.groups.push_back({static_cast<int>(plan.lines.size())});
        }
        plan.lines.push_back(line);
    }
    if (plan.lines.empty()) {
        error = QStringLiteral("%1: no line names a value to sweep").arg(name);
        return false;
    }
    return true;
}

QString shortHash(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(12));
}

bool derive(const Plan& plan, const QString& sweepName, const QString& documentPath, std::vector<Point>& points,
            QString& error)
{
    points.clear();
    const QDir documentFolder = QFileInfo(documentPath).absoluteDir();
    // Every point reloads the document from disk, so values set for one point never carry over
    // into the next.
    for (size_t p = 0; p < plan.pointCount(); ++p) {
        Mero3KDoc doc;
        doc.reset();
        if (!doc.load(documentPath)) {
            error = doc.lastError().text();
            return false;
        }
        Point point;
        point.values = plan.valuesOf(p);
        for (size_t l = 0; l < plan.lines.size(); ++l) {
            const Line& line = plan.lines[l];
            // Values are set in line order, and the first one the document rejects stops the whole
            // derivation with that line's number.
            const QString why = doc.setValue(line.path, point.values[static_cast<qsizetype>(l)]);
            if (!why.isEmpty()) {
                error = located(sweepName, line.number, why);
                return false;
            }
        }
        SimulationModel& model = *doc.model;
        // Output file names lose any folder: "out/room.wav" becomes "room.wav".
        for (OutputPoint& output : model.outputs)
            if (!output.fileName.empty())
                output.fileName = std::filesystem::path(output.fileName).filename().string();
        for (Excitation& excitation : model.excitations) {
            const QString file = QString::fromStdString(excitation.fileName);
            // Relative excitation files are resolved against the working folder when the file
            // exists there, otherwise against the document's folder; empty and absolute names stay
            // as they are.
            if (file.isEmpty() || QFileInfo(file).isAbsolute())
                continue;
            // Where the renderer would find it from here: the working folder first.
            const QString here = QFileInfo(file).absoluteFilePath();
            const QString found = QFileInfo::exists(here) ? here : documentFolder.absoluteFilePath(file);
            excitation.fileName = found.toStdString();
        }
        point.document = doc.contents();
        // The first 12 hex digits of the SHA-256 of the derived contents, so points that yield
        // identical documents get the same hash.
        point.hash = shortHash(point.document);
        points.push_back(point);
    }
    return true;
}

namespace {

QJsonValue number(const std::optional<double>& value)
{
    // Absent and non-finite numbers become JSON null, since JSON has no NaN or infinity.
    return value && std::isfinite(*value) ? QJsonValue(*value) : QJsonValue();
}

std::optional<double> number(const QJsonValue& value)
{
    // Only a JSON number gives a value; null or any other type reads as none.
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

QString cell(const std::optional<double>& value)
{
    // Nine significant digits; no value gives an empty cell.
    return value ? QString::number(*value, 'g', 9) : QString();
}

// Text cells are quoted when they hold what would split them.
QString csvText(const QString& text)
{
    // Inside quotes each '"' is doubled, so a"b becomes "a""b".
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QByteArray toJson(const PointResult& result)
{
    QJsonObject object;
    object[QStringLiteral("hash")] = result.hash;
    object[QStringLiteral("status")] = result.status;
    object[QStringLiteral("seconds")] = result.seconds;
    object[QStringLiteral("message")] = result.message;
    QJsonArray outputs;
    for (const OutputFigures& o : result.outputs) {
        QJsonObject output;
        output[QStringLiteral("output")] = o.number;
        output[QStringLiteral("file")] = QString::fromStdString(o.file);
        output[QStringLiteral("channel")] = o.channel;
        output[QStringLiteral("peak")] = number(o.peak);
        output[QStringLiteral("rms")] = number(o.rms);
        QJsonObject t30;
        for (size_t b = 0; b < Measure::kOctaveBands.size(); ++b)
            t30[QString::number(Measure::kOctaveBands[b])] = number(b < o.t30.size() ? o.t30[b] : std::nullopt);
        output[QStringLiteral("t30")] = t30;
        outputs.append(output);
    }
    object[QStringLiteral("outputs")] = outputs;
    // Compact JSON plus a newline puts each result on one line, the form fromJson reads back.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<PointResult> fromJson(const QByteArray& line)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &parseError);
    // Unparsable text, non-objects and objects without a numeric status give no result. Other
    // missing fields take Qt's defaults, such as an empty string or 0.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(QStringLiteral("status")).isDouble())
        return std::nullopt;
    PointResult result;
    result.hash = object.value(QStringLiteral("hash")).toString();
    result.status = object.value(QStringLiteral("status")).toInt();
    result.seconds = object.value(QStringLiteral("seconds")).toDouble();
    result.message = object.value(QStringLiteral("message")).toString();
    for (const QJsonValue& value : object.value(QStringLiteral("outputs")).toArray()) {
        const QJsonObject output = value.toObject();
        OutputFigures o;
        o.number = output.value(QStringLiteral("output")).toInt();
        o.file = output.value(QStringLiteral("file")).toString().toStdString();
        o.channel = output.value(QStringLiteral("channel")).toInt();
        o.peak = number(output.value(QStringLiteral("peak")));
        o.rms = number(output.value(QStringLiteral("rms")));
        const QJsonObject t30 = output.value(QStringLiteral("t30")).toObject();
        // t30 always gets one entry per octave band, with none for any band that is missing or not
        // a number.
        for (const int band : Measure::kOctaveBands)
            o.t30.push_back(number(t30.value(QString::number(band))));
        result.outputs.push_back(o);
    }
    return result;
}

std::vector<OutputFigures> measureOutputs(const Mero3KDoc& document)
{
    const SimulationModel& model = *document.model;
    // Both counts are clamped to their lists' sizes, so a count larger than its list never indexes
    // past it, and a negative one gives 0.
    const int inUse = std::clamp(model.outputCount, 0, static_cast<int>(model.outputs.size()));
    const int excitations = std::clamp(model.excitationCount, 0, static_cast<int>(model.excitations.size()));
    // Only a run driven by impulses alone records impulse responses.
    bool impulses = excitations > 0;
    for (int e = 0; e < excitations; ++e) {
        const Excitation& x = model.excitations[static_cast<size_t>(e)];
        impulses = impulses && (x.impulse || x.initial) && !x.generator && !x.file && !x.trainActive;
    }

    // Where each output's samples went: a channel of its own file or of another's.
    std::vector<OutputFigures> figures(static_cast<size_t>(inUse));
    std::vector<bool> placed(static_cast<size_t>(inUse), false);
    for (int o = 0; o < inUse; ++o) {
        figures[static_cast<size_t>(o)].number = o;
        const OutputPoint& owner = model.outputs[static_cast<size_t>(o)];
        if (!owner.writesOwnFile())
            continue;
        const int channels = std::min<int>(owner.channelCount, static_cast<int>(owner.channels.size()));
        for (int c = 0; c < channels; ++c) {
            // A negative channel entry stands for the owner itself. An output already placed by an
            // earlier channel keeps its first file and channel, and sources outside the outputs in
            // use are ignored.
            const int source = owner.channels[static_cast<size_t>(c)] < 0 ? o : owner.channels[static_cast<size_t>(c)];
            if (source < inUse && !placed[static_cast<size_t>(source)]) {
                placed[static_cast<size_t>(source)] = true;
                figures[static_cast<size_t>(source)].file = owner.fileName;
                figures[static_cast<size_t>(source)].channel = c;
            }
        }
    }
    for (OutputFigures& f : figures) {
        f.t30.assign(Measure::kOctaveBands.size(), std::nullopt);
        std::vector<double> signal;
        double rate = 0;
        std::string why;
        // Outputs placed in no file, or whose channel cannot be read, keep no peak and no rms, and
        // every t30 band stays empty.
        if (f.file.empty() || !Measure::readChannel(f.file, f.channel, signal, rate, why))
            continue;
        const Measure::Level level = Measure::level(signal);
        f.peak = level.peak;
        f.rms = level.rms;
        // Peak and rms come from every readable output, but T30 per octave band only from runs
        // driven by impulses alone.
        if (!impulses)
            continue;
        for (size_t b = 0; b < Measure::kOctaveBands.size(); ++b)
            f.t30[b] = Measure::reverberation(signal, rate, Measure::kOctaveBands[b]).t30;
    }
    return figures;
}

QByteArray summaryCsv(const Plan& plan, const std::vector<Point>& points,
                      const std::vector<std::optional<PointResult>>& results)
{
    // The column count follows the highest output number in any result, so every row has the same
    // width whatever outputs it has.
    int outputs = 0;
    for (const std::optional<PointResult>& result : results)
        if (result)
            for (const OutputFigures& o : result->outputs)
                outputs = std::max(outputs, o.number + 1);

    QStringList header{QStringLiteral("point")};
    for (const Line& line : plan.lines)
        header << csvText(line.path);
    header << QStringLiteral("hash") << QStringLiteral("status") << QStringLiteral("seconds");
    for (int o = 0; o < outputs; ++o) {
        header << QStringLiteral("out%1_peak").arg(o) << QStringLiteral("out%1_rms").arg(o);
        for (const int band : Measure::kOctaveBands)
            header << QStringLiteral("out%1_t30_%2").arg(o).arg(band);
    }
    QByteArray csv = header.join(u',').toUtf8() + '\n';

    for (size_t p = 0; p < points.size(); ++p) {
        QStringList row{QString::number(p)};
        for (const QString& value : points[p].values)
            row << csvText(value);
        row << points[p].hash;
        // Points with no result, or past the end of `results`, get empty status, seconds and
        // figure cells.
        const std::optional<PointResult>& result = p < results.size() ? results[p] : std::nullopt;
        row << (result ? QString::number(result->status) : QString())
            << (result ? QString::number(result->seconds, 'f', 3) : QString());
        for (int o = 0; o < outputs; ++o) {
            const OutputFigures* figures = nullptr;
            if (result)
                for (const OutputFigures& f : result->outputs)
                    if (f.number == o)
                        figures = &f;
            row << cell(figures ? figures->peak : std::nullopt) << cell(figures ? figures->rms : std::nullopt);
            for (size_t b = 0; b < Measure::kOctaveBands.size(); ++b)
                row << cell(figures && b < figures->t30.size() ? figures->t30[b] : std::nullopt);
        }
        csv += row.join(u',').toUtf8() + '\n';
    }
    return csv;
}

} // namespace Sweep
