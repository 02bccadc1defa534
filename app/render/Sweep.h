#pragma once

#include "Measure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class Mero3KDoc;

/// A parameter sweep: which document values vary and over what, the points
/// that makes, and the results each point leaves in the results folder.
namespace Sweep {

/// One line of a sweep file: `PATH = v1, v2, v3` or `PATH = start:stop:count`;
/// with `zip` in front it varies together with the line before it.
struct Line {
    int number = 0;        // in the file, from 1
    QString path;
    QStringList values;    // as given to --set
    bool zip = false;
};

struct Plan {
    std::vector<Line> lines;
    /// Lines that vary together: indices into `lines`. The points are the
    /// Cartesian product of the groups, the last group varying fastest.
    std::vector<std::vector<int>> groups;
    size_t pointCount() const;
    /// The values of point `index`, one per line.
    QStringList valuesOf(size_t index) const;
};

/// Reads a sweep file's text; false with `error` ("NAME:LINE: why") when a
/// line is not of the form, gives no values, has a zero count, names a path
/// twice or does not fit the line it zips with.
bool parse(const QString& text, const QString& name, Plan& plan, QString& error);

/// One point: its values, the document they make and that document's name.
struct Point {
    QStringList values;
    QByteArray document;   // the derived document's bytes
    QString hash;          // short hash of `document`, its name in the results folder
};

/// Applies each point's values to a fresh copy of the document in
/// `documentPath`. Output files become plain names, so that each point
/// writes its own into its folder; wave files an excitation plays become
/// absolute, as found from here or next to the document. False with `error`
/// naming the sweep line when a value is refused.
bool derive(const Plan& plan, const QString& sweepName, const QString& documentPath, std::vector<Point>& points,
            QString& error);

/// The first 12 hexadecimal digits of the SHA-256 of `bytes`.
QString shortHash(const QByteArray& bytes);

/// What one output recorded.
struct OutputFigures {
    int number = 0;
    std::string file;
    int channel = 0;
    std::optional<double> peak;
    std::optional<double> rms;
    std::vector<std::optional<double>> t30;   // per band of Measure::kOctaveBands
};

/// What a point's run left: kept as one JSON line in its folder.
struct PointResult {
    QString hash;
    int status = -1;          // the run's exit status
    double seconds = 0.0;     // wall time of the point
    QString message;
    std::vector<OutputFigures> outputs;
};

QByteArray toJson(const PointResult& result);
std::optional<PointResult> fromJson(const QByteArray& line);

/// Measures every output in use of `document` (run in the working
/// directory): peak and RMS of its channel, and T30 per octave band when
/// every excitation in use is an impulse, so that the recording is an
/// impulse response.
std::vector<OutputFigures> measureOutputs(const Mero3KDoc& document);

/// The summary table: one row per point with the swept values, the hash,
/// exit status, run time and per output peak, RMS and T30 per band. Empty
/// cells for what was not measured or for points without a result.
QByteArray summaryCsv(const Plan& plan, const std::vector<Point>& points,
                      const std::vector<std::optional<PointResult>>& results);

} // namespace Sweep
