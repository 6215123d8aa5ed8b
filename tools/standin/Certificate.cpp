/*
 * Builds a fresh P-256 key and a certificate signed with that same key, and returns both as PEM
 * text. OpenSSL objects live in owning pointers, so an early return frees whatever was made so
 * far. The order matters: the public key and the names go in first, then the extensions, and the
 * signature comes last because it covers everything before it. A failure at a checked step gives
 * an empty pair, which isNull() reports.
 */
#include "Certificate.h"

#include <QRandomGenerator>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace standin {

namespace {

template <typename T, void (*Free)(T *)> struct Deleter
{
    void operator()(T *pointer) const { Free(pointer); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertificatePointer = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPointer = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(length));
}

bool addExtension(X509 *certificate, int nid, const QByteArray &value)
{
    // The certificate is both issuer and subject here. The "hash" key identifier is computed from
    // the subject's public key, so X509_set_pubkey must have run before this is called.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
    if (!extension)
        return false;
    // X509_add_ext stores a copy, so the local extension is freed whether or not adding worked.
    bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

} // namespace

CertificatePair makeSelfSignedCertificate(const QStringList &ipAddresses, const QStringList &dnsNames)
{
    KeyPointer key(EVP_EC_gen("P-256"));
    CertificatePointer certificate(X509_new());
    if (!key || !certificate)
        return {};
    // Version numbers count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), long(QRandomGenerator::system()->bounded(1, 0x7FFFFFFF)));
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 30L * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    // This points into the certificate, so the entries below change it directly and the name must
    // not be freed separately.
    X509_NAME *name = X509_get_subject_name(certificate.get());
    QByteArray commonName = (ipAddresses.isEmpty() ? dnsNames.value(0) : ipAddresses.first()).toLatin1();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Glimmerbox stand-in"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName.constData()), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);

    QStringList names;
    for (const QString &ip : ipAddresses)
        names << QStringLiteral("IP:") + ip;
    for (const QString &dns : dnsNames)
        names << QStringLiteral("DNS:") + dns;
    if (!addExtension(certificate.get(), NID_subject_alt_name, names.join(',').toLatin1())
        || !addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE")
        || !addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature,keyCertSign")
        || !addExtension(certificate.get(), NID_ext_key_usage, "serverAuth")
        || !addExtension(certificate.get(), NID_subject_key_identifier, "hash"))
        return {};
    // X509_sign returns the signature's length, so zero is the failure value.
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0)
        return {};

    BioPointer certificateBio(BIO_new(BIO_s_mem()));
    BioPointer keyBio(BIO_new(BIO_s_mem()));
    if (!certificateBio || !keyBio || PEM_write_bio_X509(certificateBio.get(), certificate.get()) != 1
        || PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return {bioBytes(certificateBio.get()), bioBytes(keyBio.get())};
}

} // namespace standin
