#pragma once

struct DocumentSettings;
class Excitation;
class OutputPoint;
class QTextStream;
class SimulationModel;

// The writers of the document file. Each writes whole lines: tabs for the
// depth, one element per line, line feeds only. They only read the records.

/// The whole file: the settings sections around the model section.
void writeDocument(QTextStream& out, const DocumentSettings& settings, const SimulationModel& model);
/// From `<model>` to the empty line after `</model>`.
void writeModel(QTextStream& out, const SimulationModel& model);
/// The elements of one excitation block at depths 2 to 4, without the
/// enclosing tags and without `number`.
void writeExcitation(QTextStream& out, const Excitation& excitation);
/// The elements of one output block at depths 2 to 4, without the enclosing
/// tags and without `number`.
void writeOutput(QTextStream& out, const OutputPoint& output);
