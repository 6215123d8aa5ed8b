// Writes answers onto the connection by hand rather than through the server's responder, so
// that faults can do what a real network does: answer late, stop half-way, claim more bytes than
// they send, stream a huge body, or hang up.
#ifndef STANDIN_WIRE_H
#define STANDIN_WIRE_H

#include "Faults.h"

#include <QTcpSocket>

#include <optional>

namespace standin {

struct WirePlan
{
    bool head = false; // a HEAD request: headers only
    bool close = false; // the peer asked to close after this answer
    std::optional<Fault> fault;
};

void sendReply(QTcpSocket *socket, const Reply &reply, const WirePlan &plan);

QByteArray reasonPhrase(int status);

} // namespace standin

#endif
