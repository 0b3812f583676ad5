#pragma once
// OpenSSL's entry points that the program calls itself, looked up in the library when they are
// first needed instead of when the program starts: TLS trust when the first secure request is
// prepared, SHA-256 and Ed25519 when an update package is checked. Linking OpenSSL would load and
// relocate its two large libraries before the first window shows, though most sessions need them
// much later or never.
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <string>

namespace net {

struct OpenSslCalls {
    // libcrypto
    decltype(&X509_get_default_cert_file) default_cert_file = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_MD_CTX_new) md_ctx_new = nullptr;
    decltype(&EVP_MD_CTX_free) md_ctx_free = nullptr;
    decltype(&EVP_DigestInit_ex) digest_init = nullptr;
    decltype(&EVP_DigestUpdate) digest_update = nullptr;
    decltype(&EVP_DigestFinal_ex) digest_final = nullptr;
    decltype(&EVP_PKEY_new_raw_public_key) pkey_new_raw_public_key = nullptr;
    decltype(&EVP_PKEY_free) pkey_free = nullptr;
    decltype(&EVP_DigestVerifyInit) digest_verify_init = nullptr;
    decltype(&EVP_DigestVerify) digest_verify = nullptr;
    // libssl
    decltype(&TLS_client_method) tls_client_method = nullptr;
    decltype(&SSL_CTX_new) ctx_new = nullptr;
    decltype(&SSL_CTX_free) ctx_free = nullptr;
    decltype(&SSL_CTX_load_verify_locations) ctx_load_verify_locations = nullptr;
};

// The libraries loaded by the first call of the process; every later call, from any thread,
// returns the same. nullptr when they could not be loaded.
const OpenSslCalls* openssl_calls();

// Why openssl_calls() returned nullptr, in words for the user; empty when it did not.
const std::string& openssl_load_failure();

}  // namespace net
