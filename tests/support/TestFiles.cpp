#include "TestFiles.h"

#include <QByteArrayList>
#include <QFile>

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray filledLines(const QString& path)
{
    QByteArrayList lines = readFile(path).split('\n');
    lines.removeAll(QByteArray());
    return lines.join('\n');
}
