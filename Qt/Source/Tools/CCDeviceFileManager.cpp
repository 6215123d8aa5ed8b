#include "CCDeviceFileManager.h"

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

CCDeviceFileManager::CCDeviceFileManager() : file(new QFile())
{
}

CCDeviceFileManager::~CCDeviceFileManager()
{
    close();
    delete file;
}

bool CCDeviceFileManager::open(const char *path)
{
    close();
    file->setFileName(QString::fromUtf8(path));
    if (QFileInfo(file->fileName()).isDir() || !file->open(QIODevice::ReadOnly))
    {
        return false;
    }
    isOpen = true;
    file->seek(0);
    const qint64 bytes = file->size();
    // The engine's sizes are ints; anything larger cannot be held and is treated as unreadable.
    if (bytes > 0x7ffffffe)
    {
        close();
        return false;
    }
    fileSize = static_cast<int>(bytes);
    position = 0;
    return true;
}

int CCDeviceFileManager::read(char *destination, int count)
{
    const qint64 arrived = file->read(destination, count);
    CCAssert(arrived == count, "../Source/Tools/CCDeviceFileManager.cpp", 56);
    position += static_cast<int>(arrived);
    if (arrived == 0)
    {
        printf("File::Read(...) : WARNING! Error reading. Code %i\n", 0);
    }
    return static_cast<int>(arrived);
}

void CCDeviceFileManager::seek(int offset)
{
    file->seek(offset);
    position = offset;
}

void CCDeviceFileManager::seekRelative(int offset)
{
    position += offset;
    file->seek(position);
}

void CCDeviceFileManager::close()
{
    if (isOpen)
    {
        file->close();
        isOpen = false;
    }
    fileSize = 0;
    position = 0;
}

void CCDeviceFileManager::ApplicationDirectory(CCText &directory)
{
    const QByteArray path = QCoreApplication::applicationDirPath().toUtf8();
    directory = path.constData();
}

bool CCDeviceFileManager::SaveFile(const char *path, const char *bytes, int length)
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

bool CCDeviceFileManager::Exists(const char *path)
{
    return QFileInfo::exists(QString::fromUtf8(path));
}

bool CCDeviceFileManager::Remove(const char *path)
{
    return QFile::remove(QString::fromUtf8(path));
}

bool CCDeviceFileManager::MakeFolder(const char *path)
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

bool CCDeviceFileManager::IsFolder(const char *path)
{
    return QFileInfo(QString::fromUtf8(path)).isDir();
}

bool CCDeviceFileManager::IsWritableFolder(const char *path)
{
    return IsFolder(path) && access(path, W_OK | X_OK) == 0;
}

void CCDeviceFileManager::UserFolders(CCText &cache, CCText &config)
{
    cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toUtf8().constData();
    config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toUtf8().constData();
}
