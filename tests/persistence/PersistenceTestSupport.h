#pragma once

#include "DocumentSettings.h"
#include "DocumentWriter.h"
#include "SimulationModel.h"

#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTextStream>

#include <cstdlib>
#include <string>

/// The bytes the writer produces for these settings and this model.
inline QByteArray documentBytes(const DocumentSettings& settings, const SimulationModel& model)
{
    QByteArray bytes;
    {
        QTextStream out(&bytes, QIODevice::WriteOnly);
        writeDocument(out, settings, model);
    }
    return bytes;
}

inline QByteArray fileBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray fileBytes(const std::string& name)
{
    return fileBytes(QString::fromStdString(name));
}

inline void writeBytes(const std::string& name, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

inline QString sourcePath(const char* relative)
{
    return QStringLiteral(MERO3K_SOURCE_DIR "/") + QLatin1String(relative);
}

inline bool xmllintAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty();
}

/// Runs xmllint over a file; empty when it is well-formed, else its complaint.
inline std::string xmllintComplaint(const std::string& file)
{
    TemporaryDirectory dir;
    const std::string log = dir.file("xmllint.log");
    const std::string command = "xmllint --noout '" + file + "' 2>'" + log + "'";
    if (std::system(command.c_str()) == 0)
        return {};
    const QByteArray text = fileBytes(log);
    return text.isEmpty() ? std::string("xmllint failed") : text.toStdString();
}
