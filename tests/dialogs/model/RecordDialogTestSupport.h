#pragma once

// What the excitation and output dialog tests share: the document bytes a
// model gives, reading a document file, and typing and choosing the way a
// user does.

#include "DocumentReader.h"
#include "DocumentSettings.h"
#include "DocumentWriter.h"
#include "SimulationModel.h"

#include <QBuffer>
#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>

/// The bytes a save of the model (with default settings) writes.
inline QByteArray documentBytes(const SimulationModel& model)
{
    QByteArray bytes;
    {
        QTextStream out(&bytes, QIODevice::WriteOnly);
        writeDocument(out, DocumentSettings{}, model);
    }
    return bytes;
}

/// Reads document bytes into `model` as opening a file does.
inline bool readDocumentBytes(const QByteArray& bytes, SimulationModel& model)
{
    DocumentSettings settings;
    DocumentReader reader(settings, model);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return reader.parse(buffer);
}

inline QString examplePath(const QString& name)
{
    return QStringLiteral(MERO3K_SOURCE_DIR "/examples/") + name;
}

inline bool readExample(const QString& name, SimulationModel& model)
{
    QFile file(examplePath(name));
    return file.open(QIODevice::ReadOnly) && readDocumentBytes(file.readAll(), model);
}

/// Replaces the field's text by typing, key by key.
inline void typeInto(QLineEdit* field, const QString& text)
{
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

/// Chooses an entry the way the popup list does: it becomes current and is reported as activated.
inline void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

/// Chooses the entry with this text.
inline bool chooseText(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    if (index < 0)
        return false;
    choose(box, index);
    return true;
}

inline QStringList entries(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}
