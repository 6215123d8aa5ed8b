// The helpers every test binary shares (see TestSupport.h).
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

// Creates and removes the folders tests work in, sets up a runnable program inside one, and waits
// on conditions while Qt events are handled. ProgramRoot builds on ScratchFolder, so its copy and
// links disappear with the folder.
ScratchFolder::ScratchFolder()
{
    QTemporaryDir temporary(QDir::tempPath() + "/glimmerbox-test-XXXXXX");
    // Otherwise the folder would be deleted at the end of this constructor; the destructor removes
    // it instead.
    temporary.setAutoRemove(false);
    folder = temporary.path();
}

ScratchFolder::~ScratchFolder()
{
    // The path is empty if the folder could not be created, and QDir would take an empty path as
    // the current directory and delete that.
    if (!folder.isEmpty())
    {
        QDir(folder).removeRecursively();
    }
}

QString ScratchFolder::file(const QString &relative) const
{
    const QString path = folder + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    return path;
}

bool ScratchFolder::write(const QString &relative, const QByteArray &bytes) const
{
    QFile out(file(relative));
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

QByteArray ScratchFolder::read(const QString &relative) const
{
    QFile in(folder + "/" + relative);
    // A missing file and an empty one both give an empty array.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

ProgramRoot::ProgramRoot()
{
    QFile::copy(GLIMMERBOX_BINARY, binary());
    QFile::setPermissions(binary(), QFile::permissions(GLIMMERBOX_BINARY));
    QFile::link(QString(GLIMMERBOX_BUILD_DIR) + "/Resources", root() + "/Resources");
    QFile::link(GLIMMERBOX_LOGIN_MODULE_FILE, loginModule());
}

QString ProgramRoot::loginModule() const
{
    return root() + "/" + QFileInfo(GLIMMERBOX_LOGIN_MODULE_FILE).fileName();
}

QString ProgramRoot::binary() const
{
    return root() + "/glimmerbox";
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition())
    {
        if (timer.elapsed() > timeoutMs)
        {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
