// A self-signed certificate made at start for the stand-in's HTTPS listeners. Nothing trusts
// it, which is the point: the login page's "certificate error" path needs a server whose
// certificate is refused. Tests that want a trusted connection add it as a CA of their own.
#ifndef STANDIN_CERTIFICATE_H
#define STANDIN_CERTIFICATE_H

#include <QByteArray>
#include <QStringList>

namespace standin {

struct CertificatePair
{
    QByteArray certificatePem;
    QByteArray keyPem;
    bool isNull() const { return certificatePem.isEmpty() || keyPem.isEmpty(); }
};

// Valid from an hour ago for thirty days, for the given IP addresses and DNS names.
CertificatePair makeSelfSignedCertificate(const QStringList &ipAddresses, const QStringList &dnsNames);

} // namespace standin

#endif
