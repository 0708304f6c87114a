#pragma once

#include <memory>

namespace receiversim {

// A fresh key pair and a self-signed certificate for 127.0.0.1, made at start
// the way receivers make theirs on first boot.
class TlsIdentity
{
public:
    TlsIdentity();
    ~TlsIdentity();
    TlsIdentity(const TlsIdentity&) = delete;
    TlsIdentity& operator=(const TlsIdentity&) = delete;

    bool IsValid() const;
    // OpenSSL's X509* and EVP_PKEY*; still owned by this object.
    void* Certificate() const;
    void* PrivateKey() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace receiversim
