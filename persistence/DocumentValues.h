#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

class OutputPoint;
class SimulationModel;
struct WallAbsorption;

/// The value forms of document files: how each is written and how its text
/// is read back. The readers leave the destination unchanged when the text
/// is not a value of the form, which is not an error.
namespace DocumentValues {

/// Entries a channel list may have; counts from files are held to it.
constexpr int kMaxChannelEntries = 150;

/// Six significant digits in the general form (exponent form below 1e-4 and
/// from 1e6 on), independent of the process locale.
QString formatReal(double value);
/// Element content with the characters XML reserves replaced by references,
/// and characters XML cannot carry at all left out.
QString escapeText(const QString& text);
/// The entries of `channels` up to the channel count, separated by commas;
/// the first entry always.
QString formatChannelList(const OutputPoint& output);

/// One number, or the six octave bands' numbers separated by spaces.
QString formatAbsorption(const WallAbsorption& absorption);

/// Exactly "true" or "1", "false" or "0".
bool readBool(QStringView text, bool& destination);
/// A signed decimal integer within 32 bits.
bool readInt(QStringView text, int& destination);
/// An unsigned decimal integer within 32 bits; a minus sign is refused.
bool readUInt(QStringView text, quint32& destination);
/// A finite decimal real in any usual notation.
bool readDouble(QStringView text, double& destination);
/// One finite real (the same α at every frequency) or six separated by
/// blanks (one per octave band); the range is not examined.
bool readAbsorption(QStringView text, WallAbsorption& destination);
/// "quadratic" 1, "circular" 2, "triangular" 3, otherwise an integer.
bool readRoomForm(QStringView text, int& destination);
/// Comma-separated entries into `channels`, as many as the channel count
/// asks for (at least one); a missing or empty field stores 0 and ends the
/// list, a field that is no integer stores 0.
void readChannelList(QStringView text, OutputPoint& output);

/// Capacities from a file held to the records the model has, counts to the
/// capacities, so that no count reaches past the records.
void holdCountsToRecords(SimulationModel& model);

} // namespace DocumentValues
