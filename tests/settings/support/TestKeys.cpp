/*
 * Generates an Ed25519 key pair with OpenSSL on construction and frees it on destruction; copying
 * is deleted, so one object owns the key. PublicKeyPem writes the public half as PEM through a
 * memory BIO. Sign produces a one-shot signature of the given bytes with the private key.
 */
#include "settings/support/TestKeys.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace tessaro::test {

TTestKeys::TTestKeys()
{
    key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key_)
        throw std::runtime_error("no test key");
}

TTestKeys::~TTestKeys() { EVP_PKEY_free(key_); }

std::string TTestKeys::PublicKeyPem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key_);
    char* data = nullptr;
    // The BIO still owns the bytes, so they are copied into the string before BIO_free.
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(bio);
    return pem;
}

std::string TTestKeys::Sign(const std::string& data) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t size = sizeof signature;
    // Ed25519 takes no separate digest, so no digest is named and EVP_DigestSign signs the whole
    // message in one call. On return, size holds the signature's length.
    const bool ok = EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_) == 1 &&
                    EVP_DigestSign(ctx, signature, &size, reinterpret_cast<const unsigned char*>(data.data()),
                                   data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("cannot sign");
    return std::string(reinterpret_cast<char*>(signature), size);
}

}  // namespace tessaro::test
