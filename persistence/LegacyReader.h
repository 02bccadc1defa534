#pragma once

#include <QString>

#include <string>

struct DocumentSettings;
class Excitation;
class OutputPoint;
class SimulationModel;

/// Reads the older plain-text model format word by word. Tag words open
/// blocks; inside a block the values follow in a fixed order. Values go
/// straight into the destinations handed in, so the caller passes copies
/// when a failed read must leave nothing behind.
class LegacyReader {
public:
    explicit LegacyReader(QString text);

    /// The outer level: model blocks ("<mero3K>") and mesh and view settings
    /// blocks ("<netz>") until the end of the text; other words are skipped.
    /// A text without either block fails: it holds nothing to read.
    bool readDocument(DocumentSettings& settings, SimulationModel& model);

    /// After "<mero3K>": until "</mero3K>" or the end. 0 on success.
    int readModel(SimulationModel& model);
    /// After "<erregung>": until "</erregung>" or the end. 0 on success.
    int readExcitation(Excitation& excitation);
    /// After "<output>": until "</output>" or the end. 0 on success.
    int readOutput(OutputPoint& output);
    /// After "<netz>": fourteen values and "</netz>".
    bool readSettings(DocumentSettings& settings);

    const QString& errorString() const { return error_; }
    qint64 errorLine() const { return errorLine_; }
    qint64 errorColumn() const { return errorColumn_; }

private:
    /// The next word; false at the end of the text.
    bool next(QString& word);
    bool fail(const QString& reason);
    bool expectValue(QString& word, const char* kind);

    bool integer(int& destination);
    bool unsignedInt(quint32& destination);
    bool real(double& destination);
    /// An integer, 1 meaning true.
    bool flag(bool& destination);
    bool word(QString& destination);
    bool word(std::string& destination);
    bool closing(const char* tag);

    bool readPhysics(SimulationModel& model);
    bool readAlgorithm(SimulationModel& model);
    bool readBoundary(SimulationModel& model);
    bool readExcitations(SimulationModel& model);
    bool readOutputs(SimulationModel& model);

    QString text_;
    qsizetype position_ = 0;
    qint64 line_ = 1;
    qint64 column_ = 1;
    qint64 wordLine_ = 1;
    qint64 wordColumn_ = 1;
    QString error_;
    qint64 errorLine_ = 0;
    qint64 errorColumn_ = 0;
};
