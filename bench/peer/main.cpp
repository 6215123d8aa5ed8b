// glimmerbox-peer [--photos] ROOT REPORT: the friends list of a Glimmerbox root folder's cache,
// shown by a plain Qt Quick GridView, for the benchmark to hold the program against; with
// --photos the first friend's tagged photos instead, in a grid and a full view. It reads the
// same cached replies and pictures, and writes REPORT in the program's report format: a start
// line, one line per frame, a CPU sample (with the pictures' bytes) four times a second, and an
// end line.
#include "BenchClock.h"

#include <QAbstractListModel>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
struct Friend
{
    QString id;
    QByteArray name;
    QByteArray lastName;
    QString picture;
};

// A saved reply: the body and one zero byte after it.
QByteArray cachedBody(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        return QByteArray();
    }
    QByteArray body = file.readAll();
    if (body.endsWith('\0'))
    {
        body.chop(1);
    }
    return body;
}

// The cache's name for an id: plain characters as they are, anything else escaped.
QString escaped(const QString &id)
{
    static const char hex[] = "0123456789ABCDEF";
    QString name;
    for (unsigned char c : id.toUtf8())
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (plain)
        {
            name += QLatin1Char(static_cast<char>(c));
        }
        else
        {
            name += QLatin1Char('%');
            name += QLatin1Char(hex[c >> 4]);
            name += QLatin1Char(hex[c & 15]);
        }
    }
    return name;
}

Friend person(const QString &root, const QJsonObject &object)
{
    Friend entry;
    entry.id = object.value(QStringLiteral("id")).toString();
    entry.name = object.value(QStringLiteral("name")).toString().toUtf8();
    entry.lastName = entry.name.mid(entry.name.lastIndexOf(' ') + 1);
    const QString file = root + QStringLiteral("/cache/photos/") + escaped(entry.id) + QStringLiteral(".jpg");
    if (QFile::exists(file))
    {
        entry.picture = QUrl::fromLocalFile(file).toString();
    }
    return entry;
}

// The user first, then the friends in the program's order: last name, then name, byte by byte.
std::vector<Friend> loadFriends(const QString &root)
{
    std::vector<Friend> list;
    const QJsonObject me = QJsonDocument::fromJson(cachedBody(root + QStringLiteral("/cache/api/me.txt"))).object();
    if (!me.isEmpty())
    {
        list.push_back(person(root, me));
    }
    std::vector<Friend> friends;
    const QJsonArray data = QJsonDocument::fromJson(cachedBody(root + QStringLiteral("/cache/api/me.friends.txt")))
                                .object()
                                .value(QStringLiteral("data"))
                                .toArray();
    for (const QJsonValue &value : data)
    {
        friends.push_back(person(root, value.toObject()));
    }
    std::stable_sort(friends.begin(), friends.end(),
                     [](const Friend &a, const Friend &b)
                     {
                         const int byLast = strcmp(a.lastName.constData(), b.lastName.constData());
                         return byLast != 0 ? byLast < 0 : strcmp(a.name.constData(), b.name.constData()) < 0;
                     });
    list.insert(list.end(), friends.begin(), friends.end());
    return list;
}

// A photo of the tagged list: its thumbnail and its full-size picture.
struct Photo
{
    QString thumbnail;
    QString picture;
};

// The cache file the client keeps the page at a "next" address in: what follows the service's
// domain, without the token, with / ? & = made dots.
QString pageFile(const QString &root, const QString &domain, const QString &next)
{
    QString key = next.mid(next.indexOf(domain + '/') + domain.size() + 1);
    const qsizetype token = key.indexOf(QStringLiteral("access_token="));
    if (token >= 0)
    {
        const qsizetype end = key.indexOf('&', token);
        key = key.left(token) + (end >= 0 ? key.mid(end + 1) : QString());
    }
    for (QChar &c : key)
    {
        if (c == '/' || c == '?' || c == '&' || c == '=')
        {
            c = '.';
        }
    }
    return root + QStringLiteral("/cache/api/") + escaped(key) + QStringLiteral(".txt");
}

// The first friend's tagged photos, every page of them, in the order the program shows them.
std::vector<Photo> loadPhotos(const QString &root)
{
    std::vector<Photo> photos;
    const QJsonArray friends = QJsonDocument::fromJson(cachedBody(root + QStringLiteral("/cache/api/me.friends.txt")))
                                   .object()
                                   .value(QStringLiteral("data"))
                                   .toArray();
    if (friends.isEmpty())
    {
        return photos;
    }
    const QString domain =
        QSettings(root + QStringLiteral("/settings.ini"), QSettings::IniFormat).value(QStringLiteral("service/serviceDomain")).toString();
    QString page = root + QStringLiteral("/cache/api/") + escaped(friends.first().toObject().value(QStringLiteral("id")).toString()) +
                   QStringLiteral(".photos.12.txt");
    for (int pages = 0; pages < 100 && !page.isEmpty(); ++pages)
    {
        const QJsonObject reply = QJsonDocument::fromJson(cachedBody(page)).object();
        for (const QJsonValue &entry : reply.value(QStringLiteral("data")).toArray())
        {
            const QString file = root + QStringLiteral("/cache/photos/") + escaped(entry.toObject().value(QStringLiteral("id")).toString());
            photos.push_back({QUrl::fromLocalFile(file + QStringLiteral("_thumb.jpg")).toString(),
                              QUrl::fromLocalFile(file + QStringLiteral(".jpg")).toString()});
        }
        const QString next = reply.value(QStringLiteral("paging")).toObject().value(QStringLiteral("next")).toString();
        page = next.isEmpty() || domain.isEmpty() ? QString() : pageFile(root, domain, next);
    }
    return photos;
}

class PhotosModel : public QAbstractListModel
{
public:
    enum Role
    {
        ThumbnailRole = Qt::UserRole + 1,
        PictureRole
    };
    explicit PhotosModel(std::vector<Photo> photos) : photos(std::move(photos)) {}

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(photos.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= static_cast<int>(photos.size()))
        {
            return QVariant();
        }
        const Photo &photo = photos[static_cast<size_t>(index.row())];
        return role == ThumbnailRole ? photo.thumbnail : photo.picture;
    }
    QHash<int, QByteArray> roleNames() const override { return {{ThumbnailRole, "thumbnail"}, {PictureRole, "picture"}}; }

private:
    std::vector<Photo> photos;
};

// Events the scene reports, written with the next frame: the first frame that shows them.
class Marks : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void mark(const QString &name) { pending << name; }
    QStringList pending;
};

class FriendsModel : public QAbstractListModel
{
public:
    enum Role
    {
        NameRole = Qt::UserRole + 1,
        PictureRole
    };
    explicit FriendsModel(std::vector<Friend> people) : people(std::move(people)) {}

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(people.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= static_cast<int>(people.size()))
        {
            return QVariant();
        }
        const Friend &entry = people[static_cast<size_t>(index.row())];
        return role == NameRole ? QVariant(QString::fromUtf8(entry.name)) : QVariant(entry.picture);
    }
    QHash<int, QByteArray> roleNames() const override { return {{NameRole, "name"}, {PictureRole, "picture"}}; }

private:
    std::vector<Friend> people;
};

// Bytes of the pictures the scene holds decoded: every loaded image at four bytes a pixel. Qt
// keeps them in texture atlases of its own size, so this is the least it can be using.
qint64 pictureBytes(QQuickItem *item)
{
    qint64 total = 0;
    if (item->inherits("QQuickImage") && item->property("status").toInt() == 1)
    {
        // The picture as loaded (a source size asked for is only an upper bound).
        total += static_cast<qint64>(item->implicitWidth()) * static_cast<qint64>(item->implicitHeight()) * 4;
    }
    for (QQuickItem *child : item->childItems())
    {
        total += pictureBytes(child);
    }
    return total;
}

// The work of a frame: what the GUI thread did since the previous frame's buffer swap (input,
// animation, layout and delegates, synchronising and recording the scene) up to this frame's
// swap, which the program's figure leaves out too. Counted in the thread's CPU time: with the
// work spread over timers, posted events and window-system events, no single call brackets it.
class FrameMeter : public QObject
{
public:
    FrameMeter(QQuickView &view, FILE *report, Marks &marks) : view(view), report(report), marks(marks)
    {
        connect(&view, &QQuickWindow::afterRendering, this, [this] { renderedCPU = threadCPU(); },
                Qt::DirectConnection);
        connect(&view, &QQuickWindow::frameSwapped, this, [this] { frameSwapped(); }, Qt::DirectConnection);
        connect(&sampler, &QTimer::timeout, this, [this] { sample(); });
        sampler.start(250);
    }

    void finish()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        QQuickItem *root = view.rootObject();
        fprintf(report, "{\"event\":\"end\",\"t\":%.6f,\"cpu\":%.6f,\"frames\":%ld,\"peakRSS\":%lld,\"textures\":%lld}\n",
                benchclock::monotonic(), benchclock::processCPU(), frames,
                static_cast<long long>(usage.ru_maxrss) * 1024,
                static_cast<long long>(root != nullptr ? pictureBytes(root) : 0));
        fflush(report);
    }

private:
    static double threadCPU() { return benchclock::seconds(CLOCK_THREAD_CPUTIME_ID); }

    void frameSwapped()
    {
        const double now = benchclock::monotonic();
        const double cpu = threadCPU();
        const double work = renderedCPU >= swappedCPU ? renderedCPU - swappedCPU : cpu - swappedCPU;
        swappedCPU = cpu;
        frames++;
        fprintf(report, "{\"frame\":%ld,\"t\":%.6f,\"work\":%.6f,\"cpu\":%.6f", frames, now, work,
                benchclock::processCPU());
        // Every friend is in the model before the first frame; the view makes their cells as
        // they scroll into sight.
        if (frames == 1)
        {
            marks.pending.prepend(QStringLiteral("friendsShown"));
        }
        if (!marks.pending.isEmpty())
        {
            fputs(",\"marks\":[", report);
            for (qsizetype i = 0; i < marks.pending.size(); ++i)
            {
                fprintf(report, "%s\"%s\"", i > 0 ? "," : "", marks.pending[i].toUtf8().constData());
            }
            fputc(']', report);
            marks.pending.clear();
        }
        fputs("}\n", report);
        if (now - lastFlush >= 1.0)
        {
            fflush(report);
            lastFlush = now;
        }
    }
    void sample()
    {
        QQuickItem *root = view.rootObject();
        fprintf(report, "{\"sample\":true,\"t\":%.6f,\"cpu\":%.6f,\"textures\":%lld}\n", benchclock::monotonic(),
                benchclock::processCPU(), static_cast<long long>(root != nullptr ? pictureBytes(root) : 0));
    }

    QQuickView &view;
    FILE *report;
    Marks &marks;
    QTimer sampler;
    long frames = 0;
    double swappedCPU = threadCPU();
    double renderedCPU = -1.0;
    double lastFlush = 0.0;
};
} // namespace

int main(int argc, char **argv)
{
    // One thread draws, as in the program, so that a frame's work is measured on one thread.
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication application(argc, argv);
    const bool photos = argc == 4 && strcmp(argv[1], "--photos") == 0;
    if (argc != 3 && !photos)
    {
        fprintf(stderr, "usage: glimmerbox-peer [--photos] ROOT REPORT\n");
        return 2;
    }
    const QString root = QDir(QString::fromLocal8Bit(argv[argc - 2])).absolutePath();
    FILE *report = fopen(argv[argc - 1], "w");
    if (report == nullptr)
    {
        fprintf(stderr, "glimmerbox-peer: cannot write %s\n", argv[argc - 1]);
        return 1;
    }
    fprintf(report, "{\"event\":\"start\",\"t\":%.6f,\"processStart\":%.6f,\"cpu\":%.6f,\"pid\":%ld}\n",
            benchclock::monotonic(), benchclock::processStart(), benchclock::processCPU(), static_cast<long>(getpid()));
    fflush(report);

    FriendsModel model(photos ? std::vector<Friend>() : loadFriends(root));
    PhotosModel photoModel(photos ? loadPhotos(root) : std::vector<Photo>());
    Marks marks;
    QQuickView view;
    view.setTitle(QStringLiteral("Glimmerbox peer"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.rootContext()->setContextProperty(QStringLiteral("friendsModel"), &model);
    view.rootContext()->setContextProperty(QStringLiteral("photosModel"), &photoModel);
    view.rootContext()->setContextProperty(QStringLiteral("meter"), &marks);
    FrameMeter meter(view, report, marks);
    view.setSource(QUrl(photos ? QStringLiteral("qrc:/Photos.qml") : QStringLiteral("qrc:/Peer.qml")));
    if (view.status() != QQuickView::Ready)
    {
        fprintf(stderr, "glimmerbox-peer: the view did not load\n");
        return 1;
    }
    // Placed like the program: 480 x 720, in the middle of the screen.
    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size(480, 720);
    const QRect area = screen != nullptr ? screen->geometry() : QRect(QPoint(), size);
    view.setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
    view.show();

    const int result = application.exec();
    meter.finish();
    fclose(report);
    return result;
}

#include "main.moc"
