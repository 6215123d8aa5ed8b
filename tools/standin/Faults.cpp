/*
 * Turns JSON descriptions into checked faults, picks the fault that applies to a request, and
 * rewrites a reply accordingly. A fault is parsed by fromJson, stored and numbered by
 * FaultList::add, and handed out by take, which also does the counting. applyFault then works on
 * the copy that take returned and touches only the reply's status, headers and body. Defaults are
 * filled in while parsing, so applyFault can use sizes as they stand.
 */
#include "Faults.h"

#include <QJsonArray>

namespace standin {

namespace {

// The one table for both directions: fromJson looks up a kind by its text and kindName looks up
// the text by its kind. A kind left out here could not be requested and would be reported with an
// empty name.
const QList<QPair<FaultKind, QString>> &kindNames()
{
    static const QList<QPair<FaultKind, QString>> names = {
        {FaultKind::Status, QStringLiteral("status")},
        {FaultKind::Garbage, QStringLiteral("garbage")},
        {FaultKind::Truncate, QStringLiteral("truncate")},
        {FaultKind::Empty, QStringLiteral("empty")},
        {FaultKind::ContentType, QStringLiteral("contentType")},
        {FaultKind::Large, QStringLiteral("large")},
        {FaultKind::Delay, QStringLiteral("delay")},
        {FaultKind::Stall, QStringLiteral("stall")},
        {FaultKind::Drop, QStringLiteral("drop")},
        {FaultKind::RedirectLoop, QStringLiteral("redirectLoop")},
        {FaultKind::Redirect, QStringLiteral("redirect")},
    };
    return names;
}

// Numbers may come as JSON numbers or, from a query string, as text.
std::optional<qint64> integerField(const QJsonObject &object, const QString &key, bool *bad)
{
    // An absent or null field gives no value and is not an error, so callers can apply their own
    // default. Text that is not an integer sets bad, and so does a value such as true, whose
    // toString() is empty. The flag is never cleared here, so one flag can collect the result of
    // several calls.
    QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isDouble())
        return qint64(value.toDouble());
    bool ok = false;
    qint64 number = value.toString().toLongLong(&ok);
    if (!ok)
        *bad = true;
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// The product is 52428800, which still fits in an int before it is widened.
constexpr qint64 DefaultLargeSize = 50 * 1024 * 1024;
constexpr qint64 DefaultGarbageSize = 2048;
constexpr int DefaultDelayMs = 2000;

} // namespace

QString Fault::kindName(FaultKind kind)
{
    for (const auto &entry : kindNames())
        if (entry.first == kind)
            return entry.second;
    return QString();
}

std::optional<Fault> Fault::fromJson(const QJsonObject &object, QString *error)
{
    Fault fault;
    fault.pattern = object.value(QStringLiteral("pattern")).toString();
    // An empty expression would match every target, so it is refused rather than taken as a
    // default.
    if (fault.pattern.isEmpty()) {
        *error = QStringLiteral("a fault needs a \"pattern\" (a regular expression)");
        return std::nullopt;
    }
    fault.regex = QRegularExpression(fault.pattern);
    if (!fault.regex.isValid()) {
        *error = QStringLiteral("bad pattern: ") + fault.regex.errorString();
        return std::nullopt;
    }
    QString kind = object.value(QStringLiteral("kind")).toString();
    bool known = false;
    for (const auto &entry : kindNames())
        if (entry.second == kind) {
            fault.kind = entry.first;
            known = true;
        }
    // A missing kind arrives here as an empty string and is refused too, with the list of accepted
    // names.
    if (!known) {
        QStringList all;
        for (const auto &entry : kindNames())
            all << entry.second;
        *error = QStringLiteral("unknown fault kind \"%1\"; one of: %2").arg(kind, all.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    fault.listener = object.value(QStringLiteral("listener")).toString();
    if (!fault.listener.isEmpty() && fault.listener != QLatin1String("main")
        && fault.listener != QLatin1String("pictures") && fault.listener != QLatin1String("https")) {
        *error = QStringLiteral("listener must be main, pictures or https");
        return std::nullopt;
    }
    // take() compares methods exactly, so "get" has to be stored as "GET" to match.
    fault.method = object.value(QStringLiteral("method")).toString().toUpper();

    bool bad = false;
    // The range is tested on the 64-bit value, before it is narrowed to int.
    if (auto status = integerField(object, QStringLiteral("status"), &bad)) {
        if (*status < 100 || *status > 999) {
            *error = QStringLiteral("status must be from 100 to 999");
            return std::nullopt;
        }
        fault.status = int(*status);
    }
    // Presence is tested rather than content, because an empty "body" is a valid request to
    // replace the reply's body with nothing.
    if (object.contains(QStringLiteral("body")))
        fault.body = object.value(QStringLiteral("body")).toString().toUtf8();
    if (object.contains(QStringLiteral("contentType")))
        fault.contentType = object.value(QStringLiteral("contentType")).toString().toUtf8();
    // From here on -1 stands for "not given". For count it also means without end.
    fault.size = integerField(object, QStringLiteral("size"), &bad).value_or(-1);
    fault.bytes = integerField(object, QStringLiteral("bytes"), &bad).value_or(-1);
    fault.delayMs = int(integerField(object, QStringLiteral("delayMs"), &bad).value_or(0));
    fault.remaining = int(integerField(object, QStringLiteral("count"), &bad).value_or(-1));
    fault.location = object.value(QStringLiteral("location")).toString();
    // Checked once after all the number fields have been read, since each of them may have set the
    // flag.
    if (bad) {
        *error = QStringLiteral("status, size, bytes, delayMs and count must be whole numbers");
        return std::nullopt;
    }
    if (fault.kind == FaultKind::Redirect && fault.location.isEmpty()) {
        *error = QStringLiteral("a redirect fault needs a \"location\"");
        return std::nullopt;
    }
    // A Delay fault without a positive time would change nothing, so it gets 2000 ms. The negative
    // test further down therefore only catches other kinds.
    if (fault.kind == FaultKind::Delay && fault.delayMs <= 0)
        fault.delayMs = DefaultDelayMs;
    if (fault.kind == FaultKind::Large && fault.size < 0)
        fault.size = DefaultLargeSize;
    if (fault.kind == FaultKind::Garbage && fault.size < 0)
        fault.size = DefaultGarbageSize;
    // take() skips a fault whose count is 0, so one that starts there could never apply.
    if (fault.remaining == 0 || fault.delayMs < 0) {
        *error = QStringLiteral("count must not be 0 and delayMs not negative");
        return std::nullopt;
    }
    return fault;
}

// Fields still at their "not given" value are left out. The "count" written is what remains, so a
// fault created with 3 shows 2 after one hit, while defaults filled in by fromJson appear as if
// they had been sent.
QJsonObject Fault::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("pattern"), pattern},
                       {QStringLiteral("kind"), kindName(kind)},
                       {QStringLiteral("hits"), hits},
                       {QStringLiteral("count"), remaining}};
    if (!listener.isEmpty())
        object.insert(QStringLiteral("listener"), listener);
    if (!method.isEmpty())
        object.insert(QStringLiteral("method"), method);
    if (status)
        object.insert(QStringLiteral("status"), *status);
    if (body)
        object.insert(QStringLiteral("body"), QString::fromUtf8(*body));
    if (contentType)
        object.insert(QStringLiteral("contentType"), QString::fromUtf8(*contentType));
    if (size >= 0)
        object.insert(QStringLiteral("size"), size);
    if (bytes >= 0)
        object.insert(QStringLiteral("bytes"), bytes);
    if (delayMs > 0)
        object.insert(QStringLiteral("delayMs"), delayMs);
    if (!location.isEmpty())
        object.insert(QStringLiteral("location"), location);
    return object;
}

// Header names are compared without regard to case. The first match wins, and an absent header
// gives a null array.
QByteArray Reply::header(const QByteArray &name) const
{
    for (const auto &entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    return QByteArray();
}

void Reply::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            // Replaced in place, so the header keeps its position and no second one of that name
            // is added.
            entry.second = value;
            return;
        }
    headers.append({name, value});
}

void Reply::removeHeader(const QByteArray &name)
{
    headers.removeIf([&name](const QPair<QByteArray, QByteArray> &entry) {
        return entry.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

int FaultList::add(Fault fault)
{
    // Ids start at 1 and are not reused, even after clear(), so an old id cannot hit a newer
    // fault.
    fault.id = ++lastId;
    faults.append(fault);
    return fault.id;
}

bool FaultList::remove(int id)
{
    return faults.removeIf([id](const Fault &fault) { return fault.id == id; }) > 0;
}

// Faults are tried in the order they were added, and the first match ends the search. With a count
// of 2, the third matching request falls through to later faults in the list.
std::optional<Fault> FaultList::take(const QString &listener, const QString &method, const QString &target)
{
    for (Fault &fault : faults) {
        // A used-up fault stays in the list, so its hits can still be read through toJson().
        if (fault.remaining == 0)
            continue;
        if (!fault.listener.isEmpty() && fault.listener != listener)
            continue;
        if (!fault.method.isEmpty() && fault.method != method)
            continue;
        // The search is not anchored: the pattern "me" also matches "/home". A pattern needs ^ and
        // $ to cover the whole target.
        if (!fault.regex.match(target).hasMatch())
            continue;
        fault.hits++;
        // A count of -1 is left alone, so such a fault never runs out.
        if (fault.remaining > 0)
            fault.remaining--;
        // The caller gets a copy made after counting, independent of later changes to the list.
        return fault;
    }
    return std::nullopt;
}

QJsonArray FaultList::toJson() const
{
    QJsonArray list;
    for (const Fault &fault : faults)
        list.append(fault.toJson());
    return list;
}

// The explicit status, body and content type are applied first for any kind. The switch then adds
// what the kind itself needs, and it may override them.
void applyFault(const Fault &fault, Reply &reply, const QByteArray &selfAddress)
{
    if (fault.status)
        reply.status = *fault.status;
    if (fault.body) {
        reply.body = *fault.body;
        // A negative streamedSize makes the reply use body again instead of filler bytes.
        reply.streamedSize = -1;
    }
    if (fault.contentType)
        reply.setHeader("Content-Type", *fault.contentType);

    switch (fault.kind) {
    case FaultKind::Status:
        // Only what the fault did not specify is filled in: status 500, a short text naming the
        // final status, and a plain-text type if none was given.
        if (!fault.status)
            reply.status = 500;
        if (!fault.body) {
            reply.body = "Injected fault: HTTP " + QByteArray::number(reply.status) + "\n";
            if (!fault.contentType)
                reply.setHeader("Content-Type", "text/plain; charset=utf-8");
        }
        break;
    case FaultKind::Garbage: {
        // Bytes that no JSON parser or image decoder accepts: a control character first, then
        // a fixed pseudo-random stream, so a failing test sees the same body every time.
        QByteArray garbage(fault.size, '\0');
        // The generator below only shifts and xors, so a starting value of zero would produce
        // zeros for good.
        quint32 state = 0x2545F491u;
        for (qsizetype i = 0; i < garbage.size(); i++) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            garbage[i] = char(state & 0xFF);
        }
        // A requested size of 0 leaves no first byte to set.
        if (!garbage.isEmpty())
            garbage[0] = '\x01';
        reply.body = garbage;
        reply.streamedSize = -1;
        break;
    }
    case FaultKind::Empty:
        reply.body.clear();
        reply.streamedSize = -1;
        break;
    case FaultKind::ContentType:
        if (!fault.contentType)
            reply.setHeader("Content-Type", "text/html; charset=utf-8");
        break;
    case FaultKind::Large:
        // The size alone describes the answer, so a body given with the fault is dropped as well.
        reply.body.clear();
        reply.streamedSize = fault.size;
        break;
    case FaultKind::RedirectLoop:
        // A given status is kept only if it is a 3xx one: 307 stays, while 500 becomes 302.
        reply.status = fault.status && *fault.status >= 300 && *fault.status < 400 ? *fault.status : 302;
        reply.setHeader("Location", selfAddress);
        reply.removeHeader("Content-Type");
        reply.body.clear();
        break;
    case FaultKind::Redirect:
        reply.status = fault.status && *fault.status >= 300 && *fault.status < 400 ? *fault.status : 302;
        reply.setHeader("Location", fault.location.toUtf8());
        // A body given with the fault was already set above and stays, together with its content
        // type.
        if (!fault.body) {
            reply.removeHeader("Content-Type");
            reply.body.clear();
        }
        break;
    case FaultKind::Truncate:
        // There must be something to cut short, so a reply without content gets 1024 spaces.
        if (reply.body.isEmpty() && reply.streamedSize < 0)
            reply.body = QByteArray(1024, ' ');
        break;
    // These concern time and the connection, so the reply keeps whatever the overrides above made
    // of it.
    case FaultKind::Delay:
    case FaultKind::Stall:
    case FaultKind::Drop:
        break;
    }
}

} // namespace standin
