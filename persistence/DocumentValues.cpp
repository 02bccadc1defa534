/*
 * Converts single values between the model and document text. The format functions produce the
 * text of one element. The read functions parse one element's text and change their destination
 * only on success, so callers can chain them and keep defaults for unreadable values. Channel
 * lists and wall absorption are the composite forms, and holdCountsToRecords clamps a loaded
 * model's capacities and counts once reading is done.
 */
#include "DocumentValues.h"

#include "SimulationModel.h"
#include "WallAbsorption.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace DocumentValues {

QString formatReal(double value)
{
    // std::to_chars ignores the process locale, which QCoreApplication sets
    // from the environment; printf would write decimal commas under some.
    char buffer[64];
    // Precision 6 in general form behaves like %g: 0.1 gives "0.1", 1234567 gives "1.23457e+06"
    // and 0.00001 gives "1e-05".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::general, 6);
    // to_chars writes no terminator, so the length comes from result.ptr.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString escapeText(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '\r': escaped += QLatin1String("&#13;"); break; // parsers turn a raw CR into LF
        case '\t':
        case '\n': escaped += c; break;
        case 0xFFFE:
        case 0xFFFF: break;
        default:
            // Besides U+FFFE and U+FFFF, every control character below 0x20 except tab and LF is
            // dropped: "a<b\r" followed by a 0x01 character becomes "a&lt;b&#13;".
            if (c.unicode() >= 0x20)
                escaped += c;
            break;
        }
    }
    return escaped;
}

QString formatChannelList(const OutputPoint& output)
{
    // At least one entry is written even for a count of zero or below, and never more than
    // kMaxChannelEntries.
    const int entries = std::clamp(output.channelCount, 1, kMaxChannelEntries);
    QString list;
    for (int i = 0; i < entries; ++i) {
        if (i > 0)
            list += QLatin1Char(',');
        const auto index = static_cast<size_t>(i);
        // Entries past the end of channels are written as 0: a count of 3 with channels {4, 7}
        // gives "4,7,0".
        list += QString::number(index < output.channels.size() ? output.channels[index] : 0);
    }
    return list;
}

bool readBool(QStringView text, bool& destination)
{
    // The text is compared exactly, with no trimming or case folding, so " 1" and "True" are
    // refused.
    if (text == u"true" || text == u"1") {
        destination = true;
        return true;
    }
    if (text == u"false" || text == u"0") {
        destination = false;
        return true;
    }
    return false;
}

bool readInt(QStringView text, int& destination)
{
    bool ok = false;
    // toInt fails on text that is not a base-10 integer or that overflows int, and destination
    // then keeps its value.
    const int value = text.toInt(&ok, 10);
    if (ok)
        destination = value;
    return ok;
}

bool readUInt(QStringView text, quint32& destination)
{
    // A minus sign anywhere refuses the text before toUInt sees it.
    if (text.contains(u'-'))
        return false;
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    if (ok)
        destination = value;
    return ok;
}

bool readDouble(QStringView text, double& destination)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    destination = value;
    return true;
}

QString formatAbsorption(const WallAbsorption& absorption)
{
    // Uniform absorption is written as alpha[0] alone; banded absorption writes every element of
    // alpha, separated by single spaces.
    if (!absorption.banded)
        return formatReal(absorption.alpha[0]);
    QStringList bands;
    for (const double alpha : absorption.alpha)
        bands.append(formatReal(alpha));
    return bands.join(u' ');
}

bool readAbsorption(QStringView text, WallAbsorption& destination)
{
    // Any run of blanks, tabs or line breaks separates the bands.
    const QStringList values = text.toString().simplified().split(u' ', Qt::SkipEmptyParts);
    if (values.size() != 1 && values.size() != WallAbsorption::kBands)
        return false;
    // Parsing goes into a fresh record, so a bad value partway through leaves destination as it
    // was.
    WallAbsorption read;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!readDouble(values[i], read.alpha[static_cast<size_t>(i)]))
            return false;
    }
    // The number of values decides the form: " 0.3\n" simplifies to one value, so banded is false
    // and setUniform is called with 0.3.
    read.banded = values.size() == WallAbsorption::kBands;
    if (!read.banded)
        read.setUniform(read.alpha[0]);
    destination = read;
    return true;
}

bool readRoomForm(QStringView text, int& destination)
{
    // A name or any integer is accepted, so "2" and "circular" give the same result.
    if (text == u"quadratic")
        destination = 1;
    else if (text == u"circular")
        destination = 2;
    else if (text == u"triangular")
        destination = 3;
    else
        return readInt(text, destination);
    return true;
}

void readChannelList(QStringView text, OutputPoint& output)
{
    const QList<QStringView> fields = text.split(u',');
    // wanted caps the entries read. A count of zero or below still reads the first field, because
    // the break test comes after the store.
    const int wanted = std::min(output.channelCount, kMaxChannelEntries);
    for (int i = 0; i < kMaxChannelEntries; ++i) {
        const QStringView field = i < fields.size() ? fields[i].trimmed() : QStringView();
        const auto index = static_cast<size_t>(i);
        // channels grows with zeros as needed. Entries past the last one read keep their earlier
        // values.
        if (output.channels.size() <= index)
            output.channels.resize(index + 1, 0);
        int value = 0;
        output.channels[index] = !field.isEmpty() && readInt(field, value) ? value : 0;
        // With a count of 3, "4,x,9" stores 4, 0, 9, while "4,,9" stores 4 and 0 and stops.
        if (i + 1 >= wanted || field.isEmpty())
            break;
    }
}

void holdCountsToRecords(SimulationModel& model)
{
    // The capacity is clamped first and the count is then held to that clamped capacity: a
    // capacity of 200 and a count of 70 with 64 records become 64 and 64.
    model.excitationCapacity = std::clamp(model.excitationCapacity, 0, static_cast<int>(model.excitations.size()));
    model.excitationCount = std::clamp(model.excitationCount, 0, model.excitationCapacity);
    model.outputCapacity = std::clamp(model.outputCapacity, 0, static_cast<int>(model.outputs.size()));
    model.outputCount = std::clamp(model.outputCount, 0, model.outputCapacity);
}

} // namespace DocumentValues
