/*
 * Copies one group of an INI file into two parallel lists, a key and its value at the same index.
 * Entries are appended to what the lists already hold, and nothing is added when false is
 * returned.
 */
#include "CCDeviceSettings.h"

#include <QFileInfo>
#include <QSettings>

#include <stdio.h>

bool CCDeviceSettings::ReadGroup(const char *path, const char *group, CCList<CCText *> &keys, CCList<CCText *> &values)
{
    const QString file = QString::fromUtf8(path);
    // QSettings reports no error for a missing file, so its absence is tested here, without a
    // message.
    if (!QFileInfo(file).isFile())
    {
        return false;
    }
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
    {
        printf("Settings: %s could not be read\n", path);
        return false;
    }
    ini.beginGroup(QString::fromUtf8(group));
    for (const QString &key : ini.childKeys())
    {
        const QVariant value = ini.value(key);
        // A value with a comma reads as a list; the scope is such a value.
        const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(',') : value.toString();
        keys.add(new CCText(key.toUtf8().constData()));
        values.add(new CCText(text.toUtf8().constData()));
    }
    ini.endGroup();
    return true;
}
