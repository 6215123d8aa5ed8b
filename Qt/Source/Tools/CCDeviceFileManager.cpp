#include "CCDeviceFileManager.h"

#include "Tools/CCDeviceSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

int CCDeviceFileManager::readFile(const char *path, CCData &data)
{
    QFile file(QString::fromUtf8(path));
    if (QFileInfo(file.fileName()).isDir() || !file.open(QIODevice::ReadOnly))
    {
        return -1;
    }
    const qint64 bytes = file.size();
    // The engine's sizes are ints; anything larger cannot be held and is treated as unreadable.
    if (bytes > 0x7ffffffe)
    {
        return -1;
    }
    const int size = static_cast<int>(bytes);
    data.setSize(size);
    const qint64 arrived = file.read(data.buffer, size);
    // A fixed name and position, the ones the program has always reported, not this line.
    CCAssert(arrived == size, "../Source/Tools/CCDeviceFileManager.cpp", 56);
    if (arrived == 0)
    {
        printf("File::Read(...) : WARNING! Error reading. Code %i\n", 0);
    }
    data.buffer[size] = 0;
    return size;
}

bool CCDeviceFileManager::readSettingsGroup(const char *path, const char *group, CCList<CCText *> &keys,
                                            CCList<CCText *> &values)
{
    return CCDeviceSettings::ReadGroup(path, group, keys, values);
}

void CCDeviceFileManager::applicationDirectory(CCText &directory)
{
    const QByteArray path = QCoreApplication::applicationDirPath().toUtf8();
    directory = path.constData();
}

bool CCDeviceFileManager::saveFile(const char *path, const char *bytes, int length)
{
    // Written beside the target and renamed over it only once every byte has been taken, so a
    // full disk or a folder that cannot be written leaves the old file as it was. Every write is
    // checked here: QSaveFile reports success on a full file system after replacing the file
    // with an empty one. mkstemp makes the file owner-only, as cached replies, pictures and the
    // remembered login are the user's own.
    std::string temporary = std::string(path) + ".XXXXXX";
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0)
    {
        return false;
    }
    bool written = true;
    for (int done = 0; done < length;)
    {
        const ssize_t wrote = ::write(descriptor, bytes + done, static_cast<size_t>(length - done));
        if (wrote < 0 && errno == EINTR)
        {
            continue;
        }
        if (wrote <= 0)
        {
            written = false;
            break;
        }
        done += static_cast<int>(wrote);
    }
    written = ::close(descriptor) == 0 && written;
    if (!written || rename(temporary.c_str(), path) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool CCDeviceFileManager::exists(const char *path)
{
    return QFileInfo::exists(QString::fromUtf8(path));
}

bool CCDeviceFileManager::remove(const char *path)
{
    return QFile::remove(QString::fromUtf8(path));
}

bool CCDeviceFileManager::makeFolder(const char *path)
{
    const QString folder = QString::fromUtf8(path);
    if (QFileInfo(folder).isDir())
    {
        return true;
    }
    if (!QDir().mkpath(folder))
    {
        return false;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

bool CCDeviceFileManager::isFolder(const char *path)
{
    return QFileInfo(QString::fromUtf8(path)).isDir();
}

bool CCDeviceFileManager::isWritableFolder(const char *path)
{
    return isFolder(path) && access(path, W_OK | X_OK) == 0;
}

void CCDeviceFileManager::userFolders(CCText &cache, CCText &config)
{
    cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toUtf8().constData();
    config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toUtf8().constData();
}
