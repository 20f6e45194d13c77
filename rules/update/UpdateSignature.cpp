/*
 * Tells programs by their first bytes and checks detached Ed25519 signatures with OpenSSL, the
 * deleters freeing each OpenSSL object on every return.
 */
#include "rules/update/UpdateSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace tessaro {
namespace {

struct TBioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct TKeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TMdDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

bool IsProgramContent(const std::string& firstBytes)
{
    // A head shorter than the magic never matches, since compare then sees a shorter string.
    return firstBytes.compare(0, 4, "\x7f" "ELF") == 0 || firstBytes.compare(0, 2, "#!") == 0;
}

bool VerifySignature(const std::string& data, const std::string& signature, const std::string& publicKeyPem)
{
    // A wrong length or no key fails before any parsing.
    if (publicKeyPem.empty() || signature.size() != 64)
        return false;
    std::unique_ptr<BIO, TBioDeleter> bio(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, TKeyDeleter> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A key of any other type is refused.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, TMdDeleter> ctx(EVP_MD_CTX_new());
    // Ed25519 signs the message itself: no digest, one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // EVP_DigestVerify returns 1 only on a match; any other value, errors included, gives false.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

}  // namespace tessaro
