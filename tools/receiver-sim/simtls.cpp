#include "simtls.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace receiversim {

struct TlsIdentity::Impl
{
    EVP_PKEY* Key = nullptr;
    X509* Cert = nullptr;

    ~Impl()
    {
        X509_free(Cert);
        EVP_PKEY_free(Key);
    }
};

TlsIdentity::TlsIdentity()
    : m(std::make_unique<Impl>())
{
    m->Key = EVP_EC_gen("P-256");
    if (!m->Key)
        return;
    X509* cert = X509_new();
    if (!cert)
        return;
    bool ok = X509_set_version(cert, 2) == 1;
    ok = ok && ASN1_INTEGER_set(X509_get_serialNumber(cert), 1) == 1;
    ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr;
    ok = ok && X509_gmtime_adj(X509_getm_notAfter(cert), 60L * 60 * 24 * 365) != nullptr;
    ok = ok && X509_set_pubkey(cert, m->Key) == 1;
    X509_NAME* name = X509_get_subject_name(cert);
    const auto* host = reinterpret_cast<const unsigned char*>("127.0.0.1");
    const auto* org = reinterpret_cast<const unsigned char*>("Substitute receiver");
    ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, host, -1, -1, 0) == 1;
    ok = ok && X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, org, -1, -1, 0) == 1;
    ok = ok && X509_set_issuer_name(cert, name) == 1;
    ok = ok && X509_sign(cert, m->Key, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(cert);
        return;
    }
    m->Cert = cert;
}

TlsIdentity::~TlsIdentity() = default;

bool TlsIdentity::IsValid() const
{
    return m->Key && m->Cert;
}

void* TlsIdentity::Certificate() const
{
    return m->Cert;
}

void* TlsIdentity::PrivateKey() const
{
    return m->Key;
}

} // namespace receiversim
