// dbtool: maintains threat database files.
//
//   dbtool scramble IN OUT     XOR every byte of IN with the database key into OUT
//   dbtool unscramble IN OUT   the same operation, named for the reverse direction
//   dbtool dump DB             load DB as the program does and list every threat
//   dbtool keygen PRIVATE PUBLIC
//                              make a new signing key pair (RSA, 3072 bits):
//                              the private key into PRIVATE, the public key
//                              (the form the program carries) into PUBLIC
//   dbtool sign PRIVATE DB     sign DB with the private key into DB.sig
//   dbtool verify PUBLIC DB    check DB.sig over DB with the public key
//
// Keys and signatures are those of platform/Crypto.h and the update
// (update/VendorSignature.h). `keygen` refuses to replace an existing key file.
// `verify` prints "verified" or "NOT verified".
//
// `dump` prints "count N" (the loader's result), then per threat "SW<TAB>name"
// and one line per item: folders, files, cookies, registry keys, registry
// values. Bytes below 0x20 are written as \xHH. Exit codes: 0 done, 1 a file
// could not be read or written (or a key could not be made or used), 2 the
// document does not parse or the signature does not verify, 3 bad usage.
// The output format is relied on by people and scripts: keep it stable.

#include <windows.h>

#include <cstdio>
#include <string>

#include "../common/ListDump.h"
#include "database/ThreatDatabase.h"
#include "platform/Crypto.h"
#include "platform/UniqueHandle.h"
#include "update/VendorSignature.h"

namespace {

// Size of the keys that keygen makes.
constexpr unsigned kKeyBits = 3072;

// Writes `bytes` as the whole file `path`; with `replace` false, only when
// no file of that name exists yet.
bool WriteWholeFile(const std::string& path, const std::string& bytes, bool replace = true) {
    platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                            replace ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

int Scramble(const char* in, const char* out) {
    std::string bytes;
    if (!ReadWholeFile(in, bytes)) {
        std::fprintf(stderr, "dbtool: cannot read %s\n", in);
        return 1;
    }
    ScrambleBytes(bytes);
    if (!WriteWholeFile(out, bytes)) {
        std::fprintf(stderr, "dbtool: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

int Dump(const char* path) {
    CThreatList list;
    LoadOutcome outcome;
    const int count = LoadThreatDatabase(path, list, &outcome);
    if (count < 0) {
        std::fprintf(stderr, "dbtool: cannot read %s\n", path);
        return 1;
    }
    if (!outcome.parsed) {
        std::printf("parse error: %s\n", outcome.parseError.c_str());
        return 2;
    }
    std::printf("count %d\n", count);
    tools::DumpList(list, false);
    return 0;
}

int KeyGen(const char* privatePath, const char* publicPath) {
    for (const char* path : {privatePath, publicPath}) {
        if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
            std::fprintf(stderr, "dbtool: %s exists (a key file must not exist yet)\n", path);
            return 1;
        }
    }
    std::string privateKey;
    std::string publicKey;
    if (!platform::GenerateSigningKey(kKeyBits, privateKey, publicKey)) {
        std::fprintf(stderr, "dbtool: cannot make a key pair\n");
        return 1;
    }
    if (!WriteWholeFile(privatePath, privateKey, false)) {
        std::fprintf(stderr, "dbtool: cannot write %s (it must not exist yet)\n", privatePath);
        return 1;
    }
    if (!WriteWholeFile(publicPath, publicKey, false)) {
        std::fprintf(stderr, "dbtool: cannot write %s (it must not exist yet)\n", publicPath);
        ::DeleteFileA(privatePath);
        return 1;
    }
    return 0;
}

// Reads `path` and its SHA-256 digest; reports and returns false on failure.
bool ReadDigest(const char* path, std::string& digest) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        std::fprintf(stderr, "dbtool: cannot read %s\n", path);
        return false;
    }
    if (!platform::Sha256(bytes, digest)) {
        std::fprintf(stderr, "dbtool: cannot hash %s\n", path);
        return false;
    }
    return true;
}

int Sign(const char* privatePath, const char* database) {
    std::string privateKey;
    if (!ReadWholeFile(privatePath, privateKey)) {
        std::fprintf(stderr, "dbtool: cannot read %s\n", privatePath);
        return 1;
    }
    std::string digest;
    if (!ReadDigest(database, digest)) return 1;
    std::string signature;
    if (!platform::SignDigest(privateKey, digest, signature)) {
        std::fprintf(stderr, "dbtool: %s is no usable private key\n", privatePath);
        return 1;
    }
    const std::string signaturePath = std::string(database) + kSignatureSuffix;
    if (!WriteWholeFile(signaturePath, signature)) {
        std::fprintf(stderr, "dbtool: cannot write %s\n", signaturePath.c_str());
        return 1;
    }
    return 0;
}

int Verify(const char* publicPath, const char* database) {
    std::string publicKey;
    unsigned bits = 0;
    if (!ReadWholeFile(publicPath, publicKey)) {
        std::fprintf(stderr, "dbtool: cannot read %s\n", publicPath);
        return 1;
    }
    if (!platform::PublicKeyBits(publicKey, bits)) {
        std::fprintf(stderr, "dbtool: %s is no usable public key\n", publicPath);
        return 1;
    }
    std::string digest;
    if (!ReadDigest(database, digest)) return 1;
    const std::string signaturePath = std::string(database) + kSignatureSuffix;
    std::string signature;
    if (!ReadWholeFile(signaturePath, signature)) {
        std::fprintf(stderr, "dbtool: cannot read %s\n", signaturePath.c_str());
        return 1;
    }
    if (!platform::VerifyDigest(publicKey, digest, signature)) {
        std::printf("NOT verified\n");
        return 2;
    }
    std::printf("verified\n");
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: dbtool scramble IN OUT\n"
                 "       dbtool unscramble IN OUT\n"
                 "       dbtool dump DB\n"
                 "       dbtool keygen PRIVATE PUBLIC\n"
                 "       dbtool sign PRIVATE DB\n"
                 "       dbtool verify PUBLIC DB\n");
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if ((command == "scramble" || command == "unscramble") && argc == 4) return Scramble(argv[2], argv[3]);
    if (command == "dump" && argc == 3) return Dump(argv[2]);
    if (command == "keygen" && argc == 4) return KeyGen(argv[2], argv[3]);
    if (command == "sign" && argc == 4) return Sign(argv[2], argv[3]);
    if (command == "verify" && argc == 4) return Verify(argv[2], argv[3]);
    return Usage();
}
