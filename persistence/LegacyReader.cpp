/*
 * Parses the older whitespace-separated text format into DocumentSettings and a SimulationModel.
 * next() splits the text into words and records where each word starts. The typed readers take the
 * next word and parse it through DocumentValues. On failure they call fail(), which stores the
 * message and position and returns false, so the steps chain with && and the first failure stops
 * the read. Values inside a block are positional; between blocks the loops skip words they do not
 * recognise, and running out of text inside a loop ends that block.
 */
#include "LegacyReader.h"

#include "DocumentSettings.h"
#include "DocumentValues.h"
#include "SimulationModel.h"

#include <QCoreApplication>

#include <algorithm>

using namespace DocumentValues;

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("LegacyReader", text);
}

/// A word as an error message shows it: a long one cut short, so that a
/// broken file cannot blow up the message.
QString shown(const QString& word)
{
    constexpr qsizetype longest = 40;
    // Example: a 50-character word is shown as its first 40 characters followed by "...".
    return word.size() <= longest ? word : word.left(longest) + QStringLiteral("...");
}

/// How many records of a list a file may fill: its capacity, but never more
/// than the records there are.
int recordLimit(int capacity, size_t records)
{
    // Example: a capacity of 10 with 4 records gives 4, and a negative capacity gives 0.
    return std::clamp(capacity, 0, static_cast<int>(records));
}

} // namespace

LegacyReader::LegacyReader(QString text) : text_(std::move(text)) {}

bool LegacyReader::next(QString& word)
{
    // Only '\n' starts a new line; a '\r' counts as a column like any other blank.
    while (position_ < text_.size() && text_[position_].isSpace()) {
        if (text_[position_] == u'\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++position_;
    }
    // The position is taken before the word, so an error raised after reading a word points at its
    // first character. At the end of the text it points past the last blank.
    wordLine_ = line_;
    wordColumn_ = column_;
    const qsizetype start = position_;
    while (position_ < text_.size() && !text_[position_].isSpace())
        ++position_;
    // Columns count UTF-16 code units, not characters.
    column_ += position_ - start;
    word = text_.mid(start, position_ - start);
    // An empty word happens only when the text is used up.
    return !word.isEmpty();
}

bool LegacyReader::fail(const QString& reason)
{
    error_ = reason;
    errorLine_ = wordLine_;
    errorColumn_ = wordColumn_;
    return false;
}

bool LegacyReader::expectValue(QString& word, const char* kind)
{
    if (next(word))
        return true;
    // kind arrives untranslated, marked by the callers with QT_TRANSLATE_NOOP, and is translated
    // here only when the message is built.
    return fail(tr("The file ends where %1 was expected").arg(tr(kind)));
}

bool LegacyReader::integer(int& destination)
{
    QString w;
    if (!expectValue(w, QT_TRANSLATE_NOOP("LegacyReader", "an integer")))
        return false;
    // fail returns false, so the || yields false with the message stored. The destination changes
    // only when readInt succeeds.
    return readInt(w, destination) || fail(tr("\"%1\" is not an integer").arg(shown(w)));
}

bool LegacyReader::unsignedInt(quint32& destination)
{
    QString w;
    if (!expectValue(w, QT_TRANSLATE_NOOP("LegacyReader", "an unsigned integer")))
        return false;
    return readUInt(w, destination) || fail(tr("\"%1\" is not an unsigned integer").arg(shown(w)));
}

bool LegacyReader::real(double& destination)
{
    QString w;
    if (!expectValue(w, QT_TRANSLATE_NOOP("LegacyReader", "a number")))
        return false;
    return readDouble(w, destination) || fail(tr("\"%1\" is not a number").arg(shown(w)));
}

bool LegacyReader::flag(bool& destination)
{
    int value = 0;
    if (!integer(value))
        return false;
    // Only the integer 1 gives true; 0, 2 or -1 give false, and a word such as "true" fails as not
    // an integer.
    destination = value == 1;
    return true;
}

bool LegacyReader::word(QString& destination)
{
    return expectValue(destination, QT_TRANSLATE_NOOP("LegacyReader", "a word"));
}

bool LegacyReader::word(std::string& destination)
{
    QString w;
    if (!word(w))
        return false;
    // toStdString encodes the word as UTF-8.
    destination = w.toStdString();
    return true;
}

bool LegacyReader::closing(const char* tag)
{
    QString w;
    if (!next(w))
        return fail(tr("The file ends where \"%1\" was expected").arg(QLatin1String(tag)));
    // The match is exact, so a missing value shows up here as the next word standing where the
    // closing tag should be.
    if (w != QLatin1String(tag))
        return fail(tr("\"%1\" was expected but \"%2\" was found").arg(QLatin1String(tag), shown(w)));
    return true;
}

bool LegacyReader::readSettings(DocumentSettings& s)
{
    // Fourteen values in this fixed order follow <netz>. Reordering these calls would read every
    // later value into the wrong field.
    return integer(s.net.resolution) && real(s.view.perspective) && flag(s.view.allframes)
        && real(s.view.angle.x) && real(s.view.angle.y) && real(s.view.angle.z)
        && real(s.view.magnification) && integer(s.net.color.gradient)
        && real(s.net.color.gradientdepth) && integer(s.net.color.hsv)
        && unsignedInt(s.net.color.value) && unsignedInt(s.view.background.color)
        && integer(s.view.lines.format) && integer(s.view.lines.thickness)
        && closing("</netz>");
}

bool LegacyReader::readPhysics(SimulationModel& m)
{
    return integer(m.shape) && flag(m.waveActive) && flag(m.dispersionActive)
        && flag(m.damping1Active) && flag(m.damping3Active) && real(m.wave)
        && real(m.dispersion) && real(m.damping1) && real(m.damping3) && real(m.sizeX)
        && real(m.sizeY) && real(m.radius) && closing("</physics>");
}

bool LegacyReader::readAlgorithm(SimulationModel& m)
{
    return integer(m.maxHarmonics) && integer(m.harmonicsChoice) && integer(m.maxOrderX)
        && integer(m.maxOrderY) && real(m.cutoffFrequency) && real(m.sampleRate)
        && integer(m.downsample) && real(m.amplification) && closing("</algorithm>");
}

bool LegacyReader::readBoundary(SimulationModel& m)
{
    return real(m.reflectionLeft) && real(m.reflectionRight) && real(m.reflectionTop)
        && real(m.reflectionBottom) && real(m.adjust) && closing("</boundary>");
}

bool LegacyReader::readExcitations(SimulationModel& m)
{
    // The count restarts at zero for each excitations block, so records fill from the first one
    // again.
    m.excitationCount = 0;
    QString w;
    while (next(w)) {
        if (w == u"</excitations>")
            return true;
        if (w == u"<general>") {
            // The second integer of <general> is read and discarded; the count comes from the
            // blocks actually read.
            int unused = 0;
            if (!(integer(m.excitationCapacity) && integer(unused) && closing("</general>")))
                return false;
        } else if (w == u"<erregung>") {
            // The limit is taken for each block from the capacity read so far, so a <general>
            // placed after the blocks does not apply to them. With a capacity of 2, the third
            // <erregung> fails with "More than 2 excitation blocks".
            const int limit = recordLimit(m.excitationCapacity, m.excitations.size());
            if (m.excitationCount >= limit)
                return fail(tr("More than %1 excitation blocks").arg(limit));
            // The record is filled in place. On failure the count is not advanced, but fields
            // already read stay in the record.
            if (readExcitation(m.excitations[static_cast<size_t>(m.excitationCount)]) != 0)
                return false;
            ++m.excitationCount;
        }
    }
    return true;
}

bool LegacyReader::readOutputs(SimulationModel& m)
{
    m.outputCount = 0;
    QString w;
    while (next(w)) {
        if (w == u"</outputs>")
            return true;
        if (w == u"<general>") {
            int unused = 0;
            if (!(integer(m.outputCapacity) && integer(unused) && closing("</general>")))
                return false;
        } else if (w == u"<output>") {
            const int limit = recordLimit(m.outputCapacity, m.outputs.size());
            if (m.outputCount >= limit)
                return fail(tr("More than %1 output blocks").arg(limit));
            OutputPoint& output = m.outputs[static_cast<size_t>(m.outputCount)];
            // The record is given the limit and the start of the output array before its fields
            // are read.
            output.setOutputTable(limit, m.outputs.data());
            if (readOutput(output) != 0)
                return false;
            ++m.outputCount;
        }
    }
    return true;
}

int LegacyReader::readExcitation(Excitation& e)
{
    QString w;
    while (next(w)) {
        bool ok = true;
        // Sections may come in any order and may repeat; other words are skipped.
        if (w == u"</erregung>")
            return 0;
        if (w == u"<general>")
            ok = flag(e.point) && flag(e.circ) && flag(e.area) && flag(e.initial) && flag(e.impulse)
                && flag(e.generator) && flag(e.file) && real(e.circRadius) && integer(e.circType)
                && closing("</general>");
        else if (w == u"<impuls>")
            ok = integer(e.impulseForm) && integer(e.impulseLength) && integer(e.impulseDelay)
                && real(e.impulseAmplitude) && flag(e.normalize) && flag(e.trainActive)
                && integer(e.trainLength) && closing("</impuls>");
        else if (w == u"<funktion>")
            ok = word(e.fileName) && integer(e.channel) && integer(e.samplePeriodType)
                && real(e.filePeriod) && real(e.fileAmplification) && closing("</funktion>");
        else if (w == u"<generator>")
            ok = integer(e.generatorForm) && real(e.frequency) && real(e.generatorAmplitude)
                && real(e.generatorPhase) && real(e.generatorDelay) && closing("</generator>");
        else if (w == u"<punkt>")
            ok = real(e.x) && real(e.y) && real(e.radius) && real(e.phase) && closing("</punkt>");
        if (!ok)
            return -1;
    }
    return 0;
}

int LegacyReader::readOutput(OutputPoint& o)
{
    QString w;
    while (next(w)) {
        bool ok = true;
        if (w == u"</output>")
            return 0;
        if (w == u"<parameters>") {
            ok = integer(o.normalize) && integer(o.physics) && integer(o.destination) && real(o.x)
                && real(o.y) && real(o.radius) && real(o.phase) && closing("</parameters>");
        } else if (w == u"<destination>") {
            QString list;
            ok = word(o.fileName) && integer(o.format) && integer(o.output)
                && integer(o.channelCount) && word(list);
            if (ok) {
                // The count is clamped to 0..kMaxChannelEntries before readChannelList reads that
                // many entries. The closing tag is checked only after the list is stored.
                o.channelCount = std::clamp(o.channelCount, 0, kMaxChannelEntries);
                readChannelList(list, o);
                ok = closing("</destination>");
            }
        }
        if (!ok)
            return -1;
    }
    return 0;
}

int LegacyReader::readModel(SimulationModel& m)
{
    QString w;
    while (next(w)) {
        bool ok = true;
        if (w == u"</mero3K>")
            return 0;
        // A repeated section reads into the same fields again, so the later one wins.
        if (w == u"<physics>")
            ok = readPhysics(m);
        else if (w == u"<excitations>")
            ok = readExcitations(m);
        else if (w == u"<outputs>")
            ok = readOutputs(m);
        else if (w == u"<algorithm>")
            ok = readAlgorithm(m);
        else if (w == u"<boundary>")
            ok = readBoundary(m);
        if (!ok)
            return -1;
    }
    return 0;
}

bool LegacyReader::readDocument(DocumentSettings& settings, SimulationModel& model)
{
    // The error fields are cleared here and are set again only through fail.
    error_.clear();
    errorLine_ = errorColumn_ = 0;
    QString w;
    bool found = false;
    while (next(w)) {
        // The model and the settings may each appear, in either order, and one of them is enough.
        if (w == u"<mero3K>") {
            found = true;
            if (readModel(model) != 0)
                return false;
        } else if (w == u"<netz>") {
            found = true;
            if (!readSettings(settings))
                return false;
        }
    }
    // Words without a block are no model; taken for one, they would stand
    // in for the default model without a word.
    if (!found) {
        fail(tr("The file holds neither a model (\"<mero3K>\") nor settings (\"<netz>\") of the older text format"));
        // No word position fits a complaint about the whole file, so line and column go back to 0.
        errorLine_ = errorColumn_ = 0;
        return false;
    }
    // Counts from blocks are already within their limits, but capacities are taken as written.
    // This brings them down to the records there are: a capacity of 500 with 64 records becomes
    // 64.
    holdCountsToRecords(model);
    return true;
}
