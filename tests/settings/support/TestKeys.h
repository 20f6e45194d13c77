// An Ed25519 key pair made for one test run, to sign what the test serves.
#pragma once

#include <string>

struct evp_pkey_st;

namespace tessaro::test {

class TTestKeys {
public:
    TTestKeys();
    ~TTestKeys();
    TTestKeys(const TTestKeys&) = delete;
    TTestKeys& operator=(const TTestKeys&) = delete;

    std::string PublicKeyPem() const;
    // The 64-byte detached signature of Data.
    std::string Sign(const std::string& data) const;

private:
    ::evp_pkey_st* key_ = nullptr;
};

}  // namespace tessaro::test
