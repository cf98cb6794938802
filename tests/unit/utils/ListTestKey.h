// The test key pair of tests/fixtures/list-keys (list-test.pem as openssl genpkey wrote
// it), and a signature made with it (openssl dgst -sha256 -sign, turned into r and s).
#pragma once

inline constexpr char kListTestPrivateKeyPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgVvHVGlz+ZvZ9qHSO\n"
    "JiQWSDL65RPePbuYzMC65q6sHcOhRANCAAT4yfai/2THqng6Y0w7x22v7DDi9dsK\n"
    "/u3kJ7TGVBRj47RbJQrOmOIoeBUnTu39wymDDMUU8ph2Oz29XSYUFvdJ\n"
    "-----END PRIVATE KEY-----\n";

inline constexpr char kListTestPublicKeyPem[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE+Mn2ov9kx6p4OmNMO8dtr+ww4vXb\n"
    "Cv7t5Ce0xlQUY+O0WyUKzpjiKHgVJ07t/cMpgwzFFPKYdjs9vV0mFBb3SQ==\n"
    "-----END PUBLIC KEY-----\n";

inline constexpr char kListTestSignedMessage[] = "signed message\n";
inline constexpr char kListTestSignature[] =
    "\xe8\x0f\x81\x0b\x39\xf6\xdc\xd1\x19\xf2\x53\x2b\xd7\xa6\xa8\x40\x18\x82\xe2\x64\x25\xd8\x1f\xb5\xfe\xa0"
    "\x2e\xf9\x89\x98\x87\x02\xd6\x96\xfe\xa2\xad\xe3\xe4\xcc\x9c\xb2\x1d\xf7\xda\x05\x20\x55\x9b\x16\xa2\x87"
    "\x6c\xe7\xdf\xf3\x6f\xff\x60\x83\xd5\xbc\x31\x1d";

// sha256sum of the key's DER form.
inline constexpr wchar_t kListTestKeyFingerprint[] =
    L"sha256:d269deeab306aa73f6d51f0de4cf6878463e914b1702ce01f14cf2c3c8d0aadf";
