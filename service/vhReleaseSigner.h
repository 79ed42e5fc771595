#pragma once
// The key that signs the program files an update serves (Ed25519, OpenSSL): made once by
// the operator (vhService --make-release-key), kept as PEM in the data folder, and used for
// every file of releases/. Programs check the signature against the public half before
// they write the file anywhere.
#include <openssl/evp.h>

#include <string>

class CvhReleaseSigner {
public:
    // Loads the private key of sKeyFile when the file exists; without it HasKey is false.
    // Raises std::runtime_error for a file that is there but holds no Ed25519 key.
    explicit CvhReleaseSigner(const std::string& sKeyFile);
    ~CvhReleaseSigner();
    CvhReleaseSigner(const CvhReleaseSigner&) = delete;
    CvhReleaseSigner& operator=(const CvhReleaseSigner&) = delete;

    bool HasKey() const { return m_pKey != nullptr; }
    // The 64-byte signature of sData. Raises std::runtime_error without a key.
    std::string Sign(const std::string& sData) const;
    // The public key as 64 hexadecimal digits (the programs' UpdatePublicKey).
    std::string PublicKeyHex() const;

    // Makes a new key pair, writes the private key to sKeyFile (readable by its owner only)
    // and returns the public key as 64 hexadecimal digits. Raises std::runtime_error when
    // sKeyFile exists (a key is never overwritten) or cannot be written.
    static std::string MakeKey(const std::string& sKeyFile);

private:
    EVP_PKEY* m_pKey = nullptr;
};
